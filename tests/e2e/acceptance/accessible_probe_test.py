#!/usr/bin/env python3
"""The screen-reader walk's checks, on names and tables as the program's controls carry them: a
name that is only a state or a value is a fault, a name that says what a control is is not; two
controls of a window whose names differ only in case, blanks or line breaks are named twice; a
table's header count is the run of column headers its cells start with; a report table with
other rows or columns than its page, an empty heading over a column that holds cells or a missing
cell is a fault."""
import contextlib
import io
import os
import sys
import time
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


class Object:
    """An object of the accessible tree as AT-SPI hands it out: its role, name, parts and table."""

    def __init__(self, role, name="", children=(), grid=None):
        self.role, self.name, self.children, self.grid = role, name, list(children), grid
        self.parent = None
        for child in self.children:
            child.parent = self

    @property
    def childCount(self):
        return len(self.children)

    def getChildAtIndex(self, i):
        return self.children[i]

    def getRoleName(self):
        return self.role

    def getState(self):
        return types.SimpleNamespace(contains=lambda state: state == "showing", getStates=lambda: ["showing"])

    def queryComponent(self):
        return types.SimpleNamespace(getExtents=lambda coords: types.SimpleNamespace(x=0, y=0, width=10, height=10))

    def queryTable(self):
        return self.grid


class Grid:
    """A report table as the program hands it out: a row of column headers, then the rows of cells
    (a row shorter than the headers lacks cells)."""

    def __init__(self, headings, rows):
        self.headers = [Object("column header", h) for h in headings]
        self.cells = [[Object("table cell", text) for text in row] for row in rows]
        self.nRows, self.nColumns = 1 + len(rows), len(headings)

    def getColumnHeader(self, column):
        return self.headers[column]

    def getAccessibleAt(self, row, column):
        if row == 0:
            return self.headers[column]
        cells = self.cells[row - 1]
        return cells[column] if column < len(cells) else None

    def table(self, name):
        return Object("table", name, self.headers + [cell for row in self.cells for cell in row], self)


def desktop(*windows):
    """A desktop of one program showing `windows`."""
    return types.SimpleNamespace(getDesktop=lambda n: [Object("application", "vantrel-obrixa", windows)])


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


class ListedTest(unittest.TestCase):
    def test_a_listed_cell_is_found_inside_a_table_once_the_list_holds_it(self):
        files = Object("table", "Files", [Object("table cell", "notes.txt")])
        probe.pyatspi.Registry = desktop(Object("dialog", "My Picture", [Object("scroll pane", "Files", [files])]))
        self.assertIsNone(probe.listed_cell("walk-picture.jpg"))
        files.children.append(Object("table cell", "walk-picture.jpg"))
        self.assertEqual(probe.listed_cell("walk-picture.jpg").name, "walk-picture.jpg")
        # GTK's way: the row's name cell holds the icon's cell and the text's.
        files.children[-1] = Object("table cell", "", [Object("table cell", ""), Object("table cell", "walk-picture.jpg")])
        self.assertEqual(probe.listed_cell("walk-picture.jpg").name, "walk-picture.jpg")
        # A cell outside a table is no listed file.
        probe.pyatspi.Registry = desktop(Object("dialog", "My Picture", [Object("label", "walk-picture.jpg")]))
        self.assertIsNone(probe.listed_cell("walk-picture.jpg"))


