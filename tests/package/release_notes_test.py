#!/usr/bin/env python3
"""The release notes the build makes from CHANGELOG.md (the metainfo's
releases, the Debian changelog) say what its newest entry says, for the one
version in VERSION; and packaging/release_notes.py refuses a changelog it
cannot read faithfully."""
import datetime
import gzip
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
import test_program  # noqa: E402
import xml.etree.ElementTree as ET

ARGS = None
APP_ID = "org.example.Vorlan"


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **kwargs)


def words(text):
    """Text as a reader sees it: no Markdown code marks, single blanks."""
    return " ".join(text.replace("`", "").split())


def newest_entry(changelog):
    """Version, date and items of the first released entry, read with the
    layout's plain rules rather than the generator's code."""
    match = re.search(r"^## \[(?!Unreleased\])([^\]]+)\] - (\d{4}-\d\d-\d\d)\n(.*?)(?=^## |\Z)",
                      changelog, re.M | re.S)
    version, date, body = match.groups()
    items = [words(item) for item in re.findall(r"^- (.*(?:\n[ \t]+\S.*)*)", body, re.M)]
    return version, date, items


class BuiltNotes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        source = pathlib.Path(ARGS.source_dir)
        cls.version = (source / "VERSION").read_text().strip()
        cls.entry = newest_entry((source / "CHANGELOG.md").read_text(encoding="utf-8"))
        cls.packaging = pathlib.Path(ARGS.build_dir) / "packaging"

    def test_one_version_everywhere(self):
        self.assertEqual(self.entry[0], self.version)
        self.assertEqual(ARGS.version, self.version)
        shown = run([ARGS.cli, "--version"])
        self.assertEqual(shown.stdout, "VORLAN %s\n" % self.version)

    def test_metainfo_release_is_the_newest_entry(self):
        component = ET.parse(self.packaging / (APP_ID + ".metainfo.xml")).getroot()
        release = component.find("releases/release")
        self.assertEqual((release.get("version"), release.get("date")), self.entry[:2])
        shown = [words("".join(li.itertext())) for li in release.iterfind("description/ul/li")]
        self.assertEqual(shown, self.entry[2])

    def test_debian_changelog_is_the_newest_entry(self):
        path = self.packaging / "changelog.Debian.gz"
        fields = run(["dpkg-parsechangelog", "-l", str(path)])
        self.assertEqual(fields.returncode, 0, fields.stderr)
        parsed = dict(re.findall(r"(?m)^(Version|Date|Distribution): (.*)$", fields.stdout))
        self.assertEqual(parsed["Version"], self.version + "-1")
        day = datetime.datetime.strptime(parsed["Date"], "%a, %d %b %Y %H:%M:%S %z")
        self.assertEqual(day.date().isoformat(), self.entry[1])
        changes = words(gzip.decompress(path.read_bytes()).decode("utf-8"))
        for item in self.entry[2]:
            self.assertIn(item, changes)


# What the generator is given: CHANGELOG.md's text and the version being built.
GOOD = """# Changelog

## [Unreleased]

- Something not released yet.

## [2.0.1] - 2027-03-01

A fix & a feature <for> "maps".

### Fixed

- The `sculpt export` of a **torus** keeps its seam; see
  [the issue](https://example.org/1), a long line that the Debian changelog has to wrap at its width.

### Added

- `--quiet` for convert.

## [2.0.0] - 2027-01-15

### Added

- The first one.

[2.0.1]: https://example.org/compare/2.0.0...2.0.1
"""


