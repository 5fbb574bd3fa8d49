#!/usr/bin/env python3
"""Checks that every include of every file in the layered folders keeps to
the layers' rules, however it is spelled.

Usage: check_layers.py SOURCE_ROOT

Every target names headers from the source root, so the compiler would let
any file include any other: this check is what keeps the layers apart. It
resolves each `#include "..."` or `<...>` in this tree as the compiler
looks for it, first beside the including file, then from the source root
(the one include folder of the project's targets), so "../conversion/x.h"
and <platform/gui/x.h> are caught like "conversion/x.h". The compiler does
not look beside the file for <...>; the check does, which only makes it
stricter.
Includes that resolve outside the tree (the system's and libraries'
headers) are not the layers' business.

A broken rule is printed as FILE:LINE with the included file and the rule,
and the exit status is 1.
"""

import os
import re
import sys

# Each layer, by its folder, with the folders it may include besides its
# own. A file belongs to the longest folder that holds it. Folders outside
# this table (tests/, bench/, fuzz/) are outside the rules, and a layer may
# not include them.
RULES = [
    # layer            may include                                  the rule as told
    ("platform/",     [],                                           "platform/ uses nothing above it"),
    ("platform/gui/", ["platform/"],                                "platform/gui/ uses only platform/"),
    ("conversion/",   ["platform/"],                                "conversion/ uses platform/, not platform/gui/"),
    ("cli/",          ["conversion/", "platform/"],                 "cli/ uses conversion/ and platform/, not platform/gui/ or app/"),
    ("app/",          ["conversion/", "platform/", "platform/gui/"], "app/ uses all layers but cli/"),
]

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inl", ".rc")

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def layer_of(path):
    """The layer folder that holds `path` (relative to the root, with
    forward slashes), or None outside every layer."""
    folders = [folder for folder, _, _ in RULES if path.startswith(folder)]
    return max(folders, key=len) if folders else None


def resolve(root, including, spelled):
    """The file of the tree an include names, relative to the root, or None
    when it names none."""
    for base in (os.path.dirname(os.path.join(root, including)), root):
        candidate = os.path.normpath(os.path.join(base, spelled))
        relative = os.path.relpath(candidate, root)
        if relative.startswith(os.pardir) or os.path.isabs(relative):
            continue
        if os.path.isfile(candidate):
            return relative.replace(os.sep, "/")
    return None


def layered_files(root):
    """Every source and header under the layers' folders, as paths relative
    to the root, so files added later are checked without being listed."""
    tops = sorted({folder.split("/")[0] for folder, _, _ in RULES})
    for top in tops:
        for folder, subfolders, names in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(folder, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/")


def check(root):
    """The number of files read, and (file, line, included file, rule) for
    every include that breaks a rule."""
    rules = {folder: (allowed, told) for folder, allowed, told in RULES}
    files = 0
    broken = []
    for path in layered_files(root):
        files += 1
        layer = layer_of(path)
        allowed, told = rules[layer]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, text in enumerate(source, start=1):
                match = INCLUDE.match(text)
                if not match:
                    continue
                included = resolve(root, path, match.group(1) or match.group(2))
                if included is not None and layer_of(included) not in [layer] + allowed:
                    broken.append((path, number, included, told))
    return files, broken


def main(argv):
    if len(argv) != 2:
        print("usage: check_layers.py SOURCE_ROOT", file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1])
    files, broken = check(root)
    # A root without any layered file means a wrong root, not a clean tree.
    if files == 0:
        print(f"check_layers.py: no source file in the layers' folders under {root}", file=sys.stderr)
        return 2
    for path, number, included, told in broken:
        print(f"{path}:{number}: includes {included}: {told}")
    if broken:
        print(f"{len(broken)} include(s) break the layers' rules ({files} files checked)")
        return 1
    print(f"{files} files checked, every include keeps to the layers' rules")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