class NamesTest(unittest.TestCase):
    def setUp(self):
        probe.pyatspi.STATE_SHOWING = "showing"
        probe.pyatspi.DESKTOP_COORDS = 0
        probe.pyatspi.stateToString = str

    def names(self, *windows):
        """The walk's names:: look at `windows`: whether it passed, and what it printed."""
        probe.pyatspi.Registry = desktop(*windows)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            passed = probe.names(time.monotonic() + 1)
        return passed, out.getvalue()

    def test_names_that_differ_only_in_case_blanks_or_line_breaks_are_named_twice(self):
        for first, second in [("Time Frame", "Time frame"), ("Weekly Pattern", "Weekly pattern"),
                              ("Page 22\nof 24", "Page 22 of 24"), ("Dose  increment", "Dose increment ")]:
            with self.subTest(first=first, second=second):
                passed, out = self.names(Object("frame", "Vantrel Obrixa", [Object("list item", first), Object("combo box", second)]))
                self.assertFalse(passed, out)
                self.assertIn('twice "%s" in window "Vantrel Obrixa"' % second, out)
        # Other names, or the same name in two windows, pass.
        passed, out = self.names(Object("frame", "Vantrel Obrixa", [Object("list item", "Time Frame"), Object("combo box", "Time frame of the reports")]),
                                 Object("frame", "Report Set-up", [Object("list item", "Time Frame")]))
        self.assertTrue(passed, out)

    def test_objects_that_go_while_the_walk_looks_fail_it_with_their_window(self):
        class Went(Object):
            @property
            def childCount(self):
                raise RuntimeError("object /org/a11y/atspi/accessible/33 does not exist")

        passed, out = self.names(Object("frame", "Vantrel Obrixa", [Object("menu bar", "", [Went("menu", "File")]),
                                                                   Object("push button", "Sync")]))
        self.assertFalse(passed, out)
        self.assertIn('went: 1 objects went from window "Vantrel Obrixa" while the walk looked at them: menu "File"', out)
        self.assertIn('control push button "Sync" in window "Vantrel Obrixa"', out)

    def test_a_window_is_read_once_a_whole_pass_sees_nothing_go(self):
        class Settling(Object):
            """An object that goes under the walk's first `passes` passes (None: under every one)."""

            def __init__(self, role, name, passes):
                super().__init__(role, name)
                self.passes, self.asked = passes, 0

            @property
            def childCount(self):
                self.asked += 1
                if self.passes is None or self.asked <= self.passes:
                    raise RuntimeError("object /org/a11y/atspi/accessible/41 does not exist")
                return 0

        for passes in [1, 3]:
            with self.subTest(passes=passes):
                passed, out = self.names(Object("file chooser", "My Picture", [Settling("panel", "Path bar", passes),
                                                                              Object("push button", "Open")]))
                self.assertTrue(passed, out)
                self.assertEqual(out.count('control push button "Open" in window "My Picture"'), 1, out)
                self.assertIn('settled window "My Picture": panel "Path bar"', out)
        # A window that changes on every pass, up to the deadline, is still a fault.
        rebuilt = Settling("menu", "File", None)
        passed, out = self.names(Object("frame", "Vantrel Obrixa", [Object("menu bar", "", [rebuilt])]))
        self.assertFalse(passed, out)
        self.assertIn('went: 1 objects went from window "Vantrel Obrixa" while the walk looked at them: menu "File"', out)
        self.assertGreater(rebuilt.asked, 1)

    def test_a_report_table_needs_a_heading_over_each_column_that_holds_cells_and_every_cell(self):
        def page(grid):
            return Object("frame", "Vantrel Obrixa", [Object("document frame", "Logbook", [grid.table("Logbook: Friday, December 04, 2026")])])

        passed, out = self.names(page(Grid(["Friday, December 04, 2026", "12a", "Totals", "Totals"],
                                           [["Glucose (mg/dL)", "95", "Average (1)", "95"], ["Notes", "", "", "0"]])))
        self.assertTrue(passed, out)
        # The totals' columns without their heading; a column without cells needs none.
        passed, out = self.names(page(Grid(["Friday, December 04, 2026", "12a", "", ""],
                                           [["Glucose (mg/dL)", "", "Average (1)", "95"]])))
        self.assertFalse(passed, out)
        self.assertIn('empty header over column 2 of table "Logbook: Friday, December 04, 2026", which holds "Average (1)"', out)
        self.assertIn("empty header over column 3", out)
        self.assertNotIn("empty header over column 1", out)
        # A row that lacks its last cell.
        passed, out = self.names(page(Grid(["Day", "Before meal"], [["Fri Dec 4", "119"], ["Sat Dec 5"]])))
        self.assertFalse(passed, out)
        self.assertIn('no cell in table "Logbook: Friday, December 04, 2026" at row 2, column 1', out)

    def test_a_table_with_other_rows_or_columns_than_its_page_fails(self):
        days = [["Fri Dec %d" % d, "119", "", "6.0", "", ""] for d in range(4, 14)]
        lunch = Grid(["Day", "Before meal mg/dL", "Before meal g", "Bolus", "Correction", "After meal (mg/dL)"], days + [["Averages", "126", "", "", "", ""]])
        self.assertEqual(probe.shape_faults(lunch.table("Meal Event Averages: Lunch"), "Meal Event Averages: Lunch", 12, 6), [])
        # The page draws a day row more (an empty day dropped), or a column fewer.
        self.assertEqual(probe.shape_faults(lunch.table("Meal Event Averages: Lunch"), "Meal Event Averages: Lunch", 13, 6),
                         ['shape table "Meal Event Averages: Lunch": 12 x 6 where the page draws 13 x 6'])
        self.assertEqual(len(probe.shape_faults(lunch.table("Meal Event Averages: Lunch"), "Meal Event Averages: Lunch", 12, 5)), 1)
        # Rows the data decide are left to the data; the columns still count.
        self.assertEqual(probe.shape_faults(lunch.table("Meal Event Averages: Lunch"), "Meal Event Averages: Lunch", None, 6), [])
        self.assertEqual(probe.shape_faults(lunch.table("Meal Event Averages: Lunch"), "Meal Event Averages: Lunch", None, 7),
                         ['shape table "Meal Event Averages: Lunch": 12 x 6 where the page draws 12 x 7'])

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


