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

# Each layer, by its folder, with what it may include besides its own
# folder: another layer, named by its folder, or one file of a layer, named
# by its path. A file belongs to the longest folder that holds it, so a
# folder made later inside a layer belongs to that layer. Folders outside
# this table (tests/, bench/, fuzz/) are outside the rules, and a layer may
# not include them.
#
# The conversion is one library in rooms: its core (rows, the one loop, the
# colour table, the frame file), the readers of picture formats, the colour
# reduction and the sprite files' room sit below the files at its top,
# which put them together, and the programs reach the top only.
RULES = [
    # layer                  may include                                     the rule as told
    ("platform/",            [],                                             "platform/ uses nothing above it"),
    ("platform/gui/",        ["platform/"],                                  "platform/gui/ uses only platform/"),
    ("conversion/",          ["conversion/core/", "conversion/readers/", "conversion/reduce/", "conversion/sprite/",
                              "conversion/animation/", "platform/"],
                             "conversion/ uses its rooms and platform/, not platform/gui/"),
    ("conversion/core/",     ["platform/"],                                  "conversion/core/ uses only platform/"),
    ("conversion/readers/",  ["conversion/core/", "platform/"],
                             "conversion/readers/ hand out rows: they use conversion/core/'s rows and errors and "
                             "platform/, never the loop, the colour table, the frame file or another room"),
    ("conversion/reduce/",   ["conversion/core/", "platform/"],
                             "conversion/reduce/ uses only conversion/core/ and platform/"),
    ("conversion/sprite/",   ["conversion/core/", "conversion/output_file.h",
                              "conversion/animation/sprite_description.h", "platform/"],
                             "conversion/sprite/ uses conversion/core/, the output funnel, the sprite description "
                             "and platform/, never the readers"),
    ("conversion/animation/", ["conversion/core/", "conversion/readers/", "conversion/reduce/", "conversion/sprite/",
                               "conversion/output_file.h", "platform/"],
                              "conversion/animation/ puts frames of any source into one sprite: it uses the other "
                              "rooms, the output funnel and platform/"),
    ("cli/",                 ["conversion/", "conversion/sprite/", "conversion/animation/", "platform/"],
                             "cli/ uses conversion/'s top-level headers, conversion/sprite/, conversion/animation/ "
                             "and platform/, not platform/gui/ or app/"),
    ("app/",                 ["conversion/", "platform/", "platform/gui/"],
                             "app/ uses conversion/'s top-level headers and platform/, not cli/"),
]

# Files of a layer a rule allows that a layer still may not include: the
# readers stop at rows, whatever the core holds besides.
NEVER = {
    "conversion/readers/": [
        "conversion/core/pixel_conversion.h",
        "conversion/core/colour_table.h",
        "conversion/core/colour_lookup.h",
        "conversion/core/frame_file.h",
    ],
}

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inl", ".rc")

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def layer_of(path):
    """The layer folder that holds `path` (relative to the root, with
    forward slashes), or None outside every layer."""
    folders = [folder for folder, _, _ in RULES if path.startswith(folder)]
    return max(folders, key=len) if folders else None


def may_include(layer, allowed, included):
    """Whether a file of `layer`, which may include `allowed` besides its
    own folder, may include the file `included`."""
    if included in NEVER.get(layer, []):
        return False
    return layer_of(included) in [layer] + allowed or included in allowed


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
                if included is not None and not may_include(layer, allowed, included):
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
