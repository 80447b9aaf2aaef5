#!/usr/bin/env python3
"""Keeps the layers honest: fails when the product folders include each other in a circle, or a
product source file grows past the length a reader can hold.

    check.py SOURCE_ROOT

Reads every `#include "folder/..."` line of the product folders' sources and draws an edge from the
including folder to the included one. Any circle among the folders fails the check and is printed
folder by folder. See docs/architecture.md for the layers the edges must follow.
"""
import os
import re
import sys

# The folders that make the game; tools/ and tests/ sit outside the layers.
PRODUCT_FOLDERS = ("core", "platform", "audio", "input", "dialog", "graphics", "scene", "hud",
                   "spatial", "design", "engine")

MAX_LINES = 900

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]+"')
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")


def sources(root):
    for folder in PRODUCT_FOLDERS:
        top = os.path.join(root, folder)
        for here, _, files in os.walk(top):
            for name in sorted(files):
                if SOURCE.search(name):
                    path = os.path.join(here, name)
                    yield folder, os.path.relpath(path, root).replace(os.sep, "/"), path


def read(root):
    """The folder graph {folder: {included folder: first file that includes it}} and the long
    files."""
    graph = {folder: {} for folder in PRODUCT_FOLDERS}
    long_files = []
    for folder, relative, path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        if len(lines) > MAX_LINES:
            long_files.append((relative, len(lines)))
        for line in lines:
            match = INCLUDE.match(line)
            if match and match.group(1) in graph and match.group(1) != folder:
                graph[folder].setdefault(match.group(1), relative)
    return graph, long_files


def circles(graph):
    """One circle through each folder that lies on any, as a list of folders ending where it
    starts. Tarjan's strongly connected components, then a shortest way round each."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []

    def connect(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                connect(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = set()
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.add(w)
                if w == v:
                    break
            if len(component) > 1:
                components.append(component)

    for v in sorted(graph):
        if v not in index:
            connect(v)

    found = []
    for component in components:
        start = min(component)
        # Breadth first from start back to start inside the component.
        paths = {w: [start, w] for w in graph[start] if w in component}
        frontier = list(paths)
        while start not in paths and frontier:
            following = []
            for v in frontier:
                for w in sorted(graph[v]):
                    if w in component and w not in paths:
                        paths[w] = paths[v] + [w]
                        following.append(w)
            frontier = following
        found.append(paths[start])
    return found


def check(root, out=sys.stdout):
    graph, long_files = read(root)
    failed = False
    for circle in circles(graph):
        failed = True
        print("include circle: " + " -> ".join(circle), file=out)
        for a, b in zip(circle, circle[1:]):
            print("  %s includes %s/" % (graph[a][b], b), file=out)
    for relative, count in sorted(long_files):
        failed = True
        print("%s: %d lines, more than %d" % (relative, count, MAX_LINES), file=out)
    if not failed:
        edges = sum(len(targets) for targets in graph.values())
        print("%d folders, %d include edges between them, no circle; no file over %d lines"
              % (len(graph), edges, MAX_LINES), file=out)
    return not failed


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(0 if check(sys.argv[1]) else 1)
