#!/usr/bin/python3
"""Looks at a running program through AT-SPI, as a screen reader does.

usage: accessible_probe.py <seconds> <step>...
  find:<role>:<name>    waits until the program shows an object of that role ("*": any) and name
  press:<role>:<name>   the same, then invokes its first action
  about:<role>:<name>   the same, then prints what a screen reader adds when asked for more:
                        "described "<description>""
  read:<role>:<name>    the same, then waits until it has parts and reads them out: one line per
                        line of text ("line "<text>""), each table as "table <rows> x <columns>
                        "<name>"", its column headers ("header <column> "<text>"") and its rows
                        ("row <row> "<cell>" | "<cell>"...")
  table:<rows>x<columns>:<name>
                        waits for the tables whose names match <name> (a shell pattern: "Logbook:
                        *" is every day's), reads each out as read: does, and checks that it has
                        the rows and columns of the page that draws it (rows as AT-SPI counts
                        them, the headings' row included; "*" when the data decide them) and holds
                        the table checks of names:: ("shape table "<name>": ..." or their faults
                        otherwise)
  popup:<role>:<name>   finds the control as find: does, presses it and waits until the keyboard
                        lands on an object that did not have it (the popup's list, calendar or
                        field): "popup <role> "<name>" ..." for it, and every object on show in
                        its window that can take the keyboard has a name ("unnamed focusable
                        <role> in popup of "<name>": ..." otherwise; "no focus in popup of ..."
                        when the keyboard stays where it was). The popup stays open. A control
                        that is off opens nothing: "disabled "<name>"".
  in::<title>           the steps after it look only in the windows titled <title> (a popup whose
                        controls are called as others of the main window are)
  parts:<role>:<name>   the same as find:, then reads out the parts a screen reader walks inside it
                        (a calendar's days, its title and the weekdays over its columns), each as a
                        line "part <role> "<name>" x y width height <states>"
  menus::               the menu bar and its menus and items, each as a line "menu <role> "<name>"
                        in "<its menu>" <object path> <states>": the path tells whether an object
                        is the one a screen reader already held
  listed::<text>        waits until a table (a file panel's list of files) holds a cell named
                        <text>: a panel that fills its list after it opens has filled it
  focused::             the objects that have the keyboard now (controls, lists, progress bars): one
                        line "focused <role> "<name>"" each
  names::               every control on show (buttons, fields, radio buttons and their groups,
                        lists and their items, tabs, links, pictures, scrolled areas, documents and
                        tables) has a name no other control of its window has, a name that says
                        what it is rather than only a state or a value ("On", "Row 3: Off", a
                        figure, a unit, a date range), every table of a document has one column
                        header per column, a heading over every column that holds a cell and a
                        cell in every row and column, and every window on show has a title: one
                        line "control <role> "<name>" in window "<title>"" each, then "unnamed
                        <role> in window ...", "twice "<name>" in window ..." (also for names that
                        differ only in case, blanks or line breaks), "value <role> "<name>" in
                        window ...", "headers <role> "<name>": <n> for <m> columns in window ...",
                        "empty header ...", "no cell ...", "untitled window: <its controls>" or
                        "went: <n> objects went from window ..." for faults. A window is read
                        again until a whole pass sees none of its objects go (a window that
                        settles after it shows); one that still changes at the deadline has
                        "went"
  announcements::       listens for the keyboard's moves as a screen reader does (the focused
                        state's change events), says "listening" once the program sends them,
                        then one line for each control the keyboard lands on, as it lands, until
                        the step's time is up: "announced <role> "<name>" x y width height
                        <states>" (a list or calendar whose items or days take the keyboard is
                        told by the part that has it)
Each step waits up to <seconds>. One line per object found:
  <step> <role> "<name>" x y width height <states>
Exit status 0 when every step found its object (and names:: found no fault), 1 otherwise (the
tree seen is printed).
"""
import fnmatch
import re
import select
import sys
import time

import pyatspi


def walk(node, depth=0, gone=None):
    """`node` and what lies below it. What goes while we look is left out and noted in `gone`
    (when given): the object, or the parent of a child that went."""
    if node is None or depth > 40:
        return
    yield node
    try:
        # A table's cells are no controls and a report's table holds hundreds: read: reads them.
        if node.getRoleName() == "table":
            return
        count = node.childCount
    except Exception:  # it went while we looked
        count = None
    if count is None and gone is not None:
        gone.append(node)
    for i in range(count or 0):
        try:
            child = node.getChildAtIndex(i)
        except Exception:  # a child that went while we looked
            if gone is not None:
                gone.append(node)
            continue
        yield from walk(child, depth + 1, gone)


