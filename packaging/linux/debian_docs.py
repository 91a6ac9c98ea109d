#!/usr/bin/env python3
"""Writes the Debian package's copyright and changelog from the project's own files.

  debian_docs.py copyright LICENSE.txt MAINTAINER OUT
  debian_docs.py changelog VERSION MAINTAINER DATE OUT

The copyright file is in Debian's machine-readable form: the licence text of LICENSE.txt
follows its header, each line indented by one space and each empty line written as " .".
The changelog holds the one entry of the packaged version; DATE is in RFC 2822 form.
"""
import re
import sys


def copyright_file(license_path, maintainer):
    with open(license_path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    # The notice line, such as "Copyright (c) 2017-2026 ORVAN. All rights reserved."
    notice = next((line for line in lines if line.startswith("Copyright")), None)
    match = notice and re.match(r"Copyright \(c\) ([0-9-]+) ([^.]+)\.", notice)
    if not match:
        sys.exit(f"{license_path}: no line of the form 'Copyright (c) YEARS HOLDER.'")
    years, holder = match.groups()
    while lines and not lines[-1].strip():
        lines.pop()
    body = "\n".join(" " + line if line.strip() else " ." for line in lines)
    return (
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: zr8-test-tool\n"
        f"Upstream-Contact: {maintainer}\n"
        "\n"
        "Files: *\n"
        f"Copyright: {years} {holder}\n"
        "License: ORVAN-ZR8\n"
        f"{body}\n"
    )


def changelog(version, maintainer, date):
    return (
        f"zr8-test-tool ({version}) unstable; urgency=medium\n"
        "\n"
        f"  * Release {version} of the ORVAN ZR8 bench test tool.\n"
        "\n"
        f" -- {maintainer}  {date}\n"
    )


def main():
    kind, args = sys.argv[1], sys.argv[2:]
    if kind == "copyright" and len(args) == 3:
        text = copyright_file(args[0], args[1])
    elif kind == "changelog" and len(args) == 4:
        text = changelog(args[0], args[1], args[2])
    else:
        sys.exit(__doc__)
    with open(args[-1], "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
