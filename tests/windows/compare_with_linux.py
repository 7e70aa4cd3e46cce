#!/usr/bin/env python3
"""vorlan-cli.exe under Wine against the Linux vorlan-cli, byte for byte.

For every OBJ fixture under tests/data and examples/sample.obj: convert in all
eight modes to standard output, info --json --full, sculpt export; sculpt
import and check of the sculpt maps; an export with its LSL script; render's
pixels (decoded, not the PNG's bytes).
Then the same commands on a model in a folder and under names of non-Latin
scripts (Zoë/モデル/モデル.obj naming マテリアル.mtl naming テクスチャ.png), and
a Shift-JIS model without a byte-order mark read and written on a Japanese
Windows (Wine under ja_JP.UTF-8, code page 932) against the Linux program
with --codepage 932; the lines a mode leaves alone must come back byte for
byte.
Paths differ by nature (/tmp/x on Linux, Z:\\tmp\\x under Wine): the Windows
output has its paths turned into Linux ones before the comparison, nothing
else. Prints one line a case and a summary; exit status 1 when any differs.

With --without-module (a Windows build without Qt, so without vorlan-cli's
preview module) render, the pictures and the windows are left out, and so is
any case that needs the module on Windows (a model with a texture or a sculpt
map to read): each is named on a line "left out", and the Linux program must
have done it (exit status 0), else the case differs.

With --window-linux and --window-windows (the two builds' windows_window_driver)
the windows are compared too: each opens the sample, the model of other
scripts and the sample sculpt map (with the sculpt panel: level 8, mirrored),
chooses a mode and saves through its Save dialog; the saved bytes, the About
box's product line and the panel's level and verdict must agree, and
--screenshot keeps the Windows
window with the sample as a PNG.

Usage: compare_with_linux.py --linux build/bin/vorlan-cli
           --windows build-windows/bin/vorlan-cli.exe --wine packaging/windows/wine-run
           [--lang LANG]   (the locale the Wine runs get, default C.UTF-8)
           [--window-linux DRIVER --window-windows DRIVER.exe [--screenshot FILE.png]]
           [--without-module]
Needs a display for render (xvfb-run). Python 3 standard library only."""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "support"))
from png_chunks import png_pixels  # noqa: E402


def windows_path(path):
    """The name under which a Windows program under Wine sees a host file."""
    return "Z:" + str(path).replace("/", "\\")


class Runner:
    def __init__(self, linux, windows, wine, lang):
        self.linux = str(pathlib.Path(linux).resolve())
        self.windows = str(pathlib.Path(windows).resolve())
        self.wine = str(pathlib.Path(wine).resolve())
        self.env = dict(os.environ, LANG=lang, LC_ALL=lang)

    def run_linux(self, args, cwd):
        return subprocess.run([self.linux] + args, cwd=cwd, capture_output=True, timeout=600)

    def run_windows(self, args, cwd, program=None):
        return subprocess.run([self.wine, program or self.windows] + args, cwd=cwd, capture_output=True,
                              timeout=600, env=self.env)


def to_linux_paths(data, folders):
    """Windows output with the names of `folders` (host folders) in Linux form."""
    text = data
    for folder in sorted(folders, key=lambda f: -len(str(f))):
        win = windows_path(folder).encode("utf-8")
        linux = str(folder).encode("utf-8")
        # As JSON writes it (backslashes doubled) and as plain text does.
        for form_win, form_sep in ((win.replace(b"\\", b"\\\\"), b"\\\\"), (win, b"\\")):
            start = 0
            while True:
                at = text.find(form_win, start)
                if at < 0:
                    break
                end = at + len(form_win)
                # The rest of the name, up to its end, takes "/" for "\".
                stop = end
                while stop < len(text) and text[stop:stop + 1] not in (b'"', b"\n", b"\r", b":", b" "):
                    stop += 1
                rest = text[end:stop].replace(form_sep, b"/")
                text = text[:at] + linux + rest + text[stop:]
                start = at + len(linux) + len(rest)
    return text


