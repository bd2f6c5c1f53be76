#!/usr/bin/env python3
"""The layer check on small trees that show each fault, and on a copy of this tree with one planted
include that climbs from the widgets to the shell."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(HERE, "../../scripts/check_layers.py")
SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(SCRIPT)))

FLOORS = "low\nmid/a mid/b\ntop\n"


def write(root, path, text=""):
    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
        f.write(text)


def check(root, layers):
    run = subprocess.run([sys.executable, SCRIPT, "--root", root, "--layers", layers],
                         capture_output=True, text=True, timeout=300)
    return run.returncode, run.stdout + run.stderr


class SmallTrees(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        self.layers = os.path.join(self.root, "layers.txt")
        write(self.root, "layers.txt", FLOORS)
        write(self.root, "low/Clock.h", "#pragma once\n#include <vector>\n")
        write(self.root, "low/Clock.cpp", '#include "Clock.h"\n')
        write(self.root, "mid/a/Screen.h", '#include "Clock.h"\n')
        write(self.root, "mid/b/List.h", '#include "Screen.h"\n')
        write(self.root, "top/Shell.cpp", '#include "List.h"\n#include "Screen.h"\n')

    def tearDown(self):
        self.folder.cleanup()

    def test_a_tree_built_downwards_passes(self):
        code, out = check(self.root, self.layers)
        self.assertEqual(code, 0, out)

    def test_faults_are_found_and_named(self):
        cases = [
            ("an include that climbs", "low/Clock.cpp", '#include "Clock.h"\n#include "mid/a/Screen.h"\n',
             "low/Clock.cpp:2: includes mid/a/Screen.h, which climbs from floor 1 (low) to floor 2 (mid/a)"),
            ("a circle on one floor", "mid/a/Screen.h", '#include "Clock.h"\n#include "List.h"\n',
             "2 components include each other in a circle"),
            ("a circle through a source", "mid/a/Screen.cpp", '#include "Screen.h"\n#include "List.h"\n',
             "mid/a/Screen.cpp:2 -> mid/b/List"),
            ("a folder on no floor", "mid/c/Extra.h", "", "mid/c/Extra.h: on no floor"),
        ]
        for what, path, text, expected in cases:
            with self.subTest(what):
                original = os.path.join(self.root, path)
                kept = open(original, encoding="utf-8").read() if os.path.exists(original) else None
                write(self.root, path, text)
                code, out = check(self.root, self.layers)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                if kept is None:
                    os.remove(original)
                else:
                    write(self.root, path, kept)
        self.assertEqual(check(self.root, self.layers)[0], 0)

    def test_a_knot_counts_as_one_component_that_nothing_may_join(self):
        write(self.root, "mid/a/Screen.cpp", '#include "Screen.h"\n#include "List.h"\n')
        write(self.root, "layers.txt", FLOORS + "knot: mid/a/Screen mid/b/List\n")
        self.assertEqual(check(self.root, self.layers)[0], 0)
        write(self.root, "mid/a/Pane.h", '#include "Screen.h"\n')
        write(self.root, "mid/b/List.cpp", '#include "List.h"\n#include "Pane.h"\n')
        code, out = check(self.root, self.layers)
        self.assertEqual(code, 1, out)
        self.assertIn("2 components include each other in a circle", out)
        write(self.root, "layers.txt", FLOORS + "knot: mid/a/Screen mid/b/Gone\n")
        code, out = check(self.root, self.layers)
        self.assertIn("knot member mid/b/Gone is no component of the tree", out)

    def test_two_headers_of_one_name_are_refused(self):
        write(self.root, "top/Clock.h", "")
        code, out = check(self.root, self.layers)
        self.assertEqual(code, 1, out)
        self.assertIn("header name also used by", out)


class ThisTree(unittest.TestCase):
    def test_this_tree_keeps_its_walls(self):
        code, out = check(SOURCE_ROOT, os.path.join(SOURCE_ROOT, "scripts", "layers.txt"))
        self.assertEqual(code, 0, out)

    def test_a_widget_including_the_shell_is_caught(self):
        with tempfile.TemporaryDirectory() as copy:
            for top in ("platform", "MAL", "application", "guidefetch", "tools", "scripts"):
                shutil.copytree(os.path.join(SOURCE_ROOT, top), os.path.join(copy, top),
                                ignore=shutil.ignore_patterns("build*", "*.png", "*.pdf"))
            widgets = os.path.join(copy, "application", "UI", "Widgets")
            planted = os.path.join(widgets, sorted(f for f in os.listdir(widgets) if f.endswith(".cpp"))[0])
            with open(planted, "a", encoding="utf-8") as f:
                f.write('#include "ApplicationWindow.h"\n')
            code, out = check(copy, os.path.join(copy, "scripts", "layers.txt"))
            self.assertEqual(code, 1, out)
            self.assertIn("includes application/UI/Shell/ApplicationWindow.h, which climbs", out)


if __name__ == "__main__":
    unittest.main()
