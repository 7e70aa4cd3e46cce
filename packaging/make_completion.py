#!/usr/bin/env python3
"""Writes the bash completion of vorlan-cli from the program's own --help, so
it offers exactly the commands and options that the option tables define.

The help text is read in the layout vorlan-cli prints it:
  - under "commands:", a line indented by two blanks is a command: its name
    (one or two lower-case words), then its usage;
  - a line below it indented by six blanks that starts with "-" is one of its
    options: the name, the value's name when it takes one, then after two or
    more blanks the option's help; a value that may be left out is joined as
    "--lsl[=FILE.lsl]", and the option is offered without it;
  - under "global options ...:", a line indented by two blanks that starts
    with "-" is an option every command takes, read the same way.
The usage names the positional arguments ("INPUT...", "MAP", "OUTPUT.png")
and may name an option's value more exactly than the table does ("-o OUT.png").

What a value or a positional argument completes to follows from its name
(KINDS below): models as .obj files, pictures by their extensions, the modes
from `vorlan-cli modes`. A name that is not in KINDS completes to nothing;
--strict makes that an error, so a new option's kind gets decided here.

Python 3 standard library only."""
import argparse
import re
import subprocess
import sys

# Names of values and positional arguments, and what they complete to.
KINDS = {
    # Models: the window's Open dialog filter (.obj); folders too.
    "INPUT": "obj", "FILE": "obj", "MODEL": "obj", "OUTPUT": "obj", "OUT.obj": "obj",
    # Pictures written as PNG.
    "OUT.png": "png", "OUTPUT.png": "png",
    # A sculpt map: the window's Open Sculpt Map filter.
    "MAP": "map",
    # Words.
    "--mode N": "mode", "--type T": "type", "--codepage N": "codepage",
    # Numbers and lists of numbers: nothing to offer.
    "N": "none", "T": "none", "WxH": "none", "PITCH,TURN": "none", "DELTA": "none", "X,Y,Z": "none",
    "SIZE": "none", "SECONDS": "none", "MIB": "none", "OUT": "none",
}
SCULPT_TYPES = "sphere torus plane cylinder"
CODE_PAGES = "874 932 936 949 950 1250 1251 1252 1253 1254 1255 1256 1257 1258"


class HelpError(Exception):
    pass


def parse_help(text):
    """[(name, usage, [(option, value or "")])] in the order of the help; the
    global options end every command's list."""
    commands = []
    global_options = []
    in_commands = in_global = False
    for line in text.splitlines():
        if not line.startswith(" "):
            in_commands = line == "commands:"
            in_global = line.startswith("global options")
            continue
        if in_global:
            option = re.match(r"^  (-[-\w]*)(?: (\S+))?(?:\s{2,}.*)?$", line)
            if option:
                global_options.append((option.group(1), option.group(2) or ""))
            continue
        if not in_commands:
            continue
        command = re.match(r"^  ([a-z][-a-z]*(?: [a-z][-a-z]*)?)(?: (.*))?$", line)
        if command:
            commands.append((command.group(1), command.group(2) or "", []))
            continue
        option = re.match(r"^      (-[-\w]*)(?:\[=\S+\])?(?: (\S+))?(?:\s{2,}.*)?$", line)
        if option and commands:
            commands[-1][2].append((option.group(1), option.group(2) or ""))
    if not commands:
        raise HelpError("no commands found in vorlan-cli --help")
    for _, _, options in commands:
        options.extend(global_options)
    return commands


def positionals(usage):
    """The positional arguments' names in the usage, with "..." kept on one
    that repeats."""
    depth, words = 0, []
    for token in re.findall(r"\[|\]|[^\s\[\]]+", usage):
        if token == "[":
            depth += 1
        elif token == "]":
            depth -= 1
        elif depth == 0 and token != "...":  # "[--orbit P,T]..." repeats an option
            words.append(token)
    named = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word.startswith("-"):
            skip = True  # its value
        else:
            named.append(word)
    return named


def value_kind(option, value, usage, unknown):
    # The usage may name the value more exactly ("-o OUT.png").
    exact = re.search(r"(?:^|[\s\[])%s (\S+?)\]*(?:\s|$)" % re.escape(option), usage)
    names = ["%s %s" % (option, value)]
    if exact:
        names.append(exact.group(1))
    names.append(value)
    for name in names:
        if name in KINDS:
            return KINDS[name]
    unknown.add(value)
    return "none"


def positional_kind(name, unknown):
    repeated = name.endswith("...")
    base = name[:-3] if repeated else name
    if base not in KINDS:
        unknown.add(base)
    return KINDS.get(base, "none") + ("..." if repeated else "")