class JapaneseRunner(Runner):
    """Wine as a Japanese system; the Linux program told the same code page."""

    def __init__(self, linux, windows, wine):
        super().__init__(linux, windows, wine, "ja_JP.UTF-8")

    def run_linux(self, args, cwd):
        return super().run_linux(["--codepage", "932"] + args, cwd)


# Group, material and library names in Shift-JIS, no byte-order mark.
SHIFT_JIS_MODEL = ("# 日本語のモデル\r\nmtllib 材質.mtl\r\ng 立方体\r\nusemtl 木目\r\n"
                   "v 1 2 3\r\nv 4 5 6\r\nv 7 8 9\r\nvt 0.25 0.75\r\nf 1/1 2/1 3/1\r\n").encode("shift_jis")


# What vorlan-cli says when a command needs its preview module and finds none.
MODULE_MISSING = b"Cannot find the preview module"


class Comparison:
    def __init__(self, runner, work, without_module=False):
        self.runner = runner
        self.work = work
        self.without_module = without_module
        self.passed = 0
        self.failed = []
        self.left_out = []

    def needs_module(self, name, lin, win):
        """A case the Windows program without its preview module cannot do,
        which the Linux program did: named, not compared."""
        if not (self.without_module and win.returncode == 1 and win.stderr.startswith(MODULE_MISSING)):
            return False
        if lin.returncode != 0:
            return False
        self.left_out.append(name)
        print("left out " + name + "  (needs the preview module, which a build without Qt lacks)")
        sys.stdout.flush()
        return True

    def report(self, name, same, why=""):
        if same:
            self.passed += 1
            print("same     " + name)
        else:
            self.failed.append(name)
            print("DIFFERS  " + name + ("  (" + why + ")" if why else ""))
        sys.stdout.flush()

    def both(self, name, args, files=(), outputs=(), pixels=False):
        """Runs `args` (with {file} and {out} placeholders) in both programs and
        compares status, standard output, standard error and each output file."""
        results = {}
        folders = [self.work, ROOT]
        for side in ("linux", "windows"):
            out_dir = self.work / ("out-" + side)
            shutil.rmtree(out_dir, ignore_errors=True)
            out_dir.mkdir()
            conv = (lambda p: str(p)) if side == "linux" else windows_path
            made = [a.format(**{k: conv(v) for k, v in files}, out=conv(out_dir)) for a in args]
            run = self.runner.run_linux if side == "linux" else self.runner.run_windows
            result = run(made, cwd=str(self.work))
            produced = {}
            for output in outputs:
                path = out_dir / output
                produced[output] = path.read_bytes() if path.exists() else None
            results[side] = (result, produced)
        (lin, lin_files), (win, win_files) = results["linux"], results["windows"]
        fold = folders + [self.work / "out-windows"]
        win_out = to_linux_paths(win.stdout, fold).replace(str(self.work / "out-windows").encode(),
                                                           str(self.work / "out-linux").encode())
        win_err = to_linux_paths(win.stderr, fold).replace(str(self.work / "out-windows").encode(),
                                                           str(self.work / "out-linux").encode())
        if self.needs_module(name, lin, win):
            return
        if lin.returncode != win.returncode:
            return self.report(name, False, "exit %d against %d: %s" % (lin.returncode, win.returncode,
                                                                       win.stderr.decode("utf-8", "replace")[:300]))
        if lin.stdout != win_out:
            return self.report(name, False, "standard output: %d against %d bytes" % (len(lin.stdout), len(win_out)))
        if lin.stderr != win_err:
            return self.report(name, False, "standard error: %r against %r" % (lin.stderr[:200], win_err[:200]))
        for output in outputs:
            a, b = lin_files[output], win_files[output]
            if a is None or b is None:
                if a is not b:
                    return self.report(name, False, output + " made by one side only")
                continue
            if pixels:
                if png_pixels(a) != png_pixels(b):
                    return self.report(name, False, output + ": the pixels differ")
            elif a != to_linux_paths(b, fold).replace(str(self.work / "out-windows").encode(),
                                                        str(self.work / "out-linux").encode()):
                return self.report(name, False, output + ": the bytes differ")
        self.report(name, True)


