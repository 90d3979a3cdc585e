#!/usr/bin/python3
"""The Windows figures of bench/run --windows: sizes, start-up under Wine and
resident memory, lumaqi.exe beside bare static Qt programs.

Builds, in build/windows-bench:
  program/    lumaqi.exe, its installer and zip: the Qt of scripts/build-windows-deps,
              linked as cmake/windows-toolchain.cmake links;
  untrimmed/  the same program against the Qt that the script built before it was
              trimmed (its own cache folder; built there first if missing), linked
              with -static alone as it was then;
  bare/, bare-untrimmed/  bench/windows: a bare window and a bare message box
              with the notice's title and text, with each of the two.
Then, on a private Xvfb with no window manager and one Wine prefix whose
wineserver stays up throughout, it times exec -> the first window mapped
(the notice; the bare window's own window) for lumaqi.exe and the bare
programs of the program's toolchain, taking turns, first with a warm page
cache and then with the page cache dropped before each start (where this
machine lets us write /proc/sys/vm/drop_caches). Last, the resident memory of
the Wine process with lumaqi.exe in its menu and with the bare window shown.
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "windows"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "desktop"))
sys.path.insert(0, HERE)

import harness as h  # noqa: E402
import screen as s  # noqa: E402
import wine  # noqa: E402
from desktop_figures import EventWatcher, memory_kib  # noqa: E402

MINGW = "x86_64-w64-mingw32-"
BUILD = os.path.join(SOURCE, "build", "windows-bench")
DEPS_SCRIPT = os.path.join(SOURCE, "scripts", "build-windows-deps")
# The last commit whose scripts/build-windows-deps built the untrimmed Qt.
UNTRIMMED_SCRIPT_COMMIT = "cdfd684"
STARTS = 11
COLD_STARTS = 11
GOALS = {"lumaqi.exe": 8e6, "installer": 4e6, "start": 1.0}
MB = 1_000_000


def log(text):
    print(text, file=sys.stderr, flush=True)


def run(argv, **kwargs):
    return subprocess.run(argv, check=True, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, **kwargs).stdout


# --- the toolchains and the builds -----------------------------------------

def trimmed_prefix():
    return run([DEPS_SCRIPT]).strip().splitlines()[-1]


def untrimmed_prefix(folder):
    """The untrimmed toolchain: the old script, run from a copy, finds (or
    builds) it in the cache folder named after its own contents."""
    script = os.path.join(folder, "build-windows-deps")
    with open(script, "w") as f:
        f.write(run(["git", "-C", SOURCE, "show",
                     f"{UNTRIMMED_SCRIPT_COMMIT}:scripts/build-windows-deps"]))
    os.chmod(script, 0o755)
    if not os.path.exists(os.path.join(run([script, "--prefix"]).strip(), "complete")):
        log("building the untrimmed toolchain once (the old script) ...")
    return run([script]).strip().splitlines()[-1]


def configure(build, source, toolchain, *extra):
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
             f"-DCMAKE_TOOLCHAIN_FILE={toolchain}", *extra])


def build_all():
    with tempfile.TemporaryDirectory() as folder:
        old = untrimmed_prefix(folder)
    new = trimmed_prefix()
    old_toolchain = os.path.join(old, "qt", "lib", "cmake", "Qt6", "qt.toolchain.cmake")
    new_toolchain = os.path.join(SOURCE, "cmake", "windows-toolchain.cmake")
    builds = {
        "program": (SOURCE, new_toolchain),
        "untrimmed": (SOURCE, old_toolchain),
        "bare": (os.path.join(HERE, "windows"), new_toolchain),
        "bare-untrimmed": (os.path.join(HERE, "windows"), old_toolchain),
    }
    for name, (source, toolchain) in builds.items():
        folder = os.path.join(BUILD, name)
        log(f"building {name} in {os.path.relpath(folder, SOURCE)} ...")
        if source == SOURCE:
            # The map through the Release flags: CMAKE_EXE_LINKER_FLAGS would
            # replace the toolchain's own (the linker and --gc-sections).
            configure(folder, source, toolchain, "-DBUILD_TESTING=OFF",
                      f"-DCMAKE_EXE_LINKER_FLAGS_RELEASE=-Wl,-Map={folder}/lumaqi.map")
            run(["cmake", "--build", folder, "--target", "lumaqi"])
            shutil.rmtree(os.path.join(folder, "package"), ignore_errors=True)
            run(["cpack", "--config", os.path.join(folder, "CPackConfig.cmake"),
                 "-B", os.path.join(folder, "package")])
        else:
            configure(folder, source, toolchain)
            run(["cmake", "--build", folder])
    return {"trimmed": new, "untrimmed": old}


def stripped_size(path, folder):
    out = os.path.join(folder, os.path.basename(path))
    run([MINGW + "strip", "-o", out, path])
    return os.path.getsize(out)


def package_sizes(folder):
    package = os.path.join(folder, "package")
    found = {}
    for name in os.listdir(package):
        if name.endswith("-win64.exe"):
            found["installer"] = os.path.getsize(os.path.join(package, name))
        elif name.endswith("-win64.zip"):
            found["zip"] = os.path.getsize(os.path.join(package, name))
    return found


def sizes():
    with tempfile.TemporaryDirectory() as folder:
        result = {}
        for build in ("program", "untrimmed"):
            exe = os.path.join(BUILD, build, "src", "lumaqi.exe")
            result[build] = {"built": os.path.getsize(exe),
                             "stripped": stripped_size(exe, folder), **package_sizes(
                                 os.path.join(BUILD, build))}
        for build in ("bare", "bare-untrimmed"):
            for name in ("bare_window", "bare_notice"):
                exe = os.path.join(BUILD, build, name + ".exe")
                result[f"{build}/{name}"] = {"built": os.path.getsize(exe),
                                             "stripped": stripped_size(exe, folder)}
    exe = os.path.join(BUILD, "program", "src", "lumaqi.exe")
    result["imports"] = [line.split(":", 1)[1].strip()
                         for line in run([MINGW + "objdump", "-p", exe]).splitlines()
                         if "DLL Name:" in line]
    result["sections"] = sections(exe)
    result["contributors"] = contributors(os.path.join(BUILD, "program", "lumaqi.map"),
                                          archive_members(os.path.join(BUILD, "program")))
    return result


def sections(exe):
    """(name, size) of the stripped program's sections, largest first."""
    found = []
    for line in run([MINGW + "objdump", "-h", exe]).splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[0].isdigit():
            found.append((parts[1], int(parts[2], 16)))
    return sorted((f for f in found if not f[0].startswith(".debug")),
                  key=lambda f: -f[1])


