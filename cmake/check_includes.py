#!/usr/bin/python3
"""Reads the includes of src/ and fails on what the layers forbid.

usage: check_includes.py [SRC_DIR]     (default: the src/ beside tests/)
       check_includes.py --self-test   (the checker on small trees of its own)

A unit is a header and its .cpp (ui/layout.h and ui/layout.cpp); a room is a
folder of src/ (main.cpp is a room of its own). It reports, and exits 1 on:
  - a circle: units that include each other, directly or round a loop;
  - a climb: an include of a room on a higher floor, or of another room on
    the same floor (sideways);
  - another room's private header: one in a subfolder of its room, or named
    *_native.h;
  - a system's own header outside src/platform/: outside it, an <include> is
    the C++ library, Qt or TurboJPEG;
  - a quoted include not written from src/ ("room/file.h").
The build enforces the floors and the private headers as well (each room is a
library that sees only the public headers of the rooms it links); the circles
inside a room are this check's alone.
"""

import os
import re
import sys
import tempfile

# The rooms and their floors, from the ground up. A room includes only rooms
# on floors below its own.
FLOORS = {
    "content": 1,
    "platform": 1,
    "ui": 2,
    "shell": 3,
    "launcher": 4,
    "preview": 4,
    "app": 5,
    "main.cpp": 6,
}

# What a file outside src/platform/ may include with <>: the C++ library, Qt
# and TurboJPEG.
CXX_LIBRARY = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
chrono cinttypes climits clocale cmath compare complex concepts condition_variable coroutine
csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
deque exception execution filesystem format forward_list fstream functional future
initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map
memory memory_resource mutex new numbers numeric optional ostream queue random ranges ratio
regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
version
""".split())
LIBRARIES = {"turbojpeg.h"}
QT = re.compile(r"Q[A-Za-z0-9]*$|Qt[A-Za-z0-9]*/")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = (".h", ".cpp")


def room_of(path):
    """The room of a path under src/ ("ui/layout.h" -> "ui")."""
    first = path.split("/", 1)[0]
    return first if first in FLOORS else None


def unit_of(path):
    return os.path.splitext(path)[0]


def is_private(path):
    """A header in a subfolder of its room, or a *_native.h, is its room's own."""
    return path.count("/") > 1 or path.endswith("_native.h")


def system_header_allowed(name):
    return name in CXX_LIBRARY or name in LIBRARIES or QT.match(name) is not None


