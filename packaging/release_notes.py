#!/usr/bin/env python3
"""Makes the release notes that the packages carry from CHANGELOG.md, so they
cannot disagree with it: the metainfo's <releases>, the Debian changelog
(changelog.Debian.gz) and the upstream changelog (changelog.gz).

CHANGELOG.md is read in the Keep a Changelog layout:
  - "## [VERSION] - YYYY-MM-DD" starts a release, newest first; "## [Unreleased]"
    is skipped;
  - text before the release's first "### Section" is its summary;
  - in a section, "- " starts an item, and indented lines continue it;
  - link definitions ("[1.0.0.57]: https://...") are skipped.
Markdown inside the text (`code`, **strong**, *emphasis*, [links](url)) is
written as its plain words.

The newest release must be the version given (from VERSION), or nothing is
written. Python 3 standard library only; the gzip files carry no time stamp,
so a rebuild gives the same bytes."""
import argparse
import datetime
import email.utils
import gzip
import re
import sys
import textwrap
from xml.sax.saxutils import escape

HEADING = re.compile(r"^## \[(?P<version>[^\]]+)\](?: - (?P<date>\d{4}-\d{2}-\d{2}))?\s*$")
SECTION = re.compile(r"^### (?P<title>\S.*?)\s*$")
ITEM = re.compile(r"^- (?P<text>\S.*)$")
LINK_DEFINITION = re.compile(r"^\[[^\]]+\]: \S+")
RELEASES_MARKER = "<releases/>"


class ChangelogError(Exception):
    pass


