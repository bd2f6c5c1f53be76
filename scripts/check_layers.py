#!/usr/bin/env python3
"""Holds the walls of the source tree.

Fails when a file includes a header from a floor above its own (the floors are listed bottom up in
layers.txt beside this script) or when components (a header with its source) include each other in
a circle. A knot named in the table (classes that cannot work without each other) counts as one
component, so nothing may join its circle. Headers are included by file name, so every header name
in the tree must be unique.

usage: check_layers.py [--root DIR] [--layers FILE]
"""
import argparse
import collections
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_table(path):
    """Each line one floor, bottom up: the folders (or files) on it, '#' starts a comment. A line
    starting "knot:" names components (paths without their suffix) that form one unit instead."""
    floors, knots = [], []
    with open(path, encoding='utf-8') as table:
        for line in table:
            words = line.split('#', 1)[0].split()
            if words and words[0] == 'knot:':
                knots.append(words[1:])
            elif words:
                floors.append([f.rstrip('/') for f in words])
    return floors, knots


def source_files(root, floors):
    tops = sorted({f.split('/')[0] for floor in floors for f in floor})
    for top in tops:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root)


def floor_of(path, floors):
    """The floor holding the longest folder (or file) the path lies in, with that folder."""
    best = None
    for index, floor in enumerate(floors):
        for place in floor:
            if path == place or path.startswith(place + '/'):
                if best is None or len(place) > len(best[1]):
                    best = (index, place)
    return best


def component(path, knots=()):
    name = os.path.splitext(path)[0]
    for knot in knots:
        if name in knot:
            return ' + '.join(knot)
    return name


class Tree:
    def __init__(self, root, floors, knots=()):
        self.floors = floors
        self.knots = knots
        self.files = sorted(source_files(root, floors))
        self.problems = []
        self.headers = {}
        for path in self.files:
            if path.endswith(('.h', '.hpp')):
                name = os.path.basename(path)
                if name in self.headers:
                    self.problems.append(f'{path}: header name also used by {self.headers[name]}')
                self.headers[name] = path
        # (includer, line number, included header) for every include naming a header of the tree
        self.includes = []
        for path in self.files:
            with open(os.path.join(root, path), encoding='utf-8', errors='replace') as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if match and os.path.basename(match.group(1)) in self.headers:
                        self.includes.append((path, number, self.headers[os.path.basename(match.group(1))]))

    def check_floors(self):
        for path in self.files:
            if floor_of(path, self.floors) is None:
                self.problems.append(f'{path}: on no floor of the layer table')
        for path, number, header in self.includes:
            own, target = floor_of(path, self.floors), floor_of(header, self.floors)
            if own and target and target[0] > own[0]:
                self.problems.append(f'{path}:{number}: includes {header}, which climbs from floor '
                                     f'{own[0] + 1} ({own[1]}) to floor {target[0] + 1} ({target[1]})')

    def check_knots(self):
        names = {os.path.splitext(path)[0] for path in self.files}
        for knot in self.knots:
            for member in knot:
                if member not in names:
                    self.problems.append(f'knot member {member} is no component of the tree')

    def check_cycles(self):
        edges = collections.defaultdict(dict)
        for path, number, header in self.includes:
            a, b = component(path, self.knots), component(header, self.knots)
            if a != b:
                edges[a].setdefault(b, f'{path}:{number}')
        for circle in strongly_connected(edges):
            self.problems.append(f'{len(circle)} components include each other in a circle:\n    '
                                 + '\n    '.join(one_cycle(circle, edges)))


def strongly_connected(edges):
    """Tarjan's components of more than one node, iteratively so deep trees do not recurse."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    nodes = sorted(set(edges) | {b for targets in edges.values() for b in targets})
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is None:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    members = []
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        members.append(member)
                        if member == node:
                            break
                    if len(members) > 1:
                        found.append(sorted(members))
            elif child not in index:
                index[child] = low[child] = counter
                counter += 1
                stack.append(child)
                on_stack.add(child)
                work.append((child, iter(sorted(edges.get(child, {})))))
            elif child in on_stack:
                low[node] = min(low[node], index[child])
    return found


def one_cycle(members, edges):
    """A shortest way from the circle's first component back to itself, as include lines."""
    inside = set(members)
    start = members[0]
    came_from = {start: None}
    queue = collections.deque([start])
    while queue:
        node = queue.popleft()
        for child in sorted(edges.get(node, {})):
            if child == start:
                way = [node]
                while came_from[way[-1]] is not None:
                    way.append(came_from[way[-1]])
                way.reverse()
                steps = list(zip(way, way[1:] + [start]))
                return [f'{edges[a][b]} -> {b}' for a, b in steps]
            if child in inside and child not in came_from:
                came_from[child] = node
                queue.append(child)
    return members


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--root', default=os.path.dirname(here))
    parser.add_argument('--layers', default=os.path.join(here, 'layers.txt'))
    arguments = parser.parse_args()
    tree = Tree(arguments.root, *read_table(arguments.layers))
    tree.check_floors()
    tree.check_knots()
    tree.check_cycles()
    for problem in tree.problems:
        print(problem)
    if tree.problems:
        print(f'{len(tree.problems)} layer problem(s) in {len(tree.files)} files')
        return 1
    print(f'{len(tree.files)} files, {len(tree.includes)} includes: no include climbs a floor, no circle')
    return 0


if __name__ == '__main__':
    sys.exit(main())
