#!/usr/bin/env python3
"""Writes a program's manual page from its own --help and --version, so the
page says what the program does.

The help text is read in the layout both programs print:
  - a block that starts with "usage:" is the synopsis, one form a line;
  - a line at the left margin that ends with ":" starts a section ("Options:");
  - in a section, a line indented by two blanks is an item: its name, then
    after two or more blanks its text ("  --help   print this help"), or its
    text on the lines below, indented further, where a line that starts with
    "-" and has a gap of two or more blanks is one of the item's own options;
  - everything else is running text; a blank line ends a paragraph.

Python 3 standard library only. The page is written gzip-compressed with no
time stamp inside, as Debian installs manual pages."""
import argparse
import gzip
import os
import re
import subprocess
import sys


# Program names whose hyphen is typed as a minus, like an option's.
COMMAND_NAMES = set()


def escape(text):
    text = text.replace("\\", "\\e")
    # A minus that starts an option, or is part of a command's name, is a real
    # minus sign in the page, so it can be searched for and copied; a hyphen
    # inside a word of the text stays one.
    text = re.sub(r"(?<![\w-])-[-\w]*", lambda option: option.group(0).replace("-", "\\-"), text)
    for name in COMMAND_NAMES:
        text = re.sub(r"(?<![\w-])%s(?![\w-])" % re.escape(name), name.replace("-", r"\\-"), text)
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def bold_first_word(text):
    word, _, rest = text.partition(" ")
    # An option whose value may be left out ("--lsl[=FILE.lsl]"): the name in bold.
    optional = re.match(r"^(-[-\w]*)(\[=.*\])$", word)
    name, value = (optional.group(1), optional.group(2)) if optional else (word, "")
    return "\\fB" + escape(name) + "\\fR" + escape(value) + (" " + escape(rest) if rest else "")


def split_tag(line):
    """'--mode N    conversion mode' -> ('--mode N', 'conversion mode')."""
    match = re.match(r"(\S.*?)\s{2,}(\S.*)$", line)
    if match:
        return match.group(1), match.group(2)
    return line, ""


def to_roff(program, summary, version, date, help_text, see_also):
    out = [
        '.TH "%s" 1 "%s" "%s" "User Commands"' % (escape(program.upper()), date, escape(version)),
        ".SH NAME",
        "%s \\- %s" % (escape(program), escape(summary)),
    ]
    lines = help_text.rstrip("\n").split("\n")
    i = 0
    # The synopsis: the usage block, one form a line.
    if lines and lines[0].lower().startswith("usage:"):
        out += [".SH SYNOPSIS", ".nf"]
        while i < len(lines) and lines[i].strip():
            form = lines[i].strip()
            if form.lower().startswith("usage:"):
                form = form[len("usage:"):].strip()
            out.append(bold_first_word(form))
            i += 1
        out.append(".fi")
    out.append(".SH DESCRIPTION")

    # Paragraphs and items, each item with its text and its own options.
    elements = []
    current = None  # the item whose indented text is being read
    for line in lines[i:]:
        text = line.strip()
        if not text:
            if current is not None and current["body"] and current["body"][-1]:
                current["body"].append("")
            elif elements and elements[-1][0] == "para" and elements[-1][1]:
                elements.append(("para", ""))
            continue
        indent = len(line) - len(line.lstrip(" "))
        if indent == 0 and text.endswith(":") and len(text) < 40:
            current = None
            elements.append(("section", text[:-1]))
        elif indent == 0:
            current = None
            if elements and elements[-1][0] == "para":
                elements[-1] = ("para", (elements[-1][1] + " " + text).strip())
            else:
                elements.append(("para", text))
        elif indent <= 2:
            tag, body = split_tag(text)
            current = {"tag": tag, "body": [body] if body else [], "options": []}
            elements.append(("item", current))
        elif current is not None and text.startswith("-") and split_tag(text)[1]:
            current["options"].append(split_tag(text))
        elif current is not None:
            if current["body"] and current["body"][-1]:
                current["body"][-1] += " " + text
            else:
                current["body"].append(text)
        else:
            elements.append(("para", text))

    for element in elements:
        kind, value = element
        if kind == "section":
            out.append(".SH " + escape(value.upper()))
        elif kind == "para" and value:
            out += [".PP", escape(value)]
        elif kind == "item":
            out += [".TP", bold_first_word(value["tag"])]
            body = [paragraph for paragraph in value["body"] if paragraph]
            for n, paragraph in enumerate(body):
                if n:
                    out.append(".IP")
                out.append(escape(paragraph))
            if value["options"]:
                out.append(".RS")
                for tag, text in value["options"]:
                    out += [".TP", bold_first_word(tag), escape(text)]
                out.append(".RE")

    if see_also:
        out += [".SH SEE ALSO", ", ".join("\\fB%s\\fR(1)" % escape(name) for name in see_also)]
    return "\n".join(out) + "\n"


def run(program, option):
    env = dict(os.environ)
    # The page must not depend on the machine that builds it.
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env["LC_ALL"] = "C.UTF-8"
    result = subprocess.run([program, option], capture_output=True, text=True, env=env, timeout=60)
    if result.returncode != 0:
        sys.exit("%s %s failed with status %d: %s" % (program, option, result.returncode, result.stderr.strip()))
    return result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the program to ask")
    parser.add_argument("--name", required=True, help="the page's name, as the program is installed")
    parser.add_argument("--summary", required=True, help="the one line after the name")
    parser.add_argument("--date", required=True, help="the date in the page's footer")
    parser.add_argument("--see-also", action="append", default=[], help="a related page")
    parser.add_argument("-o", "--output", required=True, help="the page to write (.1.gz)")
    args = parser.parse_args()
    COMMAND_NAMES.update(name for name in [args.name] + args.see_also if "-" in name)

    version = run(args.program, "--version").splitlines()[0].strip()
    page = to_roff(args.name, args.summary, version, args.date, run(args.program, "--help"), args.see_also)
    with open(args.output, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as packed:
            packed.write(page.encode("utf-8"))


if __name__ == "__main__":
    main()