def plain(text):
    """The words of a line of Markdown, without its marks."""
    text = re.sub(r"\[([^\]]+)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"`([^`]*)`", r"\1", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"\1", text)
    text = re.sub(r"(?<![\w*])\*([^*]+)\*(?![\w*])", r"\1", text)
    return " ".join(text.split())


def parse(text):
    """The released versions, newest first: dicts of version, date, summary
    (paragraphs) and sections (title, items)."""
    releases, release, section, paragraph = [], None, None, None
    for number, line in enumerate(text.splitlines(), 1):
        where = "CHANGELOG.md:%d: " % number
        if line.startswith("## "):
            match = HEADING.match(line)
            if not match:
                raise ChangelogError(where + "a release heading is '## [VERSION] - YYYY-MM-DD'")
            if match.group("version") == "Unreleased":
                release = None
                continue
            if not match.group("date"):
                raise ChangelogError(where + "release %s has no date" % match.group("version"))
            try:
                datetime.date.fromisoformat(match.group("date"))
            except ValueError:
                raise ChangelogError(where + "%s is no date" % match.group("date")) from None
            release = {"version": match.group("version"), "date": match.group("date"),
                       "summary": [], "sections": []}
            releases.append(release)
            section, paragraph = None, None
            continue
        if release is None or LINK_DEFINITION.match(line):
            continue
        if line.startswith("### "):
            section = (SECTION.match(line).group("title"), [])
            release["sections"].append(section)
            paragraph = None
            continue
        if not line.strip():
            paragraph = None
            continue
        item = ITEM.match(line)
        if item:
            if section is None:
                raise ChangelogError(where + "an item needs a '### Section' above it")
            paragraph = [item.group("text")]
            section[1].append(paragraph)
        elif paragraph is not None and line.startswith(" "):
            paragraph.append(line.strip())
        elif section is None:
            if paragraph is None:
                paragraph = []
                release["summary"].append(paragraph)
            paragraph.append(line.strip())
        else:
            raise ChangelogError(where + "text in a section belongs to an item ('- ' or indented)")
    for release in releases:
        release["summary"] = [plain(" ".join(lines)) for lines in release["summary"]]
        release["sections"] = [(title, [plain(" ".join(lines)) for lines in items])
                               for title, items in release["sections"]]
        if not release["summary"] and not any(items for _, items in release["sections"]):
            raise ChangelogError("CHANGELOG.md: release %s says nothing" % release["version"])
    return releases


def metainfo_releases(releases, indent="  "):
    out = [indent + "<releases>"]
    for release in releases:
        out.append(indent * 2 + '<release version="%s" date="%s">' % (escape(release["version"]), release["date"]))
        out.append(indent * 3 + "<description>")
        for paragraph in release["summary"]:
            out.append(indent * 4 + "<p>%s</p>" % escape(paragraph))
        for title, items in release["sections"]:
            if not items:
                continue
            out.append(indent * 4 + "<p>%s:</p>" % escape(title))
            out.append(indent * 4 + "<ul>")
            out.extend(indent * 5 + "<li>%s</li>" % escape(item) for item in items)
            out.append(indent * 4 + "</ul>")
        out.append(indent * 3 + "</description>")
        out.append(indent * 2 + "</release>")
    out.append(indent + "</releases>")
    return "\n".join(out)


def metainfo(template, releases):
    lines = template.split("\n")
    marked = [i for i, line in enumerate(lines) if line.strip() == RELEASES_MARKER]
    if len(marked) != 1:
        raise ChangelogError("the metainfo template needs one line '%s'" % RELEASES_MARKER)
    at = marked[0]
    indent = lines[at][:len(lines[at]) - len(lines[at].lstrip())]
    lines[at] = metainfo_releases(releases, indent)
    return "\n".join(lines)


def debian_changelog(releases, package, revision, maintainer, distribution):
    def wrap(text, first, rest):
        return textwrap.wrap(text, width=79, initial_indent=first, subsequent_indent=rest,
                             break_long_words=False, break_on_hyphens=False)
    out = []
    for release in releases:
        out.append("%s (%s-%s) %s; urgency=medium" % (package, release["version"], revision, distribution))
        out.append("")
        for paragraph in release["summary"]:
            out.extend(wrap(paragraph, "  * ", "    "))
        for title, items in release["sections"]:
            if not items:
                continue
            out.append("  * %s:" % title)
            for item in items:
                out.extend(wrap(item, "    - ", "      "))
        day = datetime.datetime.fromisoformat(release["date"]).replace(tzinfo=datetime.timezone.utc)
        out.append("")
        out.append(" -- %s  %s" % (maintainer, email.utils.format_datetime(day)))
        out.append("")
    return "\n".join(out)


def write_gzip(path, text):
    # Maximum compression and no name or time in the header, as Debian
    # installs its documentation.
    with open(path, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as packed:
            packed.write(text.encode("utf-8"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--changelog", required=True, help="CHANGELOG.md")
    parser.add_argument("--version", required=True, help="the version being built")
    parser.add_argument("--metainfo-template", help="the metainfo with a line <releases/>")
    parser.add_argument("--metainfo", help="the metainfo to write")
    parser.add_argument("--debian", help="the changelog.Debian.gz to write")
    parser.add_argument("--upstream", help="the changelog.gz to write")
    parser.add_argument("--package", default="vorlan")
    parser.add_argument("--revision", default="1", help="the Debian revision of every version")
    parser.add_argument("--maintainer", default="VORLAN Project <vorlan@example.org>")
    parser.add_argument("--distribution", default="unstable")
    args = parser.parse_args()
    if bool(args.metainfo) != bool(args.metainfo_template):
        parser.error("--metainfo and --metainfo-template go together")

    try:
        with open(args.changelog, encoding="utf-8") as f:
            text = f.read()
        releases = parse(text)
        if not releases or releases[0]["version"] != args.version:
            raise ChangelogError("CHANGELOG.md's newest release is %s, not the version %s: add its entry"
                                 % (releases[0]["version"] if releases else "missing", args.version))
        if args.metainfo:
            with open(args.metainfo_template, encoding="utf-8") as f:
                made = metainfo(f.read(), releases)
            with open(args.metainfo, "w", encoding="utf-8") as f:
                f.write(made)
        if args.debian:
            write_gzip(args.debian, debian_changelog(releases, args.package, args.revision,
                                                     args.maintainer, args.distribution))
        if args.upstream:
            write_gzip(args.upstream, text)
    except (ChangelogError, OSError) as error:
        print("release_notes.py: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