class Stated(Object):
    """An object with its states: "showing" and any of "focusable", "focused"."""

    def __init__(self, role, name="", states=("showing",), children=()):
        super().__init__(role, name, children)
        self.states = set(states)

    def getState(self):
        return types.SimpleNamespace(contains=lambda state: state in self.states, getStates=lambda: sorted(self.states))


class PopupTest(unittest.TestCase):
    def setUp(self):
        probe.pyatspi.STATE_SHOWING, probe.pyatspi.STATE_FOCUSABLE, probe.pyatspi.STATE_FOCUSED = "showing", "focusable", "focused"
        probe.pyatspi.DESKTOP_COORDS = 0
        probe.pyatspi.stateToString = str

    @staticmethod
    def drop_down(list_name, calendar_name="End date"):
        """A popup as the program opens one: its window and canvas, the list that has the keyboard
        with its items, and a calendar that can take it."""
        items = [Stated("list item", text, ("showing", "focusable")) for text in ("Last 14 days", "Last 30 days")]
        return Stated("window", "Time frame of the reports", children=[
            Stated("panel", "Time frame of the reports", ("showing", "focusable", "focused"), [
                Stated("list", list_name, ("showing", "focusable", "focused"), items),
                Stated("calendar", calendar_name, ("showing", "focusable")),
                Stated("label", "", ("showing",)),
                Stated("list", "", ("focusable",))])])

    def test_an_object_of_a_popup_that_can_take_the_keyboard_needs_a_name(self):
        self.assertEqual(probe.popup_faults(self.drop_down("Time frame of the reports"), "Time frame of the reports"), [])
        # The list that has the keyboard, or the calendar that can take it, unnamed; an unnamed
        # label (no keyboard) and an unnamed list not on show are no fault.
        for list_name, calendar_name, role in [("", "End date", "list"), ("Time frame of the reports", "", "calendar")]:
            with self.subTest(role=role):
                faults = probe.popup_faults(self.drop_down(list_name, calendar_name), "Choose end date")
                self.assertEqual(len(faults), 1, faults)
                self.assertTrue(faults[0].startswith('unnamed focusable %s in popup of "Choose end date": ' % role), faults)

    def test_the_popups_focus_is_the_control_not_the_window_or_canvas_around_it(self):
        focused = probe.focus_in(self.drop_down(""))
        self.assertEqual([node.getRoleName() for node in focused], ["list"])


class Announcing:
    """AT-SPI's registry as announcements:: listens to it: the programs on the bus, and the focus
    events it delivers once started, to the listeners registered then."""

    def __init__(self, events, programs):
        self.events, self.programs, self.listeners = events, programs, []
        self.asked_before_start = None

    def registerEventListener(self, callback, kind):
        self.listeners.append((callback, kind))

    def deregisterEventListener(self, callback, kind):
        self.listeners.remove((callback, kind))

    def getDesktop(self, n):
        return self.programs

    def stop(self):
        pass

    def start(self):
        self.asked_before_start = [program.asked for program in self.programs]
        for event in self.events:
            for callback, kind in list(self.listeners):
                if kind == "object:state-changed:focused":
                    callback(event)