_MAP_LINE = re.compile(r"^\s*(\.\S+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")
# lld's: address, size, alignment, then the output section (one space in),
# an input section (nine) or a symbol (more).
_LLD_LINE = re.compile(r"^[0-9a-f]+ ([0-9a-f]+) +\d+ ( *)(\S.*)$")


def archive_members(build):
    """{member: library} for the archives lumaqi.exe's link names, and the
    compiler's own, for lld's map, which names members without their archive."""
    line = run(["ninja", "-C", build, "-t", "commands", "src/lumaqi.exe"]).splitlines()[-1]
    archives = [a if os.path.isabs(a) else os.path.join(build, a)
                for a in line.split() if a.endswith(".a")]
    archives += [run([MINGW + "g++-posix", f"-print-file-name={name}"]).strip()
                 for name in ("libstdc++.a", "libmingwex.a", "libgcc.a", "libmingw32.a")]
    found = {}
    for archive in archives:
        if os.path.isfile(archive):
            for member in run([MINGW + "ar", "t", archive]).split():
                found.setdefault(member, os.path.basename(archive))
    return found


def contributors(path, members):
    """What the link kept, by library and by object: {library: bytes},
    {object: bytes} from a GNU ld or an lld map, debug sections left out."""
    libraries, objects = {}, {}
    section = None
    with open(path, errors="replace") as f:
        if f.readline().startswith("Address"):
            for line in f:
                m = _LLD_LINE.match(line)
                if not m:
                    continue
                if len(m.group(2)) == 0:
                    section = m.group(3)
                elif len(m.group(2)) == 8 and not section.startswith(".debug"):
                    where = os.path.basename(m.group(3).rsplit(":(", 1)[0])
                    size = int(m.group(1), 16)
                    library = members.get(where, where)
                    libraries[library] = libraries.get(library, 0) + size
                    objects[where] = objects.get(where, 0) + size
            return libraries, objects
        for line in f:
            if line.startswith("Linker script and memory map"):
                break
        for line in f:
            if line.startswith(" .") or line.startswith("."):
                section = line.split()[0]
            m = _MAP_LINE.match(line)
            if not m or not line.startswith(" "):
                continue
            name = m.group(1) or section or ""
            if name.startswith(".debug") or name.startswith(".stab"):
                continue
            size = int(m.group(2), 16)
            where = m.group(3).strip()
            if not size or where.startswith("*") or where.startswith("0x"):
                continue
            archive = os.path.basename(where.split("(", 1)[0])
            member = where.split("(", 1)[1].rstrip(")") if "(" in where else archive
            libraries[archive] = libraries.get(archive, 0) + size
            objects[member] = objects.get(member, 0) + size
    return libraries, objects


