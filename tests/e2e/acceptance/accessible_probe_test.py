#!/usr/bin/env python3
"""The screen-reader walk's name checks, on names as the program's controls and tables carry them:
a name that is only a state or a value is a fault, a name that says what a control is is not, and
a table's header count is the run of column headers its cells start with."""
import os
import sys
import types
import unittest

PROBE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "accessible_probe.py")

# The checks need no accessibility bus: AT-SPI's module is stood in for.
sys.modules.setdefault("pyatspi", types.ModuleType("pyatspi"))
sys.path.insert(0, os.path.dirname(os.path.abspath(PROBE)))
import accessible_probe as probe  # noqa: E402


class Node:
    """A table as AT-SPI hands it out: its cells by role, and its column count."""

    def __init__(self, roles, columns):
        self.roles, self.columns = roles, columns
        self.childCount = len(roles)

    def getChildAtIndex(self, i):
        return types.SimpleNamespace(getRoleName=lambda: self.roles[i])

    def queryTable(self):
        return types.SimpleNamespace(nColumns=self.columns)


class Tree:
    """An object of a window as AT-SPI hands it out while the program changes the window: one
    that `went` answers nothing more, and a child index in `lost` has gone since its parent
    counted it."""

    def __init__(self, name, children=(), went=False, lost=()):
        self.name, self.children, self.went, self.lost = name, list(children), went, set(lost)

    def getRoleName(self):
        if self.went:
            raise RuntimeError("object %s does not exist" % self.name)
        return "panel"

    @property
    def childCount(self):
        if self.went:
            raise RuntimeError("object %s does not exist" % self.name)
        return len(self.children)

    def getChildAtIndex(self, i):
        if i in self.lost:
            raise RuntimeError("object does not exist")
        return self.children[i]


class WalkTest(unittest.TestCase):
    def test_what_goes_while_the_walk_looks_is_left_out_and_noted(self):
        went = Tree("menu", [Tree("item")], went=True)
        window = Tree("window", [Tree("bar", [went, Tree("tab")], lost=[2]), Tree("canvas", [Tree("button")])])
        window.children[0].children.append(Tree("lost"))
        gone = []
        self.assertEqual([n.name for n in probe.walk(window, gone=gone)], ["window", "bar", "menu", "tab", "canvas", "button"])
        self.assertEqual([n.name for n in gone], ["menu", "bar"])

    def test_a_window_that_holds_still_leaves_nothing_gone(self):
        gone = []
        window = Tree("window", [Tree("bar", [Tree("tab")]), Tree("canvas")])
        self.assertEqual(len(list(probe.walk(window, gone=gone))), 4)
        self.assertEqual(gone, [])


class NamesTest(unittest.TestCase):
    def test_a_state_or_a_value_alone_is_no_name(self):
        for name in ["On", "Off", "Row 3: On", "Row 5: Off", "95", "-12.5", "mg/dL", "(mg/dL)", "(units)", "7:15am", "-1 hr",
                     "Dec 04, 2026 - Dec 17, 2026 (14 days)", "11/17/2026 - 12/16/2026", "2026-12-16", "16 December 2026"]:
            with self.subTest(name=name):
                self.assertTrue(probe.only_state_or_value(name))

    def test_a_name_that_says_what_a_control_is_passes(self):
        for name in ["Insulin logging", "Row 1: Reminder", "Weekly pattern", "Notes on the meter", "Reminder sound: On",
                     "Page 1 of 2", "Picture 1", "30 days", "Meal Event Averages: Breakfast", "Modal Day: Time of day",
                     "Snapshot: Historical Trends (last 90 days)", "Daily Statistics : 12/4/2026", "Row 2: Edit"]:
            with self.subTest(name=name):
                self.assertFalse(probe.only_state_or_value(name))

    def test_only_a_documents_tables_are_held_to_their_headers(self):
        page = types.SimpleNamespace(getRoleName=lambda: "document frame")
        panel = types.SimpleNamespace(getRoleName=lambda: "scroll pane")
        self.assertTrue(probe.in_document(types.SimpleNamespace(parent=page)))
        self.assertFalse(probe.in_document(types.SimpleNamespace(parent=panel)))
        self.assertFalse(probe.in_document(types.SimpleNamespace(parent=None)))

    def test_headers_are_the_column_headers_a_table_starts_with(self):
        header, cell = "column header", "table cell"
        self.assertEqual(probe.header_count(Node([header] * 3 + [cell] * 6, 3)), (3, 3))
        # A heading of several lines handed out line by line: more headers than columns.
        self.assertEqual(probe.header_count(Node([header] * 6 + [cell] * 3, 3)), (6, 3))
        self.assertEqual(probe.header_count(Node([cell] * 4, 2)), (0, 2))


if __name__ == "__main__":
    unittest.main()
