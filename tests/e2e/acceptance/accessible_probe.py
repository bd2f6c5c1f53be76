#!/usr/bin/python3
"""Looks at a running program through AT-SPI, as a screen reader does.

usage: accessible_probe.py <seconds> <step>...
  find:<role>:<name>    waits until the program shows an object of that role and name
  press:<role>:<name>   the same, then invokes its first action
Each step waits up to <seconds>. One line per object found:
  <step> <role> "<name>" x y width height <states>
Exit status 0 when every step found its object, 1 otherwise (the tree seen is printed).
"""
import sys
import time

import pyatspi


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:  # a child that went while we looked
            continue
        yield from walk(child, depth + 1)


def find(role, name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for node in walk(app):
            try:
                if node.getRoleName() == role and node.name == name:
                    return node
            except Exception:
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


def main():
    seconds = float(sys.argv[1])
    for step in sys.argv[2:]:
        verb, role, name = step.split(":", 2)
        deadline = time.monotonic() + seconds
        node = find(role, name)
        while node is None and time.monotonic() < deadline:
            time.sleep(0.2)  # the tree is asked again: AT-SPI has no "appeared" event for a name
            node = find(role, name)
        if node is None:
            print("missing %s" % step)
            dump()
            return 1
        print("%s %s" % (verb, describe(node)))
        sys.stdout.flush()
        if verb == "press":
            node.queryAction().doAction(0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