# --- start-up and memory under Wine ----------------------------------------

def page_cache_droppable():
    try:
        subprocess.run(["sync"], check=True)
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


def drop_page_cache():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def start_once(desktop, watch, binary, title):
    """exec -> its first window mapped, in ms; the program is ended after."""
    watch.drain()
    program = desktop.launch(binary, log_name="start.log")
    window, mapped = watch.next_event("map", timeout=h.EVENTUALLY)
    took = (mapped - program.exec_time) * 1000
    name = desktop.tool(["xdotool", "getwindowname", str(window)]).strip()
    if name != title:
        raise h.HarnessError(f"{os.path.basename(binary)}: the first window mapped is {name!r},"
                             f" not {title!r}")
    program.process.kill()
    program.wait_exit()
    desktop._programs.remove(program)
    return took


def quartiles(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return {"median": statistics.median(values), "q1": q[0], "q3": q[2], "n": len(values)}


def resident(pid):
    return {key: kib * 1024 for key, kib in memory_kib(pid).items()}


def memory(desktop, watch, programs):
    """Resident memory of lumaqi.exe's Wine process in the menu and of the bare window's."""
    watch.drain()
    program = desktop.launch(programs["lumaqi"], log_name="menu.log")
    notice, _ = watch.next_event("map", timeout=h.EVENTUALLY)
    desktop.tool(["xdotool", "windowfocus", "--sync", str(notice), "key", "Return"])
    launcher, _ = watch.next_event("map", timeout=h.EVENTUALLY)
    s.wait_menu(desktop, launcher, SOURCE)
    time.sleep(2)  # the menu's first paint and what follows it settle
    ours = resident(program.pid)
    program.process.kill()
    program.wait_exit()
    watch.drain()
    bare = desktop.launch(programs["bare_window"], log_name="bare.log")
    watch.next_event("map", timeout=h.EVENTUALLY)
    time.sleep(2)
    theirs = resident(bare.pid)
    bare.process.kill()
    bare.wait_exit()
    return {"lumaqi": ours, "bare_window": theirs}


def wine_figures(starts, cold_starts):
    programs = {
        "lumaqi": os.path.join(BUILD, "program", "src", "lumaqi.exe"),
        "bare_notice": os.path.join(BUILD, "bare", "bare_notice.exe"),
        "bare_window": os.path.join(BUILD, "bare", "bare_window.exe"),
    }
    titles = {"lumaqi": h.NOTICE_TITLE, "bare_notice": h.NOTICE_TITLE,
              "bare_window": "bare window"}
    droppable = page_cache_droppable()
    with tempfile.TemporaryDirectory() as folder:
        # Started as they ship: stripped (the unstripped files are twice the size).
        for name, path in programs.items():
            os.makedirs(os.path.join(folder, name))
            programs[name] = os.path.join(folder, name, os.path.basename(path))
            run([MINGW + "strip", "-o", programs[name], path])
        watcher = os.path.join(folder, "map_watch")
        run(["g++", "-std=c++20", "-O2", os.path.join(HERE, "map_watch.cpp"), "-lxcb",
             "-o", watcher])
        with wine.WineDesktop(window_manager=False) as desktop:
            server = subprocess.Popen(["wineserver", "-f", "-p"], env=desktop.env,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, start_new_session=True)
            watch = EventWatcher(desktop, watcher, "--unmanaged")
            try:
                order = list(programs)
                for name in order:  # the prefix's own first start, not counted
                    start_once(desktop, watch, programs[name], titles[name])
                warm = {name: [] for name in order}
                cold = {name: [] for name in order}
                for n in range(starts + (cold_starts if droppable else 0)):
                    turn = order[n % 3:] + order[:n % 3]
                    into = warm if n < starts else cold
                    log(f"start round {n + 1} ({'warm' if n < starts else 'page cache dropped'})")
                    for name in turn:
                        if n >= starts:
                            drop_page_cache()
                        into[name].append(start_once(desktop, watch, programs[name],
                                                     titles[name]))
                resident_memory = memory(desktop, watch, programs)
            finally:
                watch.close()
                server.terminate()
                server.wait()
    return {"warm": {k: quartiles(v) for k, v in warm.items()},
            "cold": {k: quartiles(v) for k, v in cold.items()} if droppable else None,
            "memory": resident_memory, "droppable": droppable}


# --- the report ------------------------------------------------------------

def mb(size):
    return f"{size / MB:.2f} MB"


def met(value, goal):
    return "met" if value <= goal else "missed"


def section(heading, info, size, timing):
    trimmed, untrimmed = size["program"], size["untrimmed"]
    bare, bare_old = size["bare/bare_window"], size["bare-untrimmed/bare_window"]
    box, box_old = size["bare/bare_notice"], size["bare-untrimmed/bare_notice"]
    compiler = run([MINGW + "g++-posix", "-dumpfullversion"]).strip()
    lines = [
        heading,
        "",
        f"`bench/run --windows`, program built from {info['commit']} on {info['cpu']}: "
        "MinGW-w64 g++ " + compiler + " (posix threads), Release, everything static. "
        "*Trimmed* is the Qt of `scripts/build-windows-deps` (features switched off, some sources edited, -Oz, "
        "a section per function and datum, made COMDAT) linked by lld with `--gc-sections` "
        "as `cmake/windows-toolchain.cmake` links; *untrimmed* is the Qt the script built "
        f"before (commit {UNTRIMMED_SCRIPT_COMMIT}), linked with `-static` alone. The bare "
        "programs are `bench/bare_window.cpp` (a QApplication and one shown QWidget) and "
        "`bench/bare_notice.cpp` (a QMessageBox with the notice's title and text). "
        "Stripped with `strip`; 1 MB = 1,000,000 bytes.",
        "",
        "| figure | trimmed | untrimmed | goal | |",
        "|---|---:|---:|---:|---|",
        f"| lumaqi.exe, stripped | {mb(trimmed['stripped'])} | {mb(untrimmed['stripped'])} | "
        f"≤ {mb(GOALS['lumaqi.exe'])} | {met(trimmed['stripped'], GOALS['lumaqi.exe'])} |",
        f"| installer (NSIS, LZMA) | {mb(trimmed['installer'])} | {mb(untrimmed['installer'])}"
        f" | ≤ {mb(GOALS['installer'])} | {met(trimmed['installer'], GOALS['installer'])} |",
        f"| zip | {mb(trimmed['zip'])} | {mb(untrimmed['zip'])} | | |",
        f"| bare window, stripped | {mb(bare['stripped'])} | {mb(bare_old['stripped'])} | | |",
        f"| bare message box, stripped | {mb(box['stripped'])} | {mb(box_old['stripped'])} "
        "| | |",
        f"| lumaqi.exe, as linked | {mb(trimmed['built'])} | {mb(untrimmed['built'])} | | |",
        "",
    ]
    warm, cold = timing["warm"], timing["cold"]
    ratio = warm["lumaqi"]["median"] / warm["bare_notice"]["median"]

    def row(name, label, figures, ref):
        f = figures[name]
        return (f"| {label} | {f['median']:.0f} ms | {f['q1']:.0f}–{f['q3']:.0f} ms | "
                f"{f['median'] / figures[ref]['median']:.2f}× |")

    lines += [
        "Exec → the first window mapped under Wine (" + run(["wine", "--version"]).strip()
        + ") on Xvfb with no window manager, one Wine prefix and one persistent wineserver, "
        "the three programs (trimmed, stripped) taking turns, after one uncounted start of "
        "each; "
        f"{warm['lumaqi']['n']} starts each. For lumaqi.exe and the bare box that window "
        "is the notice; each program is ended once it is mapped.",
        "",
        "| program | median | quartiles | to the bare box |",
        "|---|---:|---:|---:|",
        row("lumaqi", "lumaqi.exe → notice", warm, "bare_notice"),
        row("bare_notice", "bare message box", warm, "bare_notice"),
        row("bare_window", "bare window", warm, "bare_notice"),
        "",
        f"Goal: exec → notice ≤ {GOALS['start']:.1f}× the bare box: {ratio:.2f}×, "
        f"{met(ratio, GOALS['start'])}.",
        "",
    ]
    if cold:
        lines += [
            f"The same with the page cache dropped (`echo 3 > /proc/sys/vm/drop_caches`) "
            f"before every start, {cold['lumaqi']['n']} starts each:",
            "",
            "| program | median | quartiles | to the bare box |",
            "|---|---:|---:|---:|",
            row("lumaqi", "lumaqi.exe → notice", cold, "bare_notice"),
            row("bare_notice", "bare message box", cold, "bare_notice"),
            row("bare_window", "bare window", cold, "bare_notice"),
            "",
        ]
    else:
        lines += ["This machine does not let the page cache be dropped "
                  "(`/proc/sys/vm/drop_caches` is not writable): no cold-cache figures.", ""]
    mem = timing["memory"]
    lines += [
        "Resident memory of the Wine process (`/proc/<pid>/status`), lumaqi.exe 2 s after its "
        "menu page shows, the bare window 2 s after it maps (trimmed builds):",
        "",
        "| process | VmRSS | RssAnon | RssFile |",
        "|---|---:|---:|---:|",
    ]
    for name, label in (("lumaqi", "lumaqi.exe in the menu"), ("bare_window", "bare window")):
        v = mem[name]
        lines.append(f"| {label} | " + " | ".join(
            f"{v[k] / 1048576:.1f} MiB" for k in ("VmRSS", "RssAnon", "RssFile")) + " |")
    libraries, objects = size["contributors"]
    total = sum(libraries.values())
    lines += [
        "",
        "What the trimmed lumaqi.exe is made of: its sections, stripped (`objdump -h`), and "
        "what the link kept from each library (the link map, sections other than debug "
        f"information, {mb(total)} in all):",
        "",
        "| section | size |",
        "|---|---:|",
    ]
    lines += [f"| `{name}` | {mb(value)} |" for name, value in size["sections"][:6]]
    lines += ["", "| library | kept |", "|---|---:|"]
    for name, value in sorted(libraries.items(), key=lambda kv: -kv[1])[:8]:
        lines.append(f"| `{name}` | {mb(value)} |")
    lines += ["", "| largest objects kept | size |", "|---|---:|"]
    for name, value in sorted(objects.items(), key=lambda kv: -kv[1])[:12]:
        lines.append(f"| `{name}` | {value / 1000:.0f} kB |")
    lines += [
        "",
        "What `lumaqi.exe` imports (`objdump -p`, DLL names), all of them part of Windows: "
        + ", ".join(f"`{name}`" for name in sorted(size["imports"], key=str.lower)) + ".",
        "",
    ]
    return lines


def figures(heading, info, quick=False):
    build_all()
    size = sizes()
    timing = wine_figures(3 if quick else STARTS, 3 if quick else COLD_STARTS)
    return section(heading, info, size, timing)
