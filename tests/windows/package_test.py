#!/usr/bin/env python3
"""The Windows packages under Wine: VORLAN-<version>-setup.exe and
VORLAN-<version>-win64.zip of build-windows/dist/, each in a Wine prefix of
its own.

Setup program, in a fresh prefix:
  * installed silently (/S) over an older installation (a setup program made
    from a folder with a file and a folder this version lacks), which it must
    remove first;
  * the installed files are the zip's files and Uninstall.exe, byte for byte;
  * Qt's translations for at least Japanese, German, French, Spanish,
    Chinese and Korean, with their licence;
  * the Start menu entry, the "Open with" registration (the application, its
    file type in .obj's OpenWithProgids, OpenWithList) and the Add/Remove
    Programs entry; .obj's default program is not set;
  * the installed vorlan-cli.exe: --version is "VORLAN <version>", convert
    writes the Linux vorlan-cli's bytes and render its pixels (the preview
    module and Qt's platform plugin load from the installed layout);
  * the uninstaller that the Add/Remove entry names (/S) leaves no file in the
    installation folder, no Start menu entry, and HKCU as it was before the
    first installation (Wine's own keys aside).
Then again with a default program for .obj set beforehand and a folder named
in other scripts (/D=C:\\Zoë\\モデル\\VORLAN): the default stays through
install and uninstall, and .obj keeps it after.

Zip: unpacked into a folder named in other scripts (Zoë/モデル/),
vorlan-cli.exe --version and convert run from there.

Usage: package_test.py --dist build-windows/dist --linux build/bin/vorlan-cli
Needs a display for render (xvfb-run). Python 3 standard library only."""
import argparse
import getpass
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[1].parent
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.path.insert(0, str(ROOT / "tests" / "support"))
from compare_with_linux import windows_path  # noqa: E402
from png_chunks import png_pixels  # noqa: E402

UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\VORLAN"
APP_KEY = r"Software\Classes\Applications\vorlan.exe"
OBJ_KEY = r"Software\Classes\.obj"
PROGID = "VORLAN.obj"
SAMPLE = ("sample.obj", "sample.mtl", "sample.png")
# Languages whose Qt texts (translations\qtbase_*.qm) the window must find.
QT_LANGUAGES = ("ja", "de", "fr", "es", "zh_CN", "zh_TW", "ko")
# The picture formats that Qt reads through plugins (imageformats\ beside the programs).
PLUGIN_FORMATS = (".gif", ".jpg", ".tif", ".ico", ".cur", ".wbmp")


class Failures:
    def __init__(self):
        self.count = 0

    def check(self, ok, what, why=""):
        print("%s  %s%s" % ("ok  " if ok else "FAIL", what, "" if ok or not why else ": " + why), flush=True)
        if not ok:
            self.count += 1
        return ok


def unescape_reg(text):
    """A string of Wine's user.reg as the program wrote it."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        n = text[i + 1]
        if n == "x":
            digits = re.match(r"[0-9a-fA-F]{1,4}", text[i + 2:]).group(0)
            out.append(chr(int(digits, 16)))
            i += 2 + len(digits)
            continue
        out.append({"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(n, n))
        i += 2
    return "".join(out)


def read_registry(prefix):
    """HKCU from user.reg: {key: {value name ('' for the default): raw data}}."""
    keys, current = {}, None
    for line in (prefix / "user.reg").read_text(encoding="utf-8").splitlines():
        if line.startswith("["):
            name = line[1:line.rindex("]")]
            current = keys.setdefault(unescape_reg(name), {})
        elif current is not None and line and not line.startswith("#"):
            m = re.match(r'(@|"(?:[^"\\]|\\.)*")=(.*)$', line)
            if m:
                name = "" if m.group(1) == "@" else unescape_reg(m.group(1)[1:-1])
                current[name] = m.group(2)
    return keys


def reg_string(keys, key, name=""):
    data = keys.get(key, {}).get(name)
    if data is None or not data.startswith('"'):
        return None
    return unescape_reg(data[1:-1])


def registry_changes(before, after):
    """Keys added, removed or changed, without Wine's own bookkeeping."""
    def ours(k):
        return not k.lower().startswith("software\\wine")
    names = {k for k in set(before) | set(after) if ours(k)}
    return sorted(k for k in names if before.get(k) != after.get(k))


