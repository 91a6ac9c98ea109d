#!/usr/bin/env python3
"""Runs a program with one option (--help or --version) for help2man, passing its output on.

  help_for_man.py PROGRAM OPTION

Our usage blocks put each further form under the first, indented to line up with it:

  Usage: zr8-monitor --list
         zr8-monitor --version

help2man takes further forms only when they start with "or:", so those lines are passed on
in that form; every other line is the program's own. A program that does not answer the option
with exit status 0 gives no output, and help2man fails.
"""
import os
import re
import subprocess
import sys


def for_help2man(text, name):
    lines = text.split("\n")
    further = re.compile(r"^\s+(" + re.escape(name) + r"\b.*)$")
    in_usage = False
    for i, line in enumerate(lines):
        if line.startswith("Usage:"):
            in_usage = True
        elif in_usage and further.match(line):
            lines[i] = "  or:  " + further.match(line).group(1)
        else:
            in_usage = False
    return "\n".join(lines)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, option = sys.argv[1:]
    run = subprocess.run([program, option], stdout=subprocess.PIPE, text=True)
    if run.returncode != 0:
        # No output: help2man then stops the build, rather than writing a page from an error.
        sys.exit(run.returncode)
    sys.stdout.write(for_help2man(run.stdout, os.path.basename(program)))


if __name__ == "__main__":
    main()