def bash_script(commands, modes):
    unknown = set()
    first_words = []
    second_words = {}
    blocks = []
    for name, usage, options in commands:
        words = name.split(" ")
        if words[0] not in first_words:
            first_words.append(words[0])
        if len(words) == 2:
            second_words.setdefault(words[0], []).append(words[1])
        values = ["%s=%s" % (option, value_kind(option, value, usage, unknown)) for option, value in options if value]
        kinds = [positional_kind(word, unknown) for word in positionals(usage)]
        blocks.append('        "%s")\n'
                      "            options='%s'\n"
                      "            values='%s'\n"
                      "            kinds='%s'\n"
                      "            ;;" % (name, " ".join([o for o, _ in options] + ["--help"]),
                                       " ".join(values), " ".join(kinds)))
    two_words = "\n".join('        %s)\n            seconds=\'%s\'\n            ;;' % (first, " ".join(seconds))
                          for first, seconds in second_words.items())
    script = BASH_TEMPLATE % {
        "firsts": " ".join(first_words + ["--help", "--version"]),
        "two_words": two_words,
        "blocks": "\n".join(blocks),
        "modes": " ".join(modes),
        "types": SCULPT_TYPES,
        "code_pages": CODE_PAGES,
    }
    return script, unknown


BASH_TEMPLATE = r"""# bash completion for vorlan-cli                           -*- shell-script -*-
# Made from vorlan-cli --help by packaging/make_completion.py when VORLAN is
# built; edit the option tables in app/cli, not this file.

# Offers what an argument of the kind $1 can be.
_vorlan_cli_offer()
{
    case ${1%%...} in
        obj) _filedir obj ;;
        png) _filedir png ;;
        map) _filedir 'png|tga|bmp' ;;
        mode) COMPREPLY=($(compgen -W '%(modes)s' -- "$cur")) ;;
        type) COMPREPLY=($(compgen -W '%(types)s' -- "$cur")) ;;
        codepage) COMPREPLY=($(compgen -W '%(code_pages)s' -- "$cur")) ;;
    esac
}

_vorlan_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W '%(firsts)s' -- "$cur"))
        return
    fi
    # A command of two words takes the second one here.
    local command=${words[1]} first=2 seconds=
    case $command in
%(two_words)s
    esac
    if [[ $seconds ]]; then
        if ((cword == 2)); then
            COMPREPLY=($(compgen -W "$seconds" -- "$cur"))
            return
        fi
        command+=" ${words[2]}"
        first=3
    fi

    local options values kinds
    case $command in
%(blocks)s
        *) return ;;
    esac

    # The value of an option (also after --option=).
    local pair
    for pair in $values; do
        if [[ $prev == "${pair%%=*}" ]]; then
            _vorlan_cli_offer "${pair#*=}"
            return
        fi
    done
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # Which positional argument this is: options and their values do not count.
    local i n=0 ended=false
    for ((i = first; i < cword; i++)); do
        if ! $ended; then
            [[ ${words[i]} == -- ]] && ended=true && continue
            if [[ " $values " == *" ${words[i]}="* ]]; then
                ((i++))
                continue
            fi
            [[ ${words[i]} == -?* ]] && continue
        fi
        ((n++))
    done
    local kind list=($kinds)
    ((${#list[@]})) || return
    if ((n < ${#list[@]})); then
        kind=${list[n]}
    else
        kind=${list[-1]}
        [[ $kind == *... ]] || return
    fi
    _vorlan_cli_offer "$kind"
} &&
    complete -F _vorlan_cli vorlan-cli

# ex: filetype=sh
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the vorlan-cli to ask")
    parser.add_argument("-o", "--output", required=True)
    parser.add_argument("--strict", action="store_true",
                        help="fail when a value or argument name has no kind in KINDS")
    args = parser.parse_args()
    try:
        shown = subprocess.run([args.program, "--help"], capture_output=True, text=True, check=True, timeout=60)
        listed = subprocess.run([args.program, "modes"], capture_output=True, text=True, check=True, timeout=60)
        modes = [line.split("\t", 1)[0] for line in listed.stdout.splitlines() if line]
        script, unknown = bash_script(parse_help(shown.stdout), modes)
    except (subprocess.SubprocessError, OSError, HelpError) as error:
        print("make_completion.py: %s" % error, file=sys.stderr)
        return 1
    if unknown:
        message = "make_completion.py: no kind in KINDS for %s; these complete to nothing" % ", ".join(sorted(unknown))
        print(message, file=sys.stderr)
        if args.strict:
            return 1
    with open(args.output, "w", encoding="utf-8") as out:
        out.write(script)
    return 0


if __name__ == "__main__":
    sys.exit(main())