def read_includes(src):
    """(file, line, kind, name) for every include of every source under src."""
    found = []
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            full = os.path.join(folder, name)
            path = os.path.relpath(full, src).replace(os.sep, "/")
            with open(full, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m:
                        found.append((path, number, m.group(1), m.group(2)))
    return found


def circles(edges):
    """The strongly connected components of more than one unit (Tarjan)."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, result = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return sorted(result)


def check(src):
    """The problems found under src, one line each (empty when there are none)."""
    problems = []
    edges = {}  # (unit, unit) -> the include lines that make the edge
    includes = read_includes(src)
    for path, number, kind, name in includes:
        where = f"src/{path}:{number}"
        room = room_of(path)
        if kind == "<":
            if room != "platform" and not system_header_allowed(name):
                problems.append(f"system header outside src/platform/: {where} <{name}>")
            continue
        target = room_of(name)
        if target is None or ".." in name.split("/") or not name.endswith(".h"):
            problems.append(f'include not written from src/ as "room/file.h": {where} "{name}"')
            continue
        if target != room:
            if FLOORS[target] >= FLOORS[room]:
                how = "sideways" if FLOORS[target] == FLOORS[room] else "climbs"
                problems.append(f"include {how}: {where} \"{name}\" ({room}, floor "
                                f"{FLOORS[room]} -> {target}, floor {FLOORS[target]})")
            if is_private(name):
                problems.append(f'private header of {target}/ from {room}/: {where} "{name}"')
        a, b = unit_of(path), unit_of(name)
        if a != b:
            edges.setdefault((a, b), []).append(f'{where} "{name}"')
    for component in circles(edges):
        members = set(component)
        problems.append(f"circle of {len(component)} units: {', '.join(component)}")
        pairs = [f"{a} <-> {b}" for a, b in sorted(edges) if a < b and (b, a) in edges
                 and a in members]
        if pairs:
            problems.append(f"    of which include each other: {'; '.join(pairs)}")
        for (a, b), lines in sorted(edges.items()):
            if a in members and b in members:
                problems += [f"    {line}" for line in lines]
    units = {unit_of(p) for p, _, _, _ in includes}
    return problems, len(units), len(includes)


def self_test():
    """Each case is a small tree: whether the check passes it, and what it names."""
    cases = [
        ("a clean tree", {
            "ui/layout.h": '#include <QWidget>\n#include <vector>\n',
            "ui/layout.cpp": '#include "ui/layout.h"\n#include "platform/system.h"\n',
            "platform/system.h": "",
            "platform/linux/system.cpp": '#include "platform/system.h"\n#include <unistd.h>\n'
                                         '#include "platform/linux/x11.h"\n',
            "platform/linux/x11.h": "#include <xcb/xcb.h>\n",
        }, None),
        ("two units that include each other", {
            "ui/layout.h": "", "ui/binder.h": "",
            "ui/layout.cpp": '#include "ui/binder.h"\n',
            "ui/binder.cpp": '#include "ui/layout.h"\n',
        }, "circle of 2 units: ui/binder, ui/layout"),
        ("a circle round three units, through headers alone", {
            "ui/a.h": '#include "ui/b.h"\n', "ui/b.h": '#include "ui/c.h"\n',
            "ui/c.h": '#include "ui/a.h"\n',
        }, "circle of 3 units: ui/a, ui/b, ui/c"),
        ("an include that climbs", {
            "ui/window.cpp": '#include "shell/context.h"\n', "shell/context.h": "",
        }, 'include climbs: src/ui/window.cpp:1 "shell/context.h"'),
        ("an include sideways", {
            "launcher/loading.cpp": '#include "preview/slideshow.h"\n',
            "preview/slideshow.h": "",
        }, 'include sideways: src/launcher/loading.cpp:1 "preview/slideshow.h"'),
        ("a room below including main.cpp's room", {
            "app/handlers.cpp": '#include "main.cpp/x.h"\n',
        }, "include climbs: src/app/handlers.cpp:1"),
        ("another room's private header", {
            "shell/memory.cpp": '#include "platform/linux/x11.h"\n',
        }, 'private header of platform/ from shell/: src/shell/memory.cpp:1 '
           '"platform/linux/x11.h"'),
        ("another room's native part", {
            "ui/window.cpp": '#include "platform/blocked_input_native.h"\n',
        }, "private header of platform/ from ui/"),
        ("a system header outside the platform", {
            "ui/picture_box.cpp": "#include <QWidget>\n#include <pthread.h>\n",
        }, "system header outside src/platform/: src/ui/picture_box.cpp:2 <pthread.h>"),
        ("a path that leaves src/", {
            "ui/window.cpp": '#include "../shell/context.h"\n',
        }, 'include not written from src/ as "room/file.h": src/ui/window.cpp:1 '
           '"../shell/context.h"'),
        ("an include beside the file", {
            "ui/window.cpp": '#include "layout.h"\n', "ui/layout.h": "",
        }, 'include not written from src/ as "room/file.h"'),
    ]
    failed = 0
    for title, files, expected in cases:
        with tempfile.TemporaryDirectory() as src:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
                with open(os.path.join(src, path), "w", encoding="utf-8") as f:
                    f.write(text)
            problems, _, _ = check(src)
        if expected is None:
            ok = not problems
        else:
            ok = any(expected in p for p in problems)
        if not ok:
            failed += 1
            print(f"FAIL {title}: expected {expected or 'no problem'}, got:")
            print("\n".join(f"    {p}" for p in problems) or "    no problem")
        else:
            print(f"ok   {title}")
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    src = argv[1] if len(argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "src")
    problems, units, includes = check(src)
    for line in problems:
        print(line)
    verdict = f"{len([p for p in problems if not p.startswith(' ')])} problem(s)" \
        if problems else "no circle, no climb, no private or system header out of place"
    print(f"{units} units, {includes} includes: {verdict}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
