#!/usr/bin/env python3
"""The layer check, fed small trees made here: every rule must be seen to
fail on an include that breaks it, whichever way that include is spelled,
and to let the includes it allows pass."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# One header in every folder an include may reach.
HEADERS = [
    "platform/raw_file.h",
    "platform/gui/form.h",
    "conversion/colour_table.h",
    "cli/command_line.h",
    "app/Unit1.h",
    "tests/support/helper.h",
]

# The file that includes, the include as written, and the layer whose rule it
# breaks (None: allowed).
CASES = [
    ("platform/a.cpp", '"conversion/colour_table.h"', "platform/"),
    ("platform/a.cpp", '"../conversion/colour_table.h"', "platform/"),
    ("platform/a.cpp", '"gui/form.h"', "platform/"),
    ("platform/a.cpp", "<app/Unit1.h>", "platform/"),
    ("platform/a.h", '"../cli/command_line.h"', "platform/"),
    ("platform/a.cpp", '"raw_file.h"', None),
    ("platform/a.cpp", '"platform/raw_file.h"', None),
    ("platform/gui/b.cpp", '"../../conversion/colour_table.h"', "platform/gui/"),
    ("platform/gui/b.cpp", '"app/Unit1.h"', "platform/gui/"),
    ("platform/gui/b.cpp", '"../raw_file.h"', None),
    ("platform/gui/b.cpp", "<platform/raw_file.h>", None),
    ("conversion/c.cpp", '"platform/gui/form.h"', "conversion/"),
    ("conversion/c.cpp", '"../platform/gui/form.h"', "conversion/"),
    ("conversion/c.cpp", '"cli/command_line.h"', "conversion/"),
    ("conversion/c.cpp", '"tests/support/helper.h"', "conversion/"),
    # A folder made later inside a layer belongs to it.
    ("conversion/png/c.cpp", '"../../platform/gui/form.h"', "conversion/"),
    ("conversion/png/c.cpp", '"../colour_table.h"', None),
    ("conversion/c.cpp", '"platform/raw_file.h"', None),
    ("cli/d.cpp", '"../app/Unit1.h"', "cli/"),
    ("cli/d.cpp", "<platform/gui/form.h>", "cli/"),
    ("cli/d.cpp", '"conversion/colour_table.h"', None),
    ("cli/d.cpp", '"../platform/raw_file.h"', None),
    ("app/e.cpp", '"../cli/command_line.h"', "app/"),
    ("app/e.rc", '"cli/command_line.h"', "app/"),
    ("app/e.cpp", '"platform/gui/form.h"', None),
    ("app/e.cpp", '"../conversion/colour_table.h"', None),
    # Tests, benchmarks and fuzz targets are outside the rules.
    ("tests/t.cpp", '"../cli/command_line.h"', None),
    ("bench/b.cpp", '"app/Unit1.h"', None),
    ("fuzz/f.cpp", '"platform/gui/form.h"', None),
    # Headers of the system or of libraries are not the layers' business,
    # nor is a path that leaves the tree.
    ("platform/a.cpp", "<windows.h>", None),
    ("platform/a.cpp", '"../../conversion/colour_table.h"', None),
]

# The conversion's rooms, each a layer of its own, and the files at its top.
ROOM_HEADERS = [
    "conversion/output_file.h",
    "conversion/convert_command.h",
    "conversion/core/pixel_rows.h",
    "conversion/core/pixel_conversion.h",
    "conversion/core/colour_table.h",
    "conversion/core/colour_lookup.h",
    "conversion/core/frame_file.h",
    "conversion/readers/png_reader.h",
    "conversion/reduce/colour_reduction.h",
    "conversion/sprite/sprite_reader.h",
]

# As CASES, with the file the include names, since the rooms hold names the
# top of conversion/ holds too.
ROOM_CASES = [
    # Readers hand out rows: the loop, the colour table and what writes the
    # frame are not theirs, nor another room, nor the top.
    ("conversion/readers/r.cpp", '"conversion/core/pixel_conversion.h"', "conversion/readers/",
     "conversion/core/pixel_conversion.h"),
    ("conversion/readers/r.cpp", '"../core/colour_table.h"', "conversion/readers/", "conversion/core/colour_table.h"),
    ("conversion/readers/r.cpp", "<conversion/core/colour_lookup.h>", "conversion/readers/",
     "conversion/core/colour_lookup.h"),
    ("conversion/readers/r.h", '"../core/frame_file.h"', "conversion/readers/", "conversion/core/frame_file.h"),
    ("conversion/readers/r.cpp", '"../sprite/sprite_reader.h"', "conversion/readers/",
     "conversion/sprite/sprite_reader.h"),
    ("conversion/readers/r.cpp", '"conversion/output_file.h"', "conversion/readers/", "conversion/output_file.h"),
    ("conversion/readers/gif/g.cpp", '"../../core/colour_table.h"', "conversion/readers/",
     "conversion/core/colour_table.h"),
    ("conversion/readers/r.cpp", '"../core/pixel_rows.h"', None, None),
    ("conversion/readers/r.cpp", '"png_reader.h"', None, None),
    ("conversion/readers/r.cpp", '"platform/raw_file.h"', None, None),
    # The sprite room reads sprite files and writes through the output
    # funnel; it never reads pictures.
    ("conversion/sprite/s.cpp", '"../readers/png_reader.h"', "conversion/sprite/", "conversion/readers/png_reader.h"),
    ("conversion/sprite/s.cpp", '"conversion/convert_command.h"', "conversion/sprite/",
     "conversion/convert_command.h"),
    ("conversion/sprite/s.cpp", '"../output_file.h"', None, None),
    ("conversion/sprite/s.cpp", '"conversion/core/pixel_conversion.h"', None, None),
    # The core is below every room.
    ("conversion/core/k.cpp", '"../readers/png_reader.h"', "conversion/core/", "conversion/readers/png_reader.h"),
    ("conversion/core/k.cpp", '"conversion/output_file.h"', "conversion/core/", "conversion/output_file.h"),
    ("conversion/core/k.h", '"colour_table.h"', None, None),
    ("conversion/reduce/q.cpp", '"conversion/readers/png_reader.h"', "conversion/reduce/",
     "conversion/readers/png_reader.h"),
    ("conversion/reduce/q.cpp", '"../sprite/sprite_reader.h"', "conversion/reduce/",
     "conversion/sprite/sprite_reader.h"),
    ("conversion/reduce/q.cpp", '"../core/pixel_conversion.h"', None, None),
    # The top of conversion/ puts the rooms together.
    ("conversion/t.cpp", '"readers/png_reader.h"', None, None),
    ("conversion/t.cpp", '"conversion/reduce/colour_reduction.h"', None, None),
    ("conversion/t.cpp", '"sprite/sprite_reader.h"', None, None),
    # The programs reach the top-level headers only; the converter's sprite
    # commands reach the sprite room too.
    ("cli/d.cpp", '"conversion/core/colour_table.h"', "cli/", "conversion/core/colour_table.h"),
    ("cli/d.cpp", '"../conversion/readers/png_reader.h"', "cli/", "conversion/readers/png_reader.h"),
    ("cli/d.cpp", '"conversion/reduce/colour_reduction.h"', "cli/", "conversion/reduce/colour_reduction.h"),
    ("cli/d.cpp", '"conversion/sprite/sprite_reader.h"', None, None),
    ("cli/d.cpp", '"conversion/output_file.h"', None, None),
    ("app/e.cpp", '"conversion/core/pixel_rows.h"', "app/", "conversion/core/pixel_rows.h"),
    ("app/e.cpp", '"../conversion/sprite/sprite_reader.h"', "app/", "conversion/sprite/sprite_reader.h"),
    ("app/e.cpp", '"conversion/convert_command.h"', None, None),
    ("platform/a.cpp", '"../conversion/core/pixel_rows.h"', "platform/", "conversion/core/pixel_rows.h"),
]


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def rule_of(layer):
    return next(told for folder, _, told in check_layers.RULES if folder == layer)


class LayerCheck(unittest.TestCase):
    def test_each_rule_fails_on_an_include_that_breaks_it_and_only_then(self):
        for including, spelled, broken_layer in CASES:
            with self.subTest(including=including, include=spelled), tempfile.TemporaryDirectory() as parent:
                # The tree one folder down, so "../../" can leave it.
                root = os.path.join(parent, "tree")
                files = {header: "#pragma once\n" for header in HEADERS}
                # The include on line 3, spaced as some write it.
                files[including] = f"// a file\n\n#  include {spelled}\nint x;\n"
                make_tree(root, files)
                files_read, broken = check_layers.check(root)
                self.assertGreater(files_read, 0)
                if broken_layer is None:
                    self.assertEqual(broken, [])
                else:
                    self.assertEqual(len(broken), 1)
                    path, line, included, told = broken[0]
                    self.assertEqual((path, line), (including, 3))
                    self.assertEqual(told, rule_of(broken_layer))
                    named = os.path.basename(spelled.strip('"<>'))
                    self.assertEqual(included, next(h for h in HEADERS if os.path.basename(h) == named))

    def test_each_room_rule_fails_on_an_include_that_breaks_it_and_only_then(self):
        for including, spelled, broken_layer, broken_header in ROOM_CASES:
            with self.subTest(including=including, include=spelled), tempfile.TemporaryDirectory() as root:
                files = {header: "#pragma once\n" for header in HEADERS + ROOM_HEADERS}
                files[including] = f"#include <cstdint>\n#include {spelled}\n"
                make_tree(root, files)
                _, broken = check_layers.check(root)
                if broken_layer is None:
                    self.assertEqual(broken, [])
                else:
                    self.assertEqual(broken, [(including, 2, broken_header, rule_of(broken_layer))])

    def test_the_program_names_file_line_and_rule_and_fails(self):
        with tempfile.TemporaryDirectory() as root:
            files = {header: "#pragma once\n" for header in HEADERS}
            files["platform/raw_file.h"] = '#pragma once\n#include <cstdint>\n#include "../conversion/colour_table.h"\n'
            files["conversion/frame.cpp"] = '#include "platform/raw_file.h"\n#include "platform/gui/form.h"\n'
            make_tree(root, files)
            run = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
            self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
            self.assertIn(
                "conversion/frame.cpp:2: includes platform/gui/form.h: " + rule_of("conversion/"), run.stdout)
            self.assertIn(
                "platform/raw_file.h:3: includes conversion/colour_table.h: " + rule_of("platform/"), run.stdout)

            make_tree(root, {"platform/raw_file.h": "#pragma once\n"})
            with open(os.path.join(root, "conversion/frame.cpp"), "w", encoding="utf-8") as out:
                out.write('#include "../platform/raw_file.h"\n')
            run = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

    def test_a_root_without_layered_files_is_an_error_not_a_pass(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {"tests/t.cpp": '#include "cli/x.h"\n'})
            run = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
            self.assertEqual(run.returncode, 2)


if __name__ == "__main__":
    unittest.main()
