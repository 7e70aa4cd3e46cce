#!/usr/bin/env python3
"""Makes the Debian package of this build with CPack, unpacks it into a scratch
root with dpkg -x, and checks that every file lies where the freedesktop and
Debian conventions look for it, validates, and works from there."""
import configparser
import gzip
import os
import pathlib
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
import test_program  # noqa: E402
from png_chunks import png_pixels, png_size  # noqa: E402
import xml.etree.ElementTree as ET

APP_ID = "org.example.Vorlan"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
MIME_TYPES = {"model/obj", "application/x-tgif"}

ARGS = None


def run(command, **kwargs):
    # A bound against a hang only: packaging the sanitizer build's large
    # binaries on a loaded machine has taken over two minutes.
    return subprocess.run(command, capture_output=True, text=True, timeout=900, **kwargs)


def headless_env():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    return env


def desktop_entry(path, group):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser[group]


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        scratch = pathlib.Path(ARGS.scratch)
        shutil.rmtree(scratch, ignore_errors=True)
        scratch.mkdir(parents=True)
        made = run([ARGS.cpack, "-G", "DEB", "-B", str(scratch / "out"),
                    "--config", str(pathlib.Path(ARGS.build_dir) / "CPackConfig.cmake")], cwd=ARGS.build_dir)
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)
        debs = sorted((scratch / "out").glob("*.deb"))
        if len(debs) != 1:
            raise AssertionError("cpack made %d packages: %s" % (len(debs), debs))
        cls.deb = debs[0]
        cls.root = scratch / "root"
        unpacked = run(["dpkg", "-x", str(cls.deb), str(cls.root)])
        if unpacked.returncode != 0:
            raise AssertionError("dpkg -x failed: " + unpacked.stderr)
        cls.share = cls.root / "usr/share"
        cls.bin = cls.root / "usr/bin"

    def field(self, name):
        return run(["dpkg-deb", "-f", str(self.deb), name]).stdout.strip()

    def test_standard_file_name_and_control_fields(self):
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.assertEqual(self.deb.name, "vorlan_%s-1_%s.deb" % (ARGS.version, arch))
        self.assertEqual(self.field("Package"), "vorlan")
        self.assertEqual(self.field("Version"), ARGS.version + "-1")
        self.assertRegex(self.field("Maintainer"), r"^.+ <[^@ ]+@[^@ ]+>$")
        depends = self.field("Depends")
        # Worked out by dpkg-shlibdeps from the programs' libraries.
        for library in ("libc6", "libqt6widgets6", "libqt6gui6"):
            self.assertRegex(depends, r"(^|, )%s( \(|,|$)" % library)

    def test_only_the_programs_and_their_desktop_files(self):
        files = sorted(str(p.relative_to(self.root)) for p in self.root.rglob("*") if p.is_file())
        allowed = re.compile(r"^usr/(bin/vorlan(-cli)?|share/(applications|metainfo|icons/hicolor|man/man1|thumbnailers)/.+"
                             r"|share/doc/vorlan/(copyright|THIRD_PARTY\.md|changelog\.gz|changelog\.Debian\.gz)"
                             r"|share/lintian/overrides/vorlan|share/bash-completion/completions/vorlan-cli)$")
        # vorlan-cli's drawing and decoders: a private module in the multiarch
        # library folder, which ldconfig does not read.
        module = re.compile(r"^usr/lib/[^/]+-linux-[^/]+/vorlan/vorlan-cli-preview\.so$")
        self.assertEqual([f for f in files if not allowed.match(f) and not module.match(f)], [])
        self.assertIn("usr/bin/vorlan", files)
        self.assertIn("usr/bin/vorlan-cli", files)
        # Where Debian's bash-completion loads it from on first use.
        self.assertIn("usr/share/bash-completion/completions/vorlan-cli", files)
        self.assertEqual(len([f for f in files if module.match(f)]), 1, files)

    def test_programs_carry_no_path_into_the_source_or_build_tree(self):
        for program in ("vorlan", "vorlan-cli"):
            self.assertTrue(os.access(self.bin / program, os.X_OK))
        if ARGS.sanitized:
            self.skipTest("a sanitized build carries its source paths in the sanitizers' report locations")
        for program in ("vorlan", "vorlan-cli"):
            data = (self.bin / program).read_bytes()
            for tree in (ARGS.source_dir, ARGS.build_dir):
                self.assertNotIn(os.path.realpath(tree).encode(), data, program)
        for module in (self.root / "usr/lib").rglob("vorlan-cli-preview.so"):
            data = module.read_bytes()
            for tree in (ARGS.source_dir, ARGS.build_dir):
                self.assertNotIn(os.path.realpath(tree).encode(), data, str(module))

    def test_installed_programs_answer_help_and_version_without_a_display(self):
        for program in ("vorlan", "vorlan-cli"):
            for option, expected in (("--version", "VORLAN %s\n" % ARGS.version), ("--help", None)):
                result = run([str(self.bin / program), option], env=headless_env())
                self.assertEqual(result.returncode, 0, "%s %s: %s" % (program, option, result.stderr))
                if expected:
                    self.assertEqual(result.stdout, expected)
                else:
                    self.assertRegex(result.stdout, r"(?i)^usage: %s " % program)

    def test_lintian_finds_no_error_or_warning(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed")
        # Informational tags may stay (the hardening flags and strip options
        # of Debian's own build tools, which CPack does not use).
        result = run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit", str(self.deb)])
        found = [line for line in result.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual((result.returncode, found), (0, []), result.stdout + result.stderr)

    def test_licence_and_changelogs_where_debian_looks(self):
        doc = self.share / "doc/vorlan"
        copyright = (doc / "copyright").read_text(encoding="utf-8")
        # Machine-readable: a header paragraph naming the format, then Files
        # paragraphs, each of whose licences has a paragraph with its text.
        paragraphs = [dict(re.findall(r"(?m)^([A-Za-z-]+):[ \t]*(.*)$", p)) for p in copyright.strip().split("\n\n")]
        self.assertEqual(paragraphs[0].get("Format"),
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        files = [p for p in paragraphs if "Files" in p]
        self.assertEqual(files[0]["Files"], "*")
        self.assertEqual(files[0]["License"], "Expat")
        self.assertIn("The VORLAN developers", files[0]["Copyright"])
        texts = {p["License"] for p in paragraphs if "Files" not in p and "License" in p}
        for paragraph in files:
            for name in re.split(r" or | and ", paragraph["License"]):
                self.assertIn(name, texts, paragraph["Files"])
        licence = (pathlib.Path(ARGS.source_dir) / "LICENSE").read_text(encoding="utf-8")
        self.assertIn("Copyright (c) 2026 The VORLAN developers", licence)
        self.assertTrue((doc / "THIRD_PARTY.md").is_file())
        for name in ("changelog.gz", "changelog.Debian.gz"):
            text = gzip.decompress((doc / name).read_bytes()).decode("utf-8")
            self.assertIn(ARGS.version, text, name)
        parsed = run(["dpkg-parsechangelog", "-l", str(doc / "changelog.Debian.gz"), "-S", "Version"])
        self.assertEqual(parsed.stdout.strip(), self.field("Version"), parsed.stderr)

    def test_no_maintainer_scripts(self):
        # Nothing to do at install time: the desktop, icon and MIME caches are
        # dpkg triggers of their own packages, and no library is public.
        control = run(["dpkg-deb", "-I", str(self.deb)]).stdout
        for script in ("preinst", "postinst", "prerm", "postrm", "triggers"):
            self.assertNotRegex(control, r"\b%s\b" % script)

    def test_desktop_entry(self):
        path = self.share / "applications" / (APP_ID + ".desktop")
        result = run(["desktop-file-validate", str(path)])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        entry = desktop_entry(path, "Desktop Entry")
        self.assertEqual(entry["Exec"], "vorlan %f")
        self.assertTrue((self.bin / entry["TryExec"]).is_file())
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertEqual(entry["Categories"], "Graphics;3DGraphics;Viewer;")
        self.assertEqual(set(filter(None, entry["MimeType"].split(";"))), MIME_TYPES)
        for key in ("Name", "GenericName", "Comment", "Keywords"):
            self.assertTrue(entry.get(key), key)

    def test_metainfo(self):
        path = self.share / "metainfo" / (APP_ID + ".metainfo.xml")
        result = run(["appstreamcli", "validate", "--no-net", str(path)])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^[EW]:", result.stdout)
        component = ET.parse(path).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("launchable"), APP_ID + ".desktop")
        releases = [r.get("version") for r in component.iter("release")]
        self.assertEqual(releases[:1], [ARGS.version])
        self.assertTrue(component.findtext("releases/release/description/ul/li"))
        self.assertEqual(component.findtext("project_license"), "MIT")
        # The window, and a sculpt map beside its model: the README's two pictures.
        images = [i.text for i in component.iterfind("screenshots/screenshot/image")]
        self.assertEqual([i.rsplit("/", 1)[-1] for i in images], ["screenshot.png", "sculpt_map.png"])
        for image in images:
            self.assertTrue((pathlib.Path(ARGS.source_dir) / "docs" / image.rsplit("/", 1)[-1]).is_file())
            self.assertTrue(image.startswith(component.findtext("url[@type='homepage']")), image)
        self.assertTrue(component.findtext("url[@type='bugtracker']"))
        provides = component.find("provides")
        self.assertEqual({b.text for b in provides.iter("binary")}, {"vorlan", "vorlan-cli"})
        self.assertEqual({m.text for m in provides.iter("mediatype")}, {"model/obj"})

    def test_icons_in_the_hicolor_theme(self):
        for size in ICON_SIZES:
            path = self.share / "icons/hicolor" / ("%dx%d" % (size, size)) / "apps" / (APP_ID + ".png")
            self.assertEqual(png_size(path.read_bytes()), (size, size), path)
        svg = ET.parse(self.share / "icons/hicolor/scalable/apps" / (APP_ID + ".svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(svg.get("viewBox"), "0 0 256 256")
        # The window shows the same drawing at 48 pixels.
        installed = png_pixels((self.share / "icons/hicolor/48x48/apps" / (APP_ID + ".png")).read_bytes())
        window = png_pixels((pathlib.Path(ARGS.source_dir) / "app/resources/vorlan.png").read_bytes())
        self.assertEqual(installed, window)

    def test_thumbnailer(self):
        path = self.share / "thumbnailers/vorlan.thumbnailer"
        entry = desktop_entry(path, "Thumbnailer Entry")
        self.assertTrue((self.bin / entry["TryExec"]).is_file())
        self.assertEqual(entry["Exec"], "vorlan-cli thumbnail -s %s %i %o")
        self.assertEqual(set(filter(None, entry["MimeType"].split(";"))), MIME_TYPES)
        # As a file manager runs it: the entry's command with %s %i %o filled
        # in, the installed program, no display.
        out = pathlib.Path(ARGS.scratch) / "thumbnail.png"
        sample = pathlib.Path(ARGS.source_dir) / "examples/sample.obj"
        command = entry["Exec"].replace("%s", "128").replace("%i", str(sample)).replace("%o", str(out)).split()
        command[0] = str(self.bin / command[0])
        result = run(command, env=headless_env())
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(png_size(out.read_bytes()), (128, 128))

    def test_manual_pages(self):
        for program in ("vorlan", "vorlan-cli"):
            path = self.share / "man/man1" / (program + ".1.gz")
            page = gzip.decompress(path.read_bytes()).decode("utf-8")
            self.assertIn(".SH NAME\n%s \\- " % program.replace("-", "\\-"), page)
            self.assertIn("VORLAN %s" % ARGS.version, page)
            self.assertIn("\\-\\-help | \\-\\-version", page)
            # Every command and option that the program's help lists is an item of the page.
            shown_help = run([str(self.bin / program), "--help"], env=headless_env()).stdout
            items = re.findall(r"(?m)^  (?:    )?(-[-\w]+)|^  ([a-z][-\w]*)", shown_help)
            items = [option or command for option, command in items]
            self.assertTrue(items)
            for item in items:
                self.assertIn("\\fB%s\\fR" % item.replace("-", "\\-"), page)
            env = dict(headless_env(), MANWIDTH="80", LC_ALL="C.UTF-8")
            shown = run(["man", "--warnings", "-l", str(path)], env=env)
            self.assertEqual((shown.returncode, shown.stderr), (0, ""))
            self.assertIn("SYNOPSIS", shown.stdout)


if __name__ == "__main__":
    test_program.run(sys.modules[__name__], ["--cpack", "--build-dir", "--source-dir", "--scratch", "--version"], flags=("--sanitized",))