class Wine:
    """One Wine prefix. Setup programs and uninstallers run with their output
    elsewhere and are followed by `wineserver -w`, which returns when every
    process of the prefix has ended (an uninstaller copies itself away and
    returns at once) and the registry is on disk. Programs whose output is read
    run while a persistent server and Wine's services, started with their
    output elsewhere, are up (the services would hold the pipe otherwise)."""

    def __init__(self, folder):
        folder.mkdir(parents=True)
        self.prefix = folder / "prefix"
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                        # No Mono or Gecko dialogs; no menu entries or file
                        # types written into the Linux desktop for the .lnk.
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.env.pop("WINEPATH", None)
        self.env.pop("QT_PLUGIN_PATH", None)
        self.log = folder / "wine.log"

    def settle(self):
        subprocess.run(["wineserver", "-w"], env=self.env, check=True, timeout=600)

    def quiet(self, args):
        """Runs, waits for the prefix to be idle; the exit status."""
        with open(self.log, "ab") as log:
            rc = subprocess.run(["wine"] + args, env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                timeout=600).returncode
        self.settle()
        return rc

    def boot(self):
        with open(self.log, "ab") as log:
            subprocess.run(["wineboot", "-i"], env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                           check=True, timeout=600)
        self.settle()

    def __enter__(self):
        subprocess.run(["wineserver", "-p"], env=self.env, check=True, timeout=600)
        subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        return self

    def __exit__(self, *exc):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=600)
        self.settle()

    def run(self, args, cwd):
        return subprocess.run(["wine"] + args, env=self.env, cwd=cwd, capture_output=True, timeout=600)

    def host_path(self, windows):
        """The host file of a C: path of this prefix."""
        assert windows[:3].upper() == "C:\\", windows
        return self.prefix / "drive_c" / windows[3:].replace("\\", "/")

    def user_folder(self):
        return self.prefix / "drive_c" / "users" / getpass.getuser()

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL, timeout=600)
        self.settle()


def tree(folder):
    """{relative path: bytes} of every file under folder, and its folders."""
    paths = sorted(folder.rglob("*"))
    return ({p.relative_to(folder).as_posix(): p.read_bytes() for p in paths if p.is_file()},
            {p.relative_to(folder).as_posix() for p in paths if p.is_dir()})


def folders_of(files):
    return {"/".join(n.split("/")[:i]) for n in files for i in range(1, n.count("/") + 1)}


