#!/usr/bin/env python3
"""Checks that each manual page says what its program's --help says: the same usage lines in its
SYNOPSIS, in the same order, and every option of --help described under OPTIONS, and no other.

    check-manuals.py PROGRAM=MANUAL-PAGE...

The pages are read as man shows them (man -l), so what is checked is what a reader sees."""

import os
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])--[a-z][a-z-]*")


def usage_lines(help_text, name):
    """The usage forms of --help: 'usage: NAME ...' and the lines below it that start with NAME,
    each cut where its explanation begins (two blanks), lines that go on with '[' joined on."""
    forms = []
    for line in help_text.splitlines():
        body = line[len("usage:"):] if line.startswith("usage:") else line
        stripped = body.strip()
        if stripped.startswith(name + " ") or stripped == name:
            forms.append(re.split(r"\s{2,}", stripped)[0])
        elif forms and stripped.startswith("[") and body.startswith(" "):
            forms[-1] += " " + re.split(r"\s{2,}", stripped)[0]
    return forms


def sections(page):
    """The page's sections by heading, each as its lines."""
    found, current = {}, None
    for line in page.splitlines():
        if line and not line[0].isspace():
            current = line.strip()
            found[current] = []
        elif current:
            found[current].append(line)
    return found


def paragraphs(lines):
    text, out = [], []
    for line in lines + [""]:
        if line.strip():
            text.append(line.strip())
        elif text:
            out.append(" ".join(text))
            text = []
    return out


def check(program, manual):
    name = os.path.basename(program)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C")
    run = subprocess.run([program, "--help"], capture_output=True, text=True, env=env, timeout=60)
    if run.returncode != 0:
        return [f"{name} --help: exit status {run.returncode}"]
    shown = subprocess.run(["man", "-l", manual], capture_output=True, text=True,
                           env=dict(env, MANWIDTH="400", MAN_KEEP_FORMATTING="", PAGER="cat"),
                           timeout=60)
    if shown.returncode != 0:
        return [f"man -l {manual}: {shown.stderr.strip()}"]
    page = sections(shown.stdout)
    faults = []
    for needed in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "SEE ALSO"):
        if needed not in page:
            faults.append(f"{manual}: no section {needed}")
    synopsis = paragraphs(page.get("SYNOPSIS", []))
    usage = usage_lines(run.stdout, name)
    if not usage:
        faults.append(f"{name} --help shows no usage line")
    if synopsis != usage:
        faults.append(f"{manual}: the SYNOPSIS\n    " + "\n    ".join(synopsis) +
                      f"\n  is not what {name} --help shows:\n    " + "\n    ".join(usage))
    # Options are described in entries under OPTIONS: lines that start with the option.
    described = set()
    for line in page.get("OPTIONS", []):
        if line.strip().startswith("-"):
            described.update(OPTION.findall(line))
    helped = set(OPTION.findall(run.stdout))
    for option in sorted(helped - described):
        faults.append(f"{manual}: {name} --help has {option}, the page's OPTIONS do not")
    for option in sorted(described - helped):
        faults.append(f"{manual}: the page's OPTIONS have {option}, {name} --help does not")
    return faults


def main():
    faults = []
    for pair in sys.argv[1:]:
        program, manual = pair.split("=", 1)
        faults += check(program, manual)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
