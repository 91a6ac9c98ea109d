#!/usr/bin/env python3
"""Checks that no folder of the core includes a folder above it.

The layers, bottom first (docs/architecture.md draws them): a file may include files of its
own folder and of any folder in a lower layer, never one of the same layer's other folders or
one above. Platform folders (app/qt, link/posix, ...) belong to their parent. Includes without
a folder ("zr8_version.h", generated at build time) and system headers (<...>) are not checked.

Usage: check-layers.py [source root]   (default: the folder above this script)
Prints one line per broken rule, "file:line: rule", and exits 1 when there is any.
"""
import pathlib
import re
import sys

LAYERS = [
    ["text"],
    ["capture", "window", "link"],
    ["protocol"],
    ["ui"],
    ["dialogs"],
    ["app"],
]
LAYER_OF = {folder: depth for depth, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = {".h", ".cpp"}


def broken_rules(root):
    for folder in sorted(LAYER_OF):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            relative = path.relative_to(root).as_posix()
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, text in enumerate(lines, start=1):
                match = INCLUDE.match(text)
                if match is None or "/" not in match.group(1):
                    continue
                target = match.group(1).split("/", 1)[0]
                if target == folder:
                    continue
                if target not in LAYER_OF:
                    yield (f"{relative}:{number}: {folder}/ includes {match.group(1)}, "
                           f"outside the core's layers")
                elif LAYER_OF[target] >= LAYER_OF[folder]:
                    where = "above it" if LAYER_OF[target] > LAYER_OF[folder] else "beside it"
                    yield (f"{relative}:{number}: {folder}/ includes {match.group(1)}: "
                           f"{target}/ is {where} (layers, bottom first: {order()})")


def order():
    return " < ".join("/".join(folders) for folders in LAYERS)


def main(argv):
    root = pathlib.Path(argv[1] if len(argv) > 1 else pathlib.Path(__file__).parent.parent)
    missing = [folder for folder in LAYER_OF if not (root / folder).is_dir()]
    if missing:
        print(f"check-layers: no folder {', '.join(missing)} under {root}", file=sys.stderr)
        return 2
    problems = list(broken_rules(root))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
