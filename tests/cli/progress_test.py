#!/usr/bin/env python3
"""vorlan-cli convert's progress line, with standard error on a real
pseudo-terminal: shown for several files or a slow one, silenced by --quiet,
absent without a terminal, and gone from the screen before any warning or
error, which then read exactly as without a terminal; exit status, standard
output and files stay the same."""
import os
import pathlib
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
import test_program  # noqa: E402

ARGS = None
# A bound against a hang only; every wait below ends at the event it waits for.
HANG = 120


def screen(transcript):
    """The lines a terminal shows after `transcript`: a carriage return goes
    back to the margin, later characters overwrite earlier ones."""
    lines, column = [[]], 0
    for char in transcript.decode("utf-8", "replace"):
        if char == "\r":
            column = 0
        elif char == "\n":
            lines.append([])
            column = 0
        else:
            line = lines[-1]
            line.extend(" " * (column + 1 - len(line)))
            line[column] = char
            column += 1
    shown = ["".join(line).rstrip() for line in lines]
    while shown and not shown[-1]:
        shown.pop()
    return shown


class Terminal:
    """vorlan-cli convert with standard error on a pseudo-terminal and
    standard output into a file."""

    def __init__(self, args, cwd):
        self.master, slave = pty.openpty()
        self.stdout = tempfile.TemporaryFile()
        self.process = subprocess.Popen([ARGS.cli, "convert"] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                                        stdout=self.stdout, stderr=slave)
        os.close(slave)
        self.transcript = b""

    def read_until(self, text=None):
        """Reads what the terminal gets until `text` has appeared (None: until
        the program has closed it)."""
        while text is None or text.encode() not in self.transcript:
            ready, _, _ = select.select([self.master], [], [], HANG)
            if not ready:
                raise AssertionError("nothing more on the terminal; so far: %r" % self.transcript)
            try:
                data = os.read(self.master, 4096)
            except OSError:  # EIO: every writer has closed the terminal
                data = b""
            if not data:
                if text is None:
                    return
                raise AssertionError("%r never shown; the terminal got %r" % (text, self.transcript))
            self.transcript += data

    def finish(self):
        self.read_until(None)
        status = self.process.wait(timeout=HANG)
        os.close(self.master)
        self.stdout.seek(0)
        return status, self.stdout.read()


def plain_run(args, cwd):
    result = subprocess.run([ARGS.cli, "convert"] + args, cwd=cwd, capture_output=True, timeout=HANG)
    return result.returncode, result.stdout, result.stderr.decode()


class Progress(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="vorlan-progress-"))
        self.addCleanup(shutil.rmtree, self.folder)
        self.model = (pathlib.Path(ARGS.data) / "convert/model.obj").read_bytes()
        for name in ("a.obj", "b.obj", "c.obj"):
            (self.folder / name).write_bytes(self.model)
        # Read up to its zero byte, with a warning.
        (self.folder / "cut.obj").write_bytes(self.model + b"\0v 1 2 3\n")

    def outputs(self, folder):
        return {p.name: p.read_bytes() for p in sorted((self.folder / folder).glob("*"))}

    def test_line_on_a_terminal_only_and_never_in_the_messages(self):
        # name, arguments (OUT stands for the output folder), the line's text
        # on the terminal, or None when nothing may be shown there at all.
        cases = [
            ("several files", ["--mode", "3", "a.obj", "b.obj", "c.obj", "-o", "OUT/"], "convert: 0/3 files"),
            ("several on one thread", ["--jobs", "1", "a.obj", "b.obj", "-o", "OUT/"], "convert: 0/2 files"),
            ("warning and error", ["a.obj", "cut.obj", "missing.obj", "b.obj", "-o", "OUT/"], "convert: 0/4 files"),
            ("--quiet", ["--quiet", "a.obj", "b.obj", "c.obj", "-o", "OUT/"], None),
            ("-q", ["a.obj", "-q", "b.obj", "-o", "OUT/"], None),
            ("one quick file", ["--mode", "1", "a.obj", "-o", "OUT/a.obj"], None),
            ("one quick file to standard output", ["--mode", "6", "cut.obj", "-o", "-"], None),
        ]
        for name, args, line in cases:
            with self.subTest(name):
                for run in ("plain", "tty"):
                    shutil.rmtree(self.folder / run, ignore_errors=True)
                    (self.folder / run).mkdir()
                plain = plain_run([a.replace("OUT", "plain") for a in args], self.folder)
                terminal = Terminal([a.replace("OUT", "tty") for a in args], self.folder)
                status, stdout = terminal.finish()

                if line is None:
                    self.assertEqual(terminal.transcript, plain[2].replace("\n", "\r\n").encode())
                else:
                    self.assertIn(("\r" + line).encode(), terminal.transcript)
                # Without a terminal there is no line: only warnings and errors.
                self.assertNotIn("convert:", plain[2])
                # On the terminal the line is gone, and what else was said reads
                # as without one.
                self.assertEqual(screen(terminal.transcript), plain[2].splitlines())
                self.assertEqual((status, stdout), plain[:2])
                self.assertEqual(self.outputs("tty"), self.outputs("plain"))
        # The table holds a warning and an error, and output on standard output.
        self.assertIn("warning: ", plain_run(["cut.obj", "missing.obj", "-o", "x/"], self.folder)[2])
        self.assertTrue(plain_run(["cut.obj", "-o", "-"], self.folder)[1])

    def test_slow_input_shows_the_line_until_it_is_done(self):
        # The last input is a pipe that gets its text only once the line shows
        # the files done so far: one file that takes as long as the test
        # waits, or the second of two on one thread.
        cases = [
            ("one slow file", ["--mode", "5", "PIPE", "-o", "out/"], "convert: 0/1 files"),
            ("second of two", ["--mode", "5", "--jobs", "1", "a.obj", "PIPE", "-o", "out/"], "convert: 1/2 files"),
        ]
        for name, args, line in cases:
            with self.subTest(name):
                pipe = self.folder / "pipe.obj"
                pipe.unlink(missing_ok=True)
                shutil.rmtree(self.folder / "out", ignore_errors=True)
                os.mkfifo(pipe)
                # Open for both directions, so the program finds a writer when it
                # opens the pipe and reads to its end only once this closes it.
                writer = os.open(pipe, os.O_RDWR)
                (self.folder / "out").mkdir()
                terminal = Terminal([a.replace("PIPE", pipe.name) for a in args], self.folder)
                try:
                    terminal.read_until("\r" + line)
                    os.write(writer, self.model)
                finally:
                    os.close(writer)
                status, _ = terminal.finish()
                self.assertEqual(status, 0)
                self.assertEqual(screen(terminal.transcript), [])
                converted = self.outputs("out")
                pipe.unlink()
                pipe.write_bytes(self.model)
                self.assertEqual(plain_run(args[:2] + [pipe.name, "-o", "-"], self.folder)[1], converted["pipe.obj"])


if __name__ == "__main__":
    test_program.run(sys.modules[__name__], ["--cli", "--data"])