class Generator(unittest.TestCase):
    def make(self, changelog, version, **outputs):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="release-notes-", dir=ARGS.scratch))
        (folder / "CHANGELOG.md").write_text(changelog, encoding="utf-8")
        template = pathlib.Path(ARGS.build_dir) / "packaging" / (APP_ID + ".metainfo.xml.in")
        command = [sys.executable, ARGS.script, "--changelog", str(folder / "CHANGELOG.md"), "--version", version,
                   "--metainfo-template", str(template), "--metainfo", str(folder / "metainfo.xml"),
                   "--debian", str(folder / "changelog.Debian.gz"), "--upstream", str(folder / "changelog.gz")]
        return run(command), folder

    def test_refuses_what_it_cannot_read_and_writes_nothing(self):
        cases = [
            ("the newest entry is another version", GOOD, "2.0.2", "newest release is 2.0.1, not the version 2.0.2"),
            ("only unreleased notes", "## [Unreleased]\n\n### Added\n\n- x\n", "1.0", "newest release is missing"),
            ("a release without a date", "## [1.0]\n\n### Added\n\n- x\n", "1.0", "release 1.0 has no date"),
            ("an impossible date", "## [1.0] - 2027-02-30\n\n### Added\n\n- x\n", "1.0", "2027-02-30 is no date"),
            ("an item outside a section", "## [1.0] - 2027-01-01\n\n- x\n", "1.0", "needs a '### Section'"),
            ("a heading of another shape", "## 1.0 - 2027-01-01\n\n### Added\n\n- x\n", "1.0", ":1: a release heading"),
            ("a release that says nothing", "## [1.0] - 2027-01-01\n\n### Added\n", "1.0", "release 1.0 says nothing"),
        ]
        for name, changelog, version, message in cases:
            with self.subTest(name):
                result, folder = self.make(changelog, version)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(sorted(p.name for p in folder.iterdir()), ["CHANGELOG.md"])

    def test_every_release_in_valid_metainfo_and_debian_changelog(self):
        result, folder = self.make(GOOD, "2.0.1")
        self.assertEqual(result.returncode, 0, result.stderr)

        validated = run(["appstreamcli", "validate", "--no-net", str(folder / "metainfo.xml")])
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
        releases = ET.parse(folder / "metainfo.xml").getroot().findall("releases/release")
        self.assertEqual([(r.get("version"), r.get("date")) for r in releases],
                         [("2.0.1", "2027-03-01"), ("2.0.0", "2027-01-15")])
        description = releases[0].find("description")
        self.assertEqual([e.tag for e in description], ["p", "p", "ul", "p", "ul"])
        self.assertEqual(description[0].text, 'A fix & a feature <for> "maps".')
        self.assertEqual(description[2][0].text,
                         "The sculpt export of a torus keeps its seam; see the issue, a long line "
                         "that the Debian changelog has to wrap at its width.")

        debian = folder / "changelog.Debian.gz"
        entries = run(["dpkg-parsechangelog", "-l", str(debian), "--format", "rfc822", "--all", "-S", "Version"])
        self.assertEqual(entries.stdout.split(), ["2.0.1-1", "2.0.0-1"], entries.stderr)
        text = gzip.decompress(debian.read_bytes()).decode("utf-8")
        self.assertEqual([line for line in text.splitlines() if len(line) > 80], [])
        self.assertIn(" -- VORLAN Project <vorlan@example.org>  Mon, 01 Mar 2027 00:00:00 +0000", text)
        self.assertNotIn("not released yet", text)

        # Byte for byte what was given, and the same bytes on every build.
        self.assertEqual(gzip.decompress((folder / "changelog.gz").read_bytes()).decode("utf-8"), GOOD)
        again, second = self.make(GOOD, "2.0.1")
        for name in ("changelog.gz", "changelog.Debian.gz", "metainfo.xml"):
            self.assertEqual((folder / name).read_bytes(), (second / name).read_bytes(), name)


def setUpModule():
    shutil.rmtree(ARGS.scratch, ignore_errors=True)
    pathlib.Path(ARGS.scratch).mkdir(parents=True)


if __name__ == "__main__":
    test_program.run(sys.modules[__name__], ["--source-dir", "--build-dir", "--script", "--cli", "--version", "--scratch"])