class PackageTest:
    def __init__(self, args, work):
        self.dist = pathlib.Path(args.dist).resolve()
        self.version = (ROOT / "VERSION").read_text().splitlines()[0].strip()
        self.setup = self.dist / ("VORLAN-%s-setup.exe" % self.version)
        self.zip = self.dist / ("VORLAN-%s-win64.zip" % self.version)
        self.linux = str(pathlib.Path(args.linux).resolve())
        self.work = work
        self.failures = Failures()
        self.wines = []
        self.expected = self.linux_outputs()
        # Pictures read through Qt's format plugins, which ship beside the programs.
        self.pictures = []
        if args.pictures:
            written = subprocess.run([str(pathlib.Path(args.pictures).resolve()), str(work / "pictures")],
                                     capture_output=True, check=True, timeout=600).stdout.decode().split()
            self.pictures = [name for name in written if name.endswith(PLUGIN_FORMATS)]
        with zipfile.ZipFile(self.zip) as z:
            top = "VORLAN-%s/" % self.version
            self.zip_files = {n[len(top):]: z.read(n) for n in z.namelist() if not n.endswith("/")}
            self.failures.check(all(n.startswith(top) for n in z.namelist()), "the zip holds one folder, " + top)

    def wine(self, name):
        wine = Wine(self.work / name)
        self.wines.append(wine)
        return wine

    def close(self):
        for wine in self.wines:
            wine.close()

    def sample_folder(self, name):
        folder = self.work / name
        folder.mkdir(parents=True)
        for f in SAMPLE:
            shutil.copy(ROOT / "examples" / f, folder / f)
        return folder

    def linux_outputs(self):
        folder = self.sample_folder("linux")
        for args in (["convert", "--mode", "4", "sample.obj", "-o", "out.obj"],
                     ["render", "sample.obj", "-o", "view.png"]):
            subprocess.run([self.linux] + args, cwd=folder, check=True, capture_output=True, timeout=600)
        return {"convert": (folder / "out.obj").read_bytes(), "render": png_pixels((folder / "view.png").read_bytes())}

    def run_programs(self, wine, cli, label, render):
        """--version, convert (and render) of the installed or unpacked
        vorlan-cli.exe, named as Windows names it."""
        folder = self.sample_folder("run-%d" % len(self.wines))
        with wine:
            r = wine.run([cli, "--version"], folder)
            said = r.stdout.decode("utf-8", "replace").strip()
            self.failures.check(r.returncode == 0 and said == "VORLAN " + self.version,
                                "%s: vorlan-cli.exe --version" % label, "said %r, %s" % (said, r.stderr[-300:]))
            r = wine.run([cli, "convert", "--mode", "4", "sample.obj", "-o", "out.obj"], folder)
            out = folder / "out.obj"
            self.failures.check(r.returncode == 0 and out.is_file() and out.read_bytes() == self.expected["convert"],
                                "%s: convert --mode 4 examples/sample.obj gives the Linux bytes" % label,
                                "exit %d, %s" % (r.returncode, r.stderr[-300:]))
            material = (folder / "sample.mtl").read_bytes().decode("latin-1").splitlines()
            for name in self.pictures:
                shutil.copy(self.work / "pictures" / name, folder / name)
                lines = ["map_Kd " + name if line.strip().startswith("map_Kd") else line for line in material]
                (folder / (name + ".mtl")).write_bytes("\r\n".join(lines).encode("latin-1") + b"\r\n")
                obj = (folder / "sample.obj").read_bytes().replace(b"mtllib sample.mtl", ("mtllib %s.mtl" % name).encode())
                (folder / (name + ".obj")).write_bytes(obj)
                r = wine.run([cli, "info", name + ".obj"], folder)
                self.failures.check(r.returncode == 0 and b"texture size:     16x12" in r.stdout,
                                    "%s: a texture in %s is read through the Qt plugin beside it" % (label, name),
                                    "exit %d, %s" % (r.returncode, (r.stdout + r.stderr)[-300:]))
            if render:
                r = wine.run([cli, "render", "sample.obj", "-o", "view.png"], folder)
                png = folder / "view.png"
                self.failures.check(r.returncode == 0 and png.is_file()
                                    and png_pixels(png.read_bytes()) == self.expected["render"],
                                    "%s: render examples/sample.obj draws the Linux pixels" % label,
                                    "exit %d, %s" % (r.returncode, r.stderr[-300:]))

    def older_setup(self):
        """A setup program of an older version, with a file and a folder this
        version does not have."""
        folder = self.work / "old" / "VORLAN-0.9"
        (folder / "retired").mkdir(parents=True)
        (folder / "retired" / "old-only.txt").write_text("from 0.9\n")
        (folder / "vorlan.exe").write_bytes(b"not a program")
        out = self.work / "old" / "VORLAN-0.9-setup.exe"
        subprocess.run([str(ROOT / "packaging/windows/package"), "--installer", str(folder), "0.9", str(out)],
                       check=True, timeout=900)
        return out

    def uninstall(self, wine, registry):
        """As Apps & features does: the Add/Remove entry's quiet command."""
        command = reg_string(registry, UNINSTALL_KEY, "QuietUninstallString") or ""
        m = re.fullmatch(r'"([^"]+)" /S', command)
        if not self.failures.check(m is not None and wine.host_path(m.group(1)).is_file(),
                                   "the Add/Remove entry's QuietUninstallString names the uninstaller",
                                   repr(command)):
            return
        self.failures.check(wine.quiet([m.group(1), "/S"]) == 0, "Uninstall.exe /S")

    def check_open_with(self, registry, instdir, default):
        f = self.failures
        command = '"%s\\vorlan.exe" "%%1"' % instdir
        f.check(reg_string(registry, APP_KEY + r"\shell\open\command") == command
                and reg_string(registry, "Software\\Classes\\%s\\shell\\open\\command" % PROGID) == command,
                "Open with: Applications\\vorlan.exe and %s open %s" % (PROGID, command))
        f.check(PROGID in registry.get(OBJ_KEY + r"\OpenWithProgids", {})
                and OBJ_KEY + r"\OpenWithList\vorlan.exe" in registry
                and ".obj" in registry.get(APP_KEY + r"\SupportedTypes", {}),
                "Open with: .obj lists it (OpenWithProgids, OpenWithList, SupportedTypes)")
        f.check(reg_string(registry, OBJ_KEY) == default,
                ".obj's default program is still " + (default or "unset"), repr(reg_string(registry, OBJ_KEY)))

    def test_setup(self):
        f = self.failures
        wine = self.wine("wine-setup")
        wine.boot()
        before = read_registry(wine.prefix)
        old = self.older_setup()
        f.check(wine.quiet([windows_path(old), "/S"]) == 0, "the older setup program installs")
        instdir_windows = "C:\\users\\%s\\AppData\\Local\\Programs\\VORLAN" % getpass.getuser()
        instdir_host = wine.host_path(instdir_windows)
        f.check((instdir_host / "retired/old-only.txt").is_file(), "the older version's file is in place")

        f.check(wine.quiet([windows_path(self.setup), "/S"]) == 0, "%s /S over it" % self.setup.name)
        installed, folders = tree(instdir_host)
        uninstaller = installed.pop("Uninstall.exe", None)
        f.check(uninstaller is not None, "Uninstall.exe is installed")
        missing = sorted(set(self.zip_files) - set(installed))
        extra = sorted(set(installed) - set(self.zip_files))
        differ = sorted(n for n in set(installed) & set(self.zip_files) if installed[n] != self.zip_files[n])
        f.check(not (missing or extra or differ), "the installed files are the zip's files, the older one's gone",
                "missing %s, extra %s, different %s" % (missing, extra, differ))
        f.check(folders == folders_of(self.zip_files), "the installed folders are the zip's folders",
                "extra %s, missing %s" % (sorted(folders - folders_of(self.zip_files)),
                                          sorted(folders_of(self.zip_files) - folders)))
        f.check(any(n.startswith("licences/qtbase/") and "LGPL" in n for n in installed),
                "Qt's LGPL text is in licences/qtbase/")
        missing_languages = [lang for lang in QT_LANGUAGES if "translations/qtbase_%s.qm" % lang not in installed]
        f.check(not missing_languages and "licences/qttranslations/copyright" in installed,
                "Qt's translations and their licence are installed", ", ".join(missing_languages))
        start_menu = wine.user_folder() / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/VORLAN.lnk"
        f.check(start_menu.is_file() and ("%s\\vorlan.exe" % instdir_windows).encode() in start_menu.read_bytes(),
                "Start menu: VORLAN.lnk starts %s\\vorlan.exe" % instdir_windows)

        registry = read_registry(wine.prefix)
        instdir = reg_string(registry, UNINSTALL_KEY, "InstallLocation") or ""
        f.check(instdir == instdir_windows, "Add/Remove entry: InstallLocation is " + instdir_windows, repr(instdir))
        f.check(reg_string(registry, UNINSTALL_KEY, "DisplayVersion") == self.version
                and reg_string(registry, UNINSTALL_KEY, "DisplayName") == "VORLAN",
                "Add/Remove entry: VORLAN " + self.version)
        self.check_open_with(registry, instdir, None)
        # Everything it writes is in HKCU, in these keys and none other.
        written = registry_changes(before, registry)
        allowed = (UNINSTALL_KEY, APP_KEY, "Software\\Classes\\" + PROGID, OBJ_KEY)
        stray = [k for k in written if not any(k == a or k.startswith(a + "\\") for a in allowed)
                 and k not in ("Software\\Classes", "Software\\Classes\\Applications")]
        f.check(not stray, "no other HKCU keys are written", ", ".join(stray))

        self.run_programs(wine, instdir_windows + "\\vorlan-cli.exe", "installed", render=True)

        self.uninstall(wine, registry)
        left = sorted(p.relative_to(instdir_host).as_posix() for p in instdir_host.rglob("*")) \
            if instdir_host.exists() else []
        f.check(not instdir_host.exists(), "uninstalled: the installation folder is gone", ", ".join(left[:10]))
        f.check(not start_menu.exists(), "uninstalled: no Start menu entry")
        changed = registry_changes(before, read_registry(wine.prefix))
        f.check(not changed, "uninstalled: HKCU is as before the first installation", ", ".join(changed))

    def test_setup_beside_default(self):
        f = self.failures
        wine = self.wine("wine-default")
        wine.boot()
        f.check(wine.quiet(["reg", "add", "HKCU\\" + OBJ_KEY, "/ve", "/d", "Other.Modeller.obj", "/f"]) == 0,
                "a default program for .obj is set")
        before = read_registry(wine.prefix)
        instdir = "C:\\Zoë\\モデル\\VORLAN"
        f.check(wine.quiet([windows_path(self.setup), "/S", "/D=" + instdir]) == 0,
                "%s /S /D=%s" % (self.setup.name, instdir))
        f.check(wine.host_path(instdir + "\\vorlan-cli.exe").is_file(), "installed into " + instdir)
        registry = read_registry(wine.prefix)
        self.check_open_with(registry, instdir, "Other.Modeller.obj")
        self.uninstall(wine, registry)
        f.check(not wine.host_path(instdir).exists(), "uninstalled: %s is gone" % instdir)
        after = read_registry(wine.prefix)
        f.check(reg_string(after, OBJ_KEY) == "Other.Modeller.obj", "uninstalled: .obj keeps its default program")
        changed = registry_changes(before, after)
        f.check(not changed, "uninstalled: HKCU is as before", ", ".join(changed))

    def test_zip(self):
        wine = self.wine("wine-zip")
        wine.boot()
        folder = self.work / "Zoë" / "モデル"
        folder.mkdir(parents=True)
        with zipfile.ZipFile(self.zip) as z:
            z.extractall(folder)
        self.run_programs(wine, windows_path(folder / ("VORLAN-" + self.version) / "vorlan-cli.exe"),
                          "zip in Zoë/モデル/", render=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dist", required=True, help="the folder with the setup program and the zip")
    parser.add_argument("--linux", required=True, help="the Linux vorlan-cli to compare with")
    parser.add_argument("--pictures", help="the Linux build's texture_write_pictures: the installed program "
                                           "reads the formats of Qt's plugins")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("package_test.py: render needs a display (run under xvfb-run -a)")
    work = pathlib.Path(tempfile.mkdtemp(prefix="vorlan-package-test."))
    test = None
    try:
        test = PackageTest(args, work)
        test.test_setup()
        test.test_setup_beside_default()
        test.test_zip()
    finally:
        if test:
            test.close()
        if args.keep:
            print("scratch folder kept:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    failed = test.failures.count
    print("package test: %s" % ("all passed" if not failed else "%d failed" % failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