# The title of the windows the steps look in (the in:: step); None: every window.
scope = None


def searched():
    """What find() looks in: every program on the bus, or its windows titled as in:: said."""
    if scope is None:
        yield from (app for app in pyatspi.Registry.getDesktop(0) if app is not None)
        return
    for window in windows():
        try:
            if window.name == scope:
                yield window
        except Exception:  # it went while we looked
            continue


def look_in(title):
    """The steps after in:: look only in the windows titled `title`."""
    global scope
    scope = title


def find(role, name):
    for root in searched():
        for node in walk(root):
            try:
                if (role == "*" or node.getRoleName() == role) and node.name == name:
                    return node
            except Exception:
                continue
    return None


def find_all(role, pattern):
    """Every object of that role whose name matches the shell pattern."""
    found = []
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for node in walk(app):
            try:
                if node.getRoleName() == role and fnmatch.fnmatchcase(node.name, pattern):
                    found.append(node)
            except Exception:
                continue
    return found


def asked_until(deadline, look):
    """What look() finds (None for nothing), asked again until it finds something or the deadline
    passes: AT-SPI has no "appeared" event for a name."""
    found = look()
    while found is None and time.monotonic() < deadline:
        # select, not time.sleep: it also pauses on a computer whose clock libfaketime moves.
        select.select([], [], [], 0.2)
        found = look()
    return found


def listed_cell(text):
    """The cell named `text` of any table on show (the walk does not look into tables), or None.
    GTK's list of files hands out a row's name cell as a cell of its icon's and its text's cells."""
    for table in find_all("table", "*"):
        try:
            for i in range(table.childCount):
                cell = table.getChildAtIndex(i)
                parts = [cell] + [cell.getChildAtIndex(k) for k in range(cell.childCount)] if cell is not None else []
                for part in parts:
                    if part is not None and part.name == text:
                        return part
        except Exception:  # the table is being filled or went: asked again
            continue
    return None


