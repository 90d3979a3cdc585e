#!/usr/bin/python3
"""Reads the includes of src/ against the build's own table of layers, the
target_link_libraries between the rooms, and fails on what it does not allow.

usage: check_includes.py BUILD_DIR [--cmake CMAKE]   check, as every build does
       check_includes.py BUILD_DIR --diagram    print the rooms, floor by floor
       check_includes.py BUILD_DIR --docs FILE  fail unless FILE shows that diagram
       check_includes.py --self-test            the checker on small trees of its own

The table comes from CMake's file API (the codemodel reply in BUILD_DIR, which
src/CMakeLists.txt asks for). A room is a folder of src/ and the targets whose
sources are all in it (main.cpp is the program's room); what a room may use is
every room its targets link, directly or through the rooms they link. A unit
is a header and its .cpp (ui/layout.h and ui/layout.cpp). It reports, and
exits 1 on:
  - an include of a room that the including room does not link;
  - another room's private header: one in a subfolder of its room, or named
    *_native.h;
  - a system's own header outside src/platform/: outside it, an <include> is
    the C++ library, Qt or TurboJPEG;
  - a quoted include not written from src/ ("room/file.h");
  - a circle: units that include each other, directly or round a loop, which
    the link of the rooms cannot show inside a room;
  - rooms that link each other round a circle.
"""

import glob
import json
import os
import re
import subprocess
import sys
import tempfile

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
PLATFORM = "platform"
PROGRAM = "main.cpp"

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = (".h", ".cpp")


# --- the table: the rooms and what each links, from CMake ------------------

def room_of_source(path):
    """The room of a path relative to the source folder, or None outside src/."""
    parts = path.split("/")
    if parts[0] != "src" or len(parts) < 2:
        return None
    return parts[1] if len(parts) > 2 or parts[1] == PROGRAM else None


def read_build(build, cmake=None):
    """{room: set of rooms it may use} from the codemodel reply in build."""
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes and cmake:
        # CMake reads the queries as it starts: the configure that wrote the
        # build's query has not answered it. One more run of it does, and
        # changes nothing else.
        subprocess.run([cmake, build], check=True, stdout=subprocess.DEVNULL)
        indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        raise SystemExit(f"check_includes.py: no reply of CMake's file API in {reply}; "
                         "configure the build again")
    with open(indexes[-1], encoding="utf-8") as f:
        index = json.load(f)
    answer = index["reply"].get("client-lumaqi", {}).get("codemodel-v2") \
        or index["reply"].get("codemodel-v2")
    with open(os.path.join(reply, answer["jsonFile"]), encoding="utf-8") as f:
        model = json.load(f)
    source_dir = model["paths"]["source"]
    build_dir = model["paths"]["build"]
    room_of_target = {}
    uses = {}
    for entry in model["configurations"][0]["targets"]:
        with open(os.path.join(reply, entry["jsonFile"]), encoding="utf-8") as f:
            target = json.load(f)
        rooms = set()
        inside = True
        for source in target.get("sources", []):
            path = os.path.join(source_dir, source["path"])
            if os.path.commonpath([path, build_dir]) == build_dir \
                    or os.path.commonpath([path, source_dir]) != source_dir:
                continue  # generated in the build folder
            path = os.path.relpath(path, source_dir)
            room = room_of_source(path.replace(os.sep, "/"))
            if room is None:
                inside = False
            else:
                rooms.add(room)
        if inside and len(rooms) == 1:
            room_of_target[entry["id"]] = rooms.pop()
            uses[entry["id"]] = [d["id"] for d in target.get("dependencies", [])]
    # A target's dependencies in the reply are every target it links, through
    # the others as well.
    # The order is the reply's, which keeps the order of the links.
    table = {}
    for target, room in room_of_target.items():
        used = table.setdefault(room, [])
        for d in uses[target]:
            if d in room_of_target and room_of_target[d] not in used + [room]:
                used.append(room_of_target[d])
    return source_dir, table


def floors(table):
    """{room: floor} (1 for a room that uses no other), and the rooms left
    without one because they use each other round a circle."""
    floor = {}
    left = set(table)
    while left:
        ready = [r for r in left if all(u in floor for u in table[r] if u in table)]
        if not ready:
            break
        for r in ready:
            floor[r] = 1 + max((floor[u] for u in table[r] if u in table), default=0)
        left -= set(ready)
    return floor, sorted(left)


def direct(table, room):
    """The rooms room uses that it does not also reach through another."""
    through = set()
    for u in table[room]:
        through |= set(table.get(u, ()))
    return sorted(set(table[room]) - through)


def folder(room):
    return f"src/{room}" if room == PROGRAM else f"src/{room}/"


def diagram(table):
    """The rooms floor by floor, each with the rooms it links below it."""
    floor, _ = floors(table)
    width = max(len(folder(r)) for r in table)
    lines = []
    for room in sorted(floor, key=lambda r: (-floor[r], r)):
        arrows = ", ".join(direct(table, room))
        line = f"floor {floor[room]}  {folder(room):<{width}}" + (f"  -> {arrows}" if arrows else "")
        lines.append(line.rstrip())
    return lines