class Program(Object):
    """A program on the bus: counts the calls it answers."""

    def __init__(self):
        super().__init__("application", "vantrel-obrixa")
        self.asked = 0

    @property
    def childCount(self):
        self.asked += 1
        return 0


class AnnouncementsTest(unittest.TestCase):
    def setUp(self):
        probe.pyatspi.DESKTOP_COORDS = 0
        probe.pyatspi.STATE_FOCUSED, probe.pyatspi.STATE_FOCUSABLE = "focused", "focusable"
        probe.pyatspi.stateToString = str
        # The loop's time-out: the stood-in registry ends by itself.
        glib = types.SimpleNamespace(timeout_add=lambda ms, stop: 0)
        sys.modules["gi"] = types.ModuleType("gi")
        sys.modules["gi.repository"] = types.SimpleNamespace(GLib=glib)

    def test_each_control_the_keyboard_lands_on_is_announced_once(self):
        class Went(Stated):
            def getRoleName(self):
                raise RuntimeError("object /org/a11y/atspi/accessible/52 does not exist")

        def focus(node, on=1):
            return types.SimpleNamespace(source=node, detail1=on)

        item = Stated("list item", "Create Reports", ("showing", "focusable", "focused"))
        events = [focus(Stated("panel", "Vantrel Obrixa", ("showing", "focused"))),
                  focus(Stated("push button", "Next", ("showing",)), on=0),
                  focus(Went("push button", "Next")),
                  focus(Stated("text", "First name", ("showing", "focused"))),
                  # The list is told first, while its item's state has not reached the cache.
                  focus(Stated("list", "Report preferences", ("showing", "focused"),
                               [Stated("list item", "Snapshot", ("showing", "focusable")), item])),
                  focus(item)]
        program = Program()
        probe.pyatspi.Registry = Announcing(events, [program])
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            probe.announcements(1)
        self.assertEqual(probe.pyatspi.Registry.asked_before_start, [1], "listening before the program knew of the listener")
        self.assertEqual(probe.pyatspi.Registry.listeners, [])
        self.assertEqual(out.getvalue(), 'listening\nannounced text "First name" 0 0 10 10 focused,showing\n'
                                         'announced list item "Create Reports" 0 0 10 10 focusable,focused,showing\n')


class PartsTest(unittest.TestCase):
    def setUp(self):
        probe.pyatspi.DESKTOP_COORDS = 0
        probe.pyatspi.stateToString = str

    def test_a_calendars_parts_are_read_out_one_a_line_with_their_states(self):
        calendar = Stated("calendar", "End date", ("showing", "focused"), [
            Stated("table cell", "1. Dezember 2026", ("showing", "selected")),
            Stated("table cell", "2. Dezember 2026"),
            Stated("label", "Dezember 2026"),
            Stated("column header", "Montag")])
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            probe.parts(calendar)
        self.assertEqual(out.getvalue().splitlines(), [
            'part table cell "1. Dezember 2026" 0 0 10 10 selected,showing',
            'part table cell "2. Dezember 2026" 0 0 10 10 showing',
            'part label "Dezember 2026" 0 0 10 10 showing',
            'part column header "Montag" 0 0 10 10 showing'])


class ScopeTest(unittest.TestCase):
    def tearDown(self):
        probe.look_in(None)

    def test_after_in_a_button_is_found_in_the_window_of_that_title_only(self):
        def window(title):
            return Object("frame", title, [Object("panel", title, [Object("push button", "Choose start date")])])

        main, popup = window("Vantrel Obrixa"), window("Daily Statistics")
        probe.pyatspi.Registry = desktop(main, popup)
        self.assertIs(probe.find("push button", "Choose start date").parent.parent, main)
        probe.look_in("Daily Statistics")
        self.assertIs(probe.find("push button", "Choose start date").parent.parent, popup)
        probe.look_in("About")
        self.assertIsNone(probe.find("push button", "Choose start date"))


if __name__ == "__main__":
    unittest.main()