def describe(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    states = sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
    return '%s "%s" %d %d %d %d %s' % (node.getRoleName(), node.name, extents.x, extents.y, extents.width,
                                      extents.height, ",".join(states))


def dump():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for node in walk(app):
            try:
                print('  %s "%s"' % (node.getRoleName(), node.name))
            except Exception:
                pass


CONTROL_ROLES = {"push button", "toggle button", "check box", "radio button", "text", "combo box", "page tab",
                 "list", "list item", "link", "slider", "image", "scroll pane", "grouping", "table", "document frame"}

# A name that is only a state or a value tells a screen reader's user nothing of what the control
# is: a switch's "On", a row's "Row 3: Off", a figure, a unit, a time, a date or a date range.
# (The walk runs the program in English.)
_NUMBER = r"[-+]?\d+(?:[.,]\d+)?"
_UNIT = r"(?:mg/dL|mmol/L|g|units?|U|%|hrs?|min)"
_MONTH = r"(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]*\.?"
_DATE = r"(?:\d{1,2}/\d{1,2}/\d{2,4}|\d{4}-\d{2}-\d{2}|%s \d{1,2},? \d{4}|\d{1,2} %s,? \d{4})" % (_MONTH, _MONTH)
_TIME = r"\d{1,2}(?::\d{2})? ?(?:am|pm|a|p)?"
# A period: a date, or two, and how many days it spans ("Dec 04, 2026 - Dec 17, 2026 (14 days)").
_PERIOD = r"%s(?: ?(?:-|–|to) ?%s)?(?: \(\d+ days?\))?" % (_DATE, _DATE)
_VALUE = re.compile(r"(?:On|Off|\(?(?:%s ?%s?|%s)\)?|%s|%s)" % (_NUMBER, _UNIT, _UNIT, _TIME, _PERIOD), re.IGNORECASE)
# A place in a list ("Row 3: ") says where a control is, not what it is.
_PLACE = re.compile(r"^(?:Row \d+: )+")


def only_state_or_value(name):
    """True when `name` says nothing but a state or a value, a list row's place aside."""
    return _VALUE.fullmatch(_PLACE.sub("", name.strip())) is not None


def same_name(name):
    """What a screen reader's user hears of a name: two names that differ only in case, blanks or
    line breaks sound alike."""
    return " ".join(name.split()).casefold()


def in_document(node):
    """True for a part of a document (a report page's table): the program's own tables, whose
    headers are its cells. GTK's own (a file panel's list of files) hand theirs out their way."""
    parent = node.parent
    return parent is not None and parent.getRoleName() == "document frame"


def header_count(table):
    """The column headers a table hands out (its first cells), and its column count."""
    headers = 0
    for i in range(table.childCount):
        if table.getChildAtIndex(i).getRoleName() != "column header":
            break
        headers += 1
    return headers, table.queryTable().nColumns


def table_faults(table, name):
    """The faults of a report page's table: a heading missing over a column that holds a cell, a
    row without a cell in a column; each a line naming the table."""
    faults = []
    grid = table.queryTable()
    rows, columns = grid.nRows, grid.nColumns
    for column in range(columns):
        header = grid.getColumnHeader(column)
        heading = header.name.strip() if header is not None else ""
        cells = []
        for row in range(rows):
            cell = grid.getAccessibleAt(row, column)
            if cell is None:
                faults.append('no cell in table "%s" at row %d, column %d' % (name, row, column))
            elif cell.getRoleName() != "column header" and cell.name.strip():
                cells.append(cell.name)
        if not heading and cells:
            faults.append('empty header over column %d of table "%s", which holds "%s"' % (column, name, cells[0]))
    return faults


def shape_faults(table, name, rows, columns):
    """The table's faults and, when its rows (unless None) or columns differ from the page's, a
    line saying so."""
    grid = table.queryTable()
    faults = []
    if grid.nColumns != columns or (rows is not None and grid.nRows != rows):
        rows = grid.nRows if rows is None else rows
        faults.append('shape table "%s": %d x %d where the page draws %d x %d' % (name, grid.nRows, grid.nColumns, rows, columns))
    return faults + table_faults(table, name)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def is_showing(node):
    try:
        return showing(node)
    except Exception:  # a window that went while we looked
        return False


def window_title(window):
    try:
        return window.name
    except Exception:
        return "?"


def gone_names(gone):
    """What went while the walk looked (an object that went, or the parent a child went from), as
    far as AT-SPI still tells: so a fault says which part of the window would not hold still."""
    said = []
    for node in gone:
        try:
            said.append('%s "%s"' % (node.getRoleName(), node.name))
        except Exception:
            said.append("(gone)%s" % from_parent(node))
    return ", ".join(said)


def from_parent(node):
    """' from <role> "<name>"' of the parent a gone object was under, as far as AT-SPI still tells."""
    try:
        parent = node.parent
        return ' from %s "%s"' % (parent.getRoleName(), parent.name)
    except Exception:
        return ""


class Look:
    """One whole pass over a window: the lines it prints, its faults and what went under it."""

    def __init__(self):
        self.lines, self.faults, self.gone, self.shown = [], [], [], []


def look_at(window, title):
    """One pass of names:: over `window`: every control on show, each checked for its name."""
    look = Look()
    faults = look.faults
    seen = {}
    tables = []
    for node in walk(window, gone=look.gone):
        try:
            role = node.getRoleName()
            if role not in CONTROL_ROLES or not showing(node):
                continue
            name = node.name
            where = describe(node)
            headers = header_count(node) if role == "table" and in_document(node) else None
        except Exception:
            continue
        look.lines.append('control %s "%s" in window "%s"' % (role, name, title))
        look.shown.append('%s "%s"' % (role, name))
        if headers is not None:
            tables.append((node, name))
        heard = same_name(name)
        if not heard:
            faults.append('unnamed %s in window "%s": %s' % (role, title, where))
        elif heard in seen:
            faults.append('twice "%s" in window "%s": %s and %s' % (name, title, seen[heard], where))
        else:
            seen[heard] = where
        if name.strip() and only_state_or_value(name):
            faults.append('value %s "%s" in window "%s": %s' % (role, name, title, where))
        if headers is not None and headers[0] != headers[1]:
            faults.append('headers %s "%s": %d for %d columns in window "%s"' % (role, name, headers[0], headers[1], title))
    for table, name in tables:
        try:
            faults.extend(table_faults(table, name))
        except Exception:  # a page turned while we read it
            continue
    return look


def settled_look(window, title, deadline):
    """The first pass over `window` that sees no object go: a window that settles by itself (GTK's
    file panel fills its path bar and places after it shows) is read once it has settled. A
    window that still changes at the deadline gives its last pass, with what went."""
    last = []
    went = []

    def look():
        last[:] = [look_at(window, title)]
        if last[0].gone:
            went.append(gone_names(last[0].gone))
            return None
        return last[0]

    settled = asked_until(deadline, look)
    if settled is not None and went:
        # No fault: which parts of the window came late, for whoever reads the walk's lines.
        print('settled window "%s": %s went before it held still' % (title, "; ".join(went)))
    return settled or last[0]


def names(deadline):
    """Checks that every control on show is named, and by a name no other control of its window
    has; a fault names the window and the controls."""
    faults = []
    for window in windows():
        title = window_title(window)
        look = settled_look(window, title, deadline)
        for line in look.lines:
            print(line)
        faults.extend(look.faults)
        # A walk reads a screen that holds still: objects that still go under it at the
        # deadline are a program that pulls its controls away from a screen reader.
        if look.gone:
            faults.append('went: %d objects went from window "%s" while the walk looked at them: %s'
                          % (len(look.gone), title, gone_names(look.gone)))
        # A screen reader announces a window by its title when it comes: a popup, alert or
        # panel without one comes unannounced.
        if not title.strip() and (look.shown or is_showing(window)):
            faults.append('untitled window: %s' % ", ".join(look.shown))
    for fault in faults:
        print(fault)
    return not faults


def focused():
    """Prints the objects of the program that have the keyboard."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for node in walk(app):
            try:
                if node.getState().contains(pyatspi.STATE_FOCUSED) and node.getRoleName() in CONTROL_ROLES | {"list", "progress bar"}:
                    print('focused %s "%s"' % (node.getRoleName(), node.name))
            except Exception:
                continue


# Objects that hold the keyboard only as the window or canvas around the control that has it.
_HOLDERS = {"frame", "window", "dialog", "panel", "filler", "application"}


def focus_in(window):
    """The objects of `window` that have the keyboard, the window and canvas around them aside."""
    found = []
    for node in walk(window):
        try:
            if node.getRoleName() not in _HOLDERS and node.getState().contains(pyatspi.STATE_FOCUSED):
                found.append(node)
        except Exception:  # it went while we looked
            continue
    return found


def popup_faults(window, opener):
    """The objects on show in the popup's `window` that can take the keyboard (or have it) and have
    no name: a screen reader that lands on one says only what kind of thing it is."""
    faults = []
    for node in walk(window):
        try:
            states = node.getState()
            if not states.contains(pyatspi.STATE_SHOWING) or node.name.strip():
                continue
            if states.contains(pyatspi.STATE_FOCUSABLE) or states.contains(pyatspi.STATE_FOCUSED):
                faults.append('unnamed focusable %s in popup of "%s": %s' % (node.getRoleName(), opener, describe(node)))
        except Exception:  # it went while we looked
            continue
    return faults


def windows():
    """Every window of the programs on the bus."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for i in range(app.childCount):
            try:
                window = app.getChildAtIndex(i)
            except Exception:
                continue
            if window is not None:
                yield window


def popup(opener, deadline):
    """Presses `opener` and checks what it opens: the object the keyboard lands on and the other
    objects of its window that can take it, each named."""
    opener_name = opener.name
    if not opener.getState().contains(pyatspi.STATE_ENABLED):
        print('disabled "%s": nothing to open' % opener_name)
        return True

    def place(node):  # what and where it is, its states aside
        return describe(node).rsplit(" ", 1)[0]

    before = {place(node) for window in windows() for node in focus_in(window)}

    def landed():
        for window in windows():
            for node in focus_in(window):
                try:
                    if place(node) not in before:
                        return window, node
                except Exception:
                    continue
        return None

    opener.queryAction().doAction(0)
    found = asked_until(deadline, landed)
    if found is None:
        print('no focus in popup of "%s"' % opener_name)
        return False
    window, focus = found
    print("popup %s" % describe(focus))
    faults = popup_faults(window, opener_name)
    for fault in faults:
        print(fault)
    return not faults


MENU_ROLES = {"menu bar", "menu", "menu item", "check menu item", "radio menu item"}


def menus():
    """Prints the menu bar's objects with their paths and states."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for node in walk(app):
            try:
                role = node.getRoleName()
                if role in MENU_ROLES:
                    states = sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
                    parent = node.parent.name if node.parent is not None else ""
                    print('menu %s "%s" in "%s" %s %s' % (role, node.name, parent, node.path, ",".join(states)))
            except Exception:  # it went while we looked
                continue


def read_table(part):
    """Reads a table out: its size and name, its headers and its rows."""
    table = part.queryTable()
    print('table %d x %d "%s"' % (table.nRows, table.nColumns, part.name))
    for column in range(table.nColumns):
        header = table.getColumnHeader(column)
        if header is not None:
            print('header %d "%s"' % (column, header.name))
    for row in range(table.nRows):
        cells = []
        for column in range(table.nColumns):
            cell = table.getAccessibleAt(row, column)
            if cell is not None and cell.getRoleName() != "column header":
                cells.append('"%s"' % cell.name)
        if cells:
            print("row %d %s" % (row, " | ".join(cells)))


def parts(node):
    """Reads out the parts of `node`, each as a line "part ..." (a part that goes meanwhile is
    left out)."""
    for i in range(node.childCount):
        try:
            print("part %s" % describe(node.getChildAtIndex(i)))
        except Exception:  # the calendar turned its month while we read it
            continue


def read(node):
    """Reads a document's parts out: its lines, and its tables with their headers."""
    for i in range(node.childCount):
        part = node.getChildAtIndex(i)
        if part.getRoleName() != "table":
            print('line "%s"' % part.name)
            continue
        read_table(part)


def has_focusable_parts(node):
    """True when parts of `node` (a list's items, a calendar's days) take the keyboard: the part
    that has it is announced on its own, after its list. (Its focused state may not have reached
    AT-SPI's cache yet when the list's announcement comes.)"""
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None and child.getState().contains(pyatspi.STATE_FOCUSABLE):
            return True
    return False


def announcements(seconds):
    """Prints each control told it has the keyboard (object:state-changed:focused, as a screen
    reader hears it), as it comes, for `seconds`."""

    def on_focus(event):
        try:
            source = event.source
            if event.detail1 != 1 or source.getRoleName() in _HOLDERS or has_focusable_parts(source):
                return
            print("announced %s" % describe(source))
            sys.stdout.flush()
        except Exception:  # it went before it could be read
            return

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    # The programs send only events someone listens for, and learn of a new listener from the
    # registry. A call answered by each program comes after that news in its queue: once they are
    # answered, the programs send the events.
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None:
            app.childCount
    print("listening")
    sys.stdout.flush()
    from gi.repository import GLib  # the loop pyatspi runs on

    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")


def main():
    seconds = float(sys.argv[1])
    for step in sys.argv[2:]:
        verb, role, name = step.split(":", 2)
        if verb == "announcements":
            announcements(seconds)
            continue
        if verb == "names":
            if not names(time.monotonic() + seconds):
                return 1
            continue
        if verb == "in":
            look_in(name)
            continue
        if verb == "focused":
            focused()
            continue
        if verb == "menus":
            menus()
            continue
        if verb == "listed":
            if asked_until(time.monotonic() + seconds, lambda: listed_cell(name)) is None:
                print("missing %s" % step)
                return 1
            print("listed %s" % name)
            continue
        deadline = time.monotonic() + seconds
        if verb == "table":
            rows, columns = role.split("x")
            tables = asked_until(deadline, lambda: find_all("table", name) or None)
            if not tables:
                print("missing %s" % step)
                dump()
                return 1
            faults = []
            for table in tables:
                read_table(table)
                faults += shape_faults(table, table.name, None if rows == "*" else int(rows), int(columns))
            for fault in faults:
                print(fault)
            if faults:
                return 1
            continue
        node = asked_until(deadline, lambda: find(role, name))
        if node is None:
            print("missing %s" % step)
            dump()
            return 1
        print("%s %s" % (verb, describe(node)))
        sys.stdout.flush()
        if verb == "popup" and not popup(node, deadline):
            return 1
        if verb == "press":
            node.queryAction().doAction(0)
        if verb == "parts":
            parts(node)
        if verb == "about":
            print('described "%s"' % node.description)
        if verb == "read":
            # The page's parts come with its first drawing.
            asked_until(deadline, lambda: node if node.childCount > 0 else None)
            read(node)
    return 0


if __name__ == "__main__":
    sys.exit(main())