def compare_windows(compare, runner, linux_driver, windows_driver, models, screenshot):
    """The two windows open each model, choose a mode and save: same bytes,
    same About line (and for a sculpt map, the same panel line)."""
    for model, shown in models:
        for mode in (0, 5):
            out = {}
            for side in ("linux", "windows"):
                folder = compare.work / ("window-" + side)
                shutil.rmtree(folder, ignore_errors=True)
                folder.mkdir()
                shot = [] if not (screenshot and side == "windows" and mode == 0 and shown == "examples/sample.obj") \
                    else [windows_path(screenshot)]
                if side == "linux":
                    result = subprocess.run([linux_driver, str(model), str(mode), str(folder / "saved.txt")],
                                            capture_output=True, timeout=600)
                else:
                    result = runner.run_windows([windows_path(model), str(mode), windows_path(folder / "saved.txt")] + shot,
                                                str(compare.work), program=windows_driver)
                saved = folder / "saved.obj"
                out[side] = (result, saved.read_bytes() if saved.exists() else None)
            (lin, lin_saved), (win, win_saved) = out["linux"], out["windows"]
            name = "window: open %s, mode %d, Save" % (shown, mode)
            if lin.returncode != 0 or win.returncode != 0:
                compare.report(name, False, "driver failed: %r / %r" % (lin.stderr[-300:], win.stderr[-300:]))
            # A sculpt map's grid names the map in its first line: a path, of its system's form.
            elif lin_saved != (to_linux_paths(win_saved, [model.parent]) if win_saved else win_saved):
                compare.report(name, False, "the saved bytes differ")
            # The driver's own line (not the program's output) ends as its system's lines do.
            elif lin.stdout != win.stdout.replace(b"\r\n", b"\n"):
                compare.report(name, False, "printed %r against %r" % (lin.stdout, win.stdout))
            else:
                compare.report(name + " (" + "; ".join(win.stdout.decode().splitlines()) + ")", True)


def non_latin_model(folder):
    """Zoë/モデル/モデル.obj with マテリアル.mtl and テクスチャ.png beside it. The
    texts carry a UTF-8 byte-order mark, so their names read alike everywhere."""
    model_folder = folder / "Zoë" / "モデル"
    model_folder.mkdir(parents=True)
    bom = b"\xef\xbb\xbf"
    sample = (ROOT / "examples" / "sample.obj").read_bytes().decode("latin-1").splitlines()
    lines = ["mtllib マテリアル.mtl" if line.startswith("mtllib") else line for line in sample]
    (model_folder / "モデル.obj").write_bytes(bom + "\r\n".join(lines).encode("utf-8") + b"\r\n")
    material = (ROOT / "examples" / "sample.mtl").read_bytes().decode("latin-1").splitlines()
    lines = ["map_Kd テクスチャ.png" if line.strip().startswith("map_Kd") else line for line in material]
    (model_folder / "マテリアル.mtl").write_bytes(bom + "\r\n".join(lines).encode("utf-8") + b"\r\n")
    shutil.copy(ROOT / "examples" / "sample.png", model_folder / "テクスチャ.png")
    return model_folder / "モデル.obj"


