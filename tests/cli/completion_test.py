#!/usr/bin/env python3
"""vorlan-cli's bash completion as bash runs it: sourced after Debian's
bash-completion, asked through the function `complete -p` names, for
commands, options, option values and file names of the kind each argument
takes; and it offers every option of every command that --help lists."""
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
import test_program  # noqa: E402

ARGS = None
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def comp_words(line):
    """The words bash hands a completion function for `line` typed up to its
    end: split at blanks, '=' a word of its own (COMP_WORDBREAKS), an empty
    last word after a blank but none after '=' (as interactive bash 5.2 does)."""
    words = []
    for word in shlex.split(line):
        words.extend(part for part in re.split(r"(=)", word) if part)
    if line.endswith(" "):
        words.append("")
    return words


def complete(line, cwd):
    """What completing `line` offers, sorted."""
    words = comp_words(line)
    script = """
source %(bash_completion)s
source %(completion)s
registered=$(complete -p vorlan-cli) || exit 3
[[ $registered =~ -F\\ ([^ ]+) ]] || exit 4
COMP_LINE=%(line)s
COMP_POINT=${#COMP_LINE}
COMP_WORDS=(%(words)s)
COMP_CWORD=%(cword)d
COMPREPLY=()
"${BASH_REMATCH[1]}" vorlan-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%%s\\n' "${COMPREPLY[@]}"
""" % {"bash_completion": shlex.quote(BASH_COMPLETION), "completion": shlex.quote(ARGS.completion),
       "line": shlex.quote(line), "words": " ".join(shlex.quote(w) for w in words), "cword": len(words) - 1}
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], cwd=cwd, capture_output=True,
                            text=True, timeout=60)
    if result.returncode != 0 or result.stderr:
        raise AssertionError("completing %r: exit %d, %s" % (line, result.returncode, result.stderr))
    return sorted(filter(None, result.stdout.split("\n")))


class Completion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(BASH_COMPLETION):
            raise AssertionError("%s is missing: the package bash-completion (scripts/setup installs it)"
                                 % BASH_COMPLETION)
        cls.folder = pathlib.Path(tempfile.mkdtemp(prefix="vorlan-completion-"))
        for name in ("model.obj", "Other.OBJ", "map.png", "shot.PNG", "map.tga", "photo.jpg", "notes.txt"):
            (cls.folder / name).write_bytes(b"")
        (cls.folder / "sub").mkdir()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_offers(self):
        models = ["Other.OBJ", "model.obj", "sub"]
        pngs = ["map.png", "shot.PNG", "sub"]
        modes = [str(mode) for mode in range(8)]
        cases = [
            ("vorlan-cli ", ["--help", "--version", "convert", "info", "modes", "render", "sculpt", "thumbnail"]),
            ("vorlan-cli con", ["convert"]),
            ("vorlan-cli sculpt ", ["check", "export", "import"]),
            ("vorlan-cli sculpt im", ["import"]),
            ("vorlan-cli convert --m", ["--mode"]),
            ("vorlan-cli convert --q", ["--quiet"]),
            ("vorlan-cli convert --mode ", modes),
            ("vorlan-cli convert --mode=", modes),
            ("vorlan-cli convert --mode 3 ", models),
            ("vorlan-cli convert model.obj Other.OBJ -o ", models),
            ("vorlan-cli convert --jobs ", []),
            ("vorlan-cli info --codepage 9", ["932", "936", "949", "950"]),
            ("vorlan-cli info --json ", models),
            ("vorlan-cli render --orbit 10,20 -o ", pngs),
            ("vorlan-cli render --size ", []),
            ("vorlan-cli sculpt export x.obj -o ", pngs),
            ("vorlan-cli sculpt export --type ", ["cylinder", "plane", "sphere", "torus"]),
            ("vorlan-cli sculpt import ", ["map.png", "map.tga", "shot.PNG", "sub"]),
            ("vorlan-cli sculpt import --mirror map.png -o ", models),
            ("vorlan-cli sculpt check ", ["map.png", "map.tga", "shot.PNG", "sub"]),
            ("vorlan-cli sculpt check --size ", []),
            ("vorlan-cli sculpt export --lsl x.obj -o ", pngs),
            ("vorlan-cli thumbnail ", models),
            ("vorlan-cli thumbnail -s 128 model.obj ", pngs),
            ("vorlan-cli thumbnail model.obj out.png ", []),
            ("vorlan-cli modes ", []),
            ("vorlan-cli frobnicate ", []),
        ]
        for line, expected in cases:
            with self.subTest(line):
                self.assertEqual(complete(line, self.folder), expected)

    def test_every_option_of_every_command(self):
        shown = subprocess.run([ARGS.cli, "--help"], capture_output=True, text=True, timeout=60).stdout
        commands = {}
        # Every command takes the global options too.
        everywhere = re.findall(r"(?m)^  (-[-\w]*)", shown.split("\nglobal options", 1)[1])
        self.assertIn("--codepage", everywhere)
        for line in shown.split("commands:\n", 1)[1].split("\nglobal options", 1)[0].splitlines():
            command = re.match(r"^  ([a-z]+(?: [a-z]+)?)\b", line)
            if command:
                name = command.group(1)
                commands[name] = ["--help"] + everywhere
            option = re.match(r"^      (-[-\w]*)", line)
            if option:
                commands[name].append(option.group(1))
        self.assertIn("--quiet", commands["convert"])
        for name, options in commands.items():
            with self.subTest(name):
                self.assertEqual(complete("vorlan-cli %s -" % name, self.folder), sorted(options))

    def test_every_value_and_argument_name_has_a_kind(self):
        made = pathlib.Path(self.folder) / "made"
        result = subprocess.run([sys.executable, ARGS.script, ARGS.cli, "--strict", "-o", str(made)],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(made.read_text(), pathlib.Path(ARGS.completion).read_text())


if __name__ == "__main__":
    test_program.run(sys.modules[__name__], ["--cli", "--completion", "--script"])