# --- the includes -------------------------------------------------------------

def read_includes(src):
    """(file, line, kind, name) for every include of every source under src."""
    found = []
    for where, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            full = os.path.join(where, name)
            path = os.path.relpath(full, src).replace(os.sep, "/")
            with open(full, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m:
                        found.append((path, number, m.group(1), m.group(2)))
    return found


def room_of(path):
    """The room of a path under src/ ("ui/layout.h" -> "ui")."""
    return PROGRAM if path == PROGRAM else path.split("/", 1)[0]


def unit_of(path):
    return os.path.splitext(path)[0]


def private_kind(path):
    """Why a header is its room's own, or None for a public one."""
    if path.count("/") > 1:
        return "in a subfolder of it"
    if path.endswith("_native.h"):
        return "a *_native.h"
    return None


def system_header_allowed(name):
    return name in CXX_LIBRARY or name in LIBRARIES or QT.match(name) is not None


def listed(rooms, floor):
    """The rooms from the highest floor down, in the order of the links."""
    rooms = sorted(rooms, key=lambda r: -floor.get(r, 0))
    return rooms[0] if len(rooms) == 1 else ", ".join(rooms[:-1]) + " and " + rooms[-1]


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


def check(src, table):
    """The problems found under src against the table, one line each (empty
    when there are none), and how many units and includes were read."""
    problems = []
    floor, _ = floors(table)
    for component in circles([(r, u) for r in table for u in table[r]]):
        problems.append(f"rooms that link each other round a circle: {', '.join(component)}")
    edges = {}  # (unit, unit) -> the include lines that make the edge
    includes = read_includes(src)
    for path, number, kind, name in includes:
        where = f"src/{path}:{number}"
        room = room_of(path)
        if room not in table:
            problems.append(f"{where}: {room} is no room of the build (no target compiles "
                            f"{folder(room)} alone)")
            continue
        if kind == "<":
            if room != PLATFORM and not system_header_allowed(name):
                problems.append(f"{where} includes <{name}>: a system's own header, which only "
                                f"src/{PLATFORM}/ includes")
            continue
        target = room_of(name)
        if target not in table or ".." in name.split("/") or not name.endswith(".h") \
                or "/" not in name:
            problems.append(f'{where} includes "{name}": an include is written from src/, '
                            f'as "room/file.h"')
            continue
        if target != room:
            if target not in table[room] and table[room]:
                problems.append(f"{where} includes {name}: {room} may use "
                                f"{listed(table[room], floor)} only")
            elif target not in table[room]:
                problems.append(f"{where} includes {name}: {room} uses no other room")
            kind_of = private_kind(name)
            if kind_of:
                problems.append(f"{where} includes {name}: private to {target} ({kind_of}), "
                                f"which only {folder(target)} includes")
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


def docs_problem(path, table):
    """None when the file holds the diagram in a block of its own, else why not."""
    want = diagram(table)
    with open(path, encoding="utf-8") as f:
        blocks = re.findall(r"^```\n(.*?)^```$", f.read(), re.S | re.M)
    if any(block.splitlines() == want for block in blocks):
        return None
    return (f"{path} does not show the rooms as the build links them; the diagram is:\n"
            + "\n".join(want))


# --- the checker on trees of its own ------------------------------------------

TABLE = {
    "content": [], "platform": [], "ui": ["platform", "content"],
    "shell": ["ui", "platform", "content"], "launcher": ["shell", "ui", "platform", "content"],
    "preview": ["shell", "ui", "platform", "content"],
}


def self_test():
    """Each case is a small tree and a table: whether the check passes it, and
    what it names."""
    cases = [
        ("a clean tree", {
            "ui/layout.h": '#include <QWidget>\n#include <vector>\n',
            "ui/layout.cpp": '#include "ui/layout.h"\n#include "platform/system.h"\n',
            "platform/system.h": "",
            "platform/linux/system.cpp": '#include "platform/system.h"\n#include <unistd.h>\n'
                                         '#include "platform/linux/x11.h"\n'
                                         '#include "platform/system_native.h"\n',
            "platform/linux/x11.h": "#include <xcb/xcb.h>\n",
        }, TABLE, None),
        ("two units that include each other", {
            "ui/layout.h": "", "ui/binder.h": "",
            "ui/layout.cpp": '#include "ui/binder.h"\n',
            "ui/binder.cpp": '#include "ui/layout.h"\n',
        }, TABLE, "circle of 2 units: ui/binder, ui/layout"),
        ("a circle round three units, through headers alone", {
            "ui/a.h": '#include "ui/b.h"\n', "ui/b.h": '#include "ui/c.h"\n',
            "ui/c.h": '#include "ui/a.h"\n',
        }, TABLE, "circle of 3 units: ui/a, ui/b, ui/c"),
        ("a room above", {
            "ui/timer.cpp": '#include "shell/context.h"\n', "shell/context.h": "",
        }, TABLE, "src/ui/timer.cpp:1 includes shell/context.h: ui may use platform and content "
                  "only"),
        ("a room beside", {
            "launcher/loading.cpp": '#include "preview/slideshow.h"\n',
            "preview/slideshow.h": "",
        }, TABLE, "src/launcher/loading.cpp:1 includes preview/slideshow.h: launcher may use "
                  "shell, ui, platform and content only"),
        ("a room that links nothing", {
            "content/texts.h": '#include "ui/font.h"\n',
        }, TABLE, "includes ui/font.h: content uses no other room"),
        ("a link taken away is an include refused", {
            "ui/window.cpp": '#include "platform/desktop.h"\n',
        }, {**TABLE, "ui": ["content"]}, "ui may use content only"),
        ("another room's private header", {
            "shell/memory.cpp": '#include "platform/linux/x11.h"\n',
        }, TABLE, "src/shell/memory.cpp:1 includes platform/linux/x11.h: private to platform "
                  "(in a subfolder of it), which only src/platform/ includes"),
        ("another room's native part", {
            "ui/window.cpp": '#include "platform/blocked_input_native.h"\n',
        }, TABLE, "private to platform (a *_native.h)"),
        ("a system header outside the platform", {
            "ui/picture_box.cpp": "#include <QWidget>\n#include <pthread.h>\n",
        }, TABLE, "src/ui/picture_box.cpp:2 includes <pthread.h>: a system's own header"),
        ("a path that leaves src/", {
            "ui/window.cpp": '#include "../shell/context.h"\n',
        }, TABLE, 'src/ui/window.cpp:1 includes "../shell/context.h": an include is written '
                  'from src/'),
        ("an include beside the file", {
            "ui/window.cpp": '#include "layout.h"\n', "ui/layout.h": "",
        }, TABLE, 'includes "layout.h": an include is written from src/'),
        ("a folder no target compiles", {
            "widgets/button.cpp": '#include "ui/label.h"\n',
        }, TABLE, "src/widgets/button.cpp:1: widgets is no room of the build"),
        ("rooms linked round a circle", {
            "ui/a.h": "",
        }, {**TABLE, "platform": ["ui"]}, "rooms that link each other round a circle: platform, ui"),
    ]
    failed = 0
    for title, files, table, expected in cases:
        with tempfile.TemporaryDirectory() as src:
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
                with open(os.path.join(src, path), "w", encoding="utf-8") as f:
                    f.write(text)
            problems, _, _ = check(src, table)
        ok = not problems if expected is None else any(expected in p for p in problems)
        if not ok:
            failed += 1
            print(f"FAIL {title}: expected {expected or 'no problem'}, got:")
            print("\n".join(f"    {p}" for p in problems) or "    no problem")
        else:
            print(f"ok   {title}")

    # The diagram: floors from the links, each room with the rooms it links
    # that it does not reach through another.
    want = ["floor 4  src/launcher/  -> shell", "floor 4  src/preview/   -> shell",
            "floor 3  src/shell/     -> ui", "floor 2  src/ui/        -> content, platform",
            "floor 1  src/content/", "floor 1  src/platform/"]
    got = diagram(TABLE)
    print(("ok   " if got == want else "FAIL ") + "the diagram")
    if got != want:
        failed += 1
        print("\n".join(f"    {line}" for line in got))
    with tempfile.NamedTemporaryFile("w", suffix=".md", delete=False) as f:
        f.write("# Layers\n\n```\n" + "\n".join(want) + "\n```\n")
    stale = {**TABLE, "preview": ["ui", "platform", "content"]}
    ok = docs_problem(f.name, TABLE) is None and docs_problem(f.name, stale) is not None
    os.remove(f.name)
    print(("ok   " if ok else "FAIL ") + "a page that shows the diagram, and one that is stale")
    failed += not ok
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) < 2:
        sys.exit(__doc__)
    cmake = None
    if argv[2:3] == ["--cmake"] and len(argv) == 4:
        cmake = argv[3]
        argv = argv[:2]
    source_dir, table = read_build(argv[1], cmake)
    if argv[2:] == ["--diagram"]:
        print("\n".join(diagram(table)))
        return 0
    if argv[2:3] == ["--docs"] and len(argv) == 4:
        problem = docs_problem(argv[3], table)
        if problem:
            print(problem)
            return 1
        print(f"{argv[3]} shows the rooms as the build links them")
        return 0
    problems, units, includes = check(os.path.join(source_dir, "src"), table)
    for line in problems:
        print(line)
    floor, _ = floors(table)
    counted = len([p for p in problems if not p.startswith(" ")])
    verdict = f"{counted} problem(s)" if problems else \
        "every include one the links allow, no circle, no private or system header out of place"
    print(f"{len(table)} rooms on {max(floor.values(), default=0)} floors, {units} units, "
          f"{includes} includes: {verdict}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