def picture_models(folder, writer):
    """A copy of the sample wearing each picture that `writer` (the Linux
    texture_write_pictures) writes: [(picture's name, model)]."""
    pictures = folder / "pictures"
    names = subprocess.run([writer, str(pictures)], capture_output=True, check=True, timeout=600).stdout.decode().split()
    material = (ROOT / "examples" / "sample.mtl").read_bytes().decode("latin-1").splitlines()
    models = []
    for name in names:
        model_folder = folder / ("wearing-" + name)
        model_folder.mkdir()
        shutil.copy(ROOT / "examples" / "sample.obj", model_folder / "sample.obj")
        shutil.copy(pictures / name, model_folder / name)
        lines = ["map_Kd " + name if line.strip().startswith("map_Kd") else line for line in material]
        (model_folder / "sample.mtl").write_bytes("\r\n".join(lines).encode("latin-1") + b"\r\n")
        models.append((name, model_folder / "sample.obj"))
    return models


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--lang", default="C.UTF-8")
    parser.add_argument("--skip-render", action="store_true", help="leave out render (no preview module)")
    parser.add_argument("--without-module", action="store_true",
                        help="the Windows program has no preview module (a build without Qt): leave out render, "
                             "the pictures, the windows and the cases that need the module")
    parser.add_argument("--pictures", help="the Linux build's texture_write_pictures: every format's decoder compared")
    parser.add_argument("--window-linux", help="the Linux build's windows_window_driver")
    parser.add_argument("--window-windows", help="the Windows build's windows_window_driver.exe")
    parser.add_argument("--screenshot", help="where the Windows window with the sample goes (PNG)")
    args = parser.parse_args()
    # Qt warns on standard error without a runtime folder, and the Linux
    # programs' standard error is compared.
    if not os.environ.get("XDG_RUNTIME_DIR"):
        os.environ["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="vorlan-runtime-")
    if args.without_module:
        args.skip_render = True
        if args.window_windows:
            parser.error("--without-module leaves the windows out: no --window-windows")
        print("left out render, the sample wearing each picture format, and the windows (a build without Qt)")
    runner = Runner(args.linux, args.windows, args.wine, args.lang)
    work = pathlib.Path(tempfile.mkdtemp(prefix="vorlan-compare-"))
    try:
        compare = Comparison(runner, work, args.without_module)
        # The Japanese models are compared on a Japanese system: in 1252 Windows
        # writes best-fit look-alikes where the Linux tables write "?" (README).
        kept = Comparison(JapaneseRunner(args.linux, args.windows, args.wine), work, args.without_module)
        fixtures = sorted((ROOT / "tests" / "data").rglob("*.obj")) + [ROOT / "examples" / "sample.obj"]
        for fixture in fixtures:
            name = str(fixture.relative_to(ROOT))
            files = [("file", fixture)]
            japanese = fixture.parent.name == "code_page"
            for mode in range(8):
                (kept if japanese else compare).both("convert --mode %d %s" % (mode, name), ["convert", "--mode", str(mode), "{file}", "-o", "-"],
                             files)
            (kept if japanese else compare).both("info --json --full " + name,
                                                 ["info", "--json", "--full", "{file}"], files)
            compare.both("sculpt export " + name, ["sculpt", "export", "{file}", "-o", "{out}/map.png"], files,
                         outputs=["map.png"])
        maps = [ROOT / "examples" / "sample_sculpt.png"]
        for sculpt_map in maps:
            name = str(sculpt_map.relative_to(ROOT))
            compare.both("sculpt import " + name, ["sculpt", "import", "{file}", "-o", "{out}/grid.obj"],
                         [("file", sculpt_map)], outputs=["grid.obj"])
            compare.both("sculpt check " + name, ["sculpt", "check", "{file}"], [("file", sculpt_map)])
            compare.both("sculpt check --mirror --size 2,1,0.5 --json " + name,
                         ["sculpt", "check", "--mirror", "--size", "2,1,0.5", "{file}", "--json"],
                         [("file", sculpt_map)])
        compare.both("sculpt export --scale 2 --invert --lsl examples/sample.obj",
                     ["sculpt", "export", "--scale", "2", "--invert", "--lsl", "{file}", "-o", "{out}/map.png"],
                     [("file", ROOT / "examples" / "sample.obj")], outputs=["map.png", "map.lsl"])
        if not args.skip_render:
            for mode in (None, 3):
                extra = [] if mode is None else ["--mode", str(mode)]
                compare.both("render %sexamples/sample.obj" % ("" if mode is None else "--mode 3 "),
                             ["render"] + extra + ["{file}", "-o", "{out}/view.png"],
                             [("file", ROOT / "examples" / "sample.obj")], outputs=["view.png"], pixels=True)

        if args.pictures and not args.skip_render:
            for name, worn in picture_models(work, args.pictures):
                if name.endswith(".wmf"):
                    # GraphicsMagick's WMF coder needs libwmf, which the Windows build lacks.
                    print("left out " + name + " (no WMF on Windows)")
                    continue
                files = [("file", worn)]
                compare.both("info --json --full, sample wearing " + name, ["info", "--json", "--full", "{file}"], files)
                compare.both("render, sample wearing " + name, ["render", "--size", "96x96", "{file}", "-o", "{out}/view.png"],
                             files, outputs=["view.png"], pixels=True)

        model = non_latin_model(work / "names")
        files = [("file", model)]
        shown = "Zoë/モデル/モデル.obj"
        compare.both("convert --mode 2 " + shown + " into the same folder",
                     ["convert", "--mode", "2", "{file}", "-o", "{out}/変換.obj"], files, outputs=["変換.obj"])
        compare.both("info --json --full " + shown, ["info", "--json", "--full", "{file}"], files)
        compare.both("sculpt export " + shown, ["sculpt", "export", "{file}", "-o", "{out}/地図.png"], files,
                     outputs=["地図.png"])
        if not args.skip_render:
            compare.both("render " + shown, ["render", "{file}", "-o", "{out}/景色.png"], files,
                         outputs=["景色.png"], pixels=True)
        japanese = work / "shift_jis.obj"
        japanese.write_bytes(SHIFT_JIS_MODEL)
        for mode in (0, 2, 5):
            kept.both("convert --mode %d of a Shift-JIS model on a Japanese system" % mode,
                      ["convert", "--mode", str(mode), "{file}", "-o", "{out}/out.obj"], [("file", japanese)],
                      outputs=["out.obj"])
        kept.both("info --json --full of a Shift-JIS model on a Japanese system",
                  ["info", "--json", "--full", "{file}"], [("file", japanese)])
        # What no mode rewrites (all but the v and vt lines) comes back as it went in.
        back = JapaneseRunner(args.linux, args.windows, args.wine).run_windows(
            ["convert", "--mode", "2", windows_path(japanese), "-o", "-"], str(work))
        kept_lines = [line for line in back.stdout.split(b"\r\n") if not line.startswith((b"v ", b"vt "))]
        given_lines = [line for line in SHIFT_JIS_MODEL.split(b"\r\n") if not line.startswith((b"v ", b"vt "))]
        kept.report("Shift-JIS names on a Japanese system come back byte for byte",
                    back.returncode == 0 and kept_lines == given_lines,
                    "exit %d, %r" % (back.returncode, back.stdout[:80]))
        compare.passed += kept.passed
        compare.failed += kept.failed
        compare.left_out += kept.left_out
        if args.window_linux and args.window_windows:
            compare_windows(compare, runner, str(pathlib.Path(args.window_linux).resolve()),
                            str(pathlib.Path(args.window_windows).resolve()),
                            [(ROOT / "examples" / "sample.obj", "examples/sample.obj"), (model, shown),
                             (ROOT / "examples" / "sample_sculpt.png", "examples/sample_sculpt.png")],
                            pathlib.Path(args.screenshot).resolve() if args.screenshot else None)
        left_out = ", %d left out (they need the preview module)" % len(compare.left_out) if compare.left_out else ""
        print("%d passed, %d failed%s" % (compare.passed, len(compare.failed), left_out))
        return 1 if compare.failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
