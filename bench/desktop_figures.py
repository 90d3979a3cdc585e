#!/usr/bin/python3
"""The figures of the real program on a private X server, for bench/run.

Each job starts its own Xvfb with openbox (the desktop tests' harness), so
jobs can run side by side, and prints one JSON object on stdout; progress goes
to stderr.

  startup  --runs N   exec -> notice mapped, notice unmapped -> launcher mapped,
                      beside feh showing slide_1.jpg, a bare Qt window and a
                      bare Qt message box followed by a bare window; the four
                      take turns
  idle     --what menu|slideshow|bare|bare-notice --seconds S
                      CPU time used over S seconds of doing nothing, and the
                      resident memory at the end (bare-notice: the bare Qt
                      message box answered, its bare window showing)
  openings --count N  resident memory after each of N preview openings
  stall    --wm yes|no --count N
                      the longest stall of the UI thread while the preview
                      opens (bench/open_stall.cpp), beside the earlier polling
                      wait, on an X server with openbox or with none

CPU time is the process-wide CPU clock (every thread, also those that have
ended), read to the nanosecond; /proc/PID/stat counts in 10 ms ticks.
"""

import argparse
import ctypes
import json
import os
import select
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "desktop"))

import harness as h  # noqa: E402
import screen as s  # noqa: E402

CLIENT_AREA = (673, 488)  # the launcher's client area, frame excluded
# A notice is answered as a person would: once it has been read, not the
# instant it appears.
READING_TIME = 0.5


def log(text):
    print(text, file=sys.stderr, flush=True)


def cpu_seconds(pid):
    # The kernel's process-wide CPU clock of another process: ~pid << 3 | 2.
    return time.clock_gettime(ctypes.c_int32(((~pid) << 3) | 2).value)


def memory_kib(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "RssAnon", "RssFile", "RssShmem"):
                values[key] = int(rest.split()[0])
    return values


class EventWatcher:
    """map_watch on the desktop's display: its lines as (kind, client id, time)."""

    def __init__(self, desktop, path, *arguments):
        self.process = subprocess.Popen([path, *arguments], env=desktop.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, start_new_session=True)
        self.pending = b""
        if self.line(10) != "ready":
            raise h.HarnessError("map_watch did not start")

    def line(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 4096)
                if not chunk:
                    raise h.HarnessError("map_watch exited")
                self.pending += chunk
        text, self.pending = self.pending.split(b"\n", 1)
        return text.decode()

    def drain(self):
        while self.line(0) is not None:
            pass

    def next_event(self, kind, window=None, timeout=15):
        deadline = time.monotonic() + timeout
        while True:
            text = self.line(max(0.0, deadline - time.monotonic()))
            if text is None:
                raise h.HarnessError(f"no {kind} event in time")
            got, client, stamp = text.split()
            client = int(client, 16)
            if got == kind and (window is None or client == window):
                return client, float(stamp)

    def close(self):
        self.process.kill()
        self.process.wait()


def launch(desktop, argv, log_name):
    """Like the harness's launch, with arguments; the desktop ends it when left."""
    with open(os.path.join(desktop.folder, log_name), "w") as out:
        process = subprocess.Popen(argv, env=desktop.env, cwd=desktop.home,
                                   stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT, start_new_session=True)
    program = h.Program(process, time.monotonic(), os.path.join(desktop.folder, log_name))
    desktop._programs.append(program)
    return program


def xdotool(desktop, *args):
    desktop.tool(["xdotool", *args])


# --- start-up ---------------------------------------------------------------

def time_program(desktop, watcher, binary):
    watcher.drain()
    before = len(desktop.recorded())
    start = time.monotonic()
    program = launch(desktop, [binary], "program.log")
    notice, notice_mapped = watcher.next_event("map")
    desktop.wait_active(notice)
    if desktop.find_window(h.NOTICE_TITLE, pid=program.pid) != notice:
        raise h.HarnessError("the first window mapped is not the notice box")
    time.sleep(READING_TIME)
    answered = time.monotonic()
    xdotool(desktop, "key", "Return")
    _, notice_unmapped = watcher.next_event("unmap", notice)
    launcher, launcher_mapped = watcher.next_event("map")
    if desktop.find_window(h.LAUNCHER_TITLE, pid=program.pid) != launcher:
        raise h.HarnessError("the window mapped after the notice is not the launcher")
    desktop.wait_recorded(before + 1)
    desktop.wait_active(launcher)
    desktop.key("Escape")
    if program.wait_exit(10) != 0:
        raise h.HarnessError("the program did not exit with 0")
    return {"notice": notice_mapped - start,
            "launcher": launcher_mapped - notice_unmapped,
            "launcher_from_return": launcher_mapped - answered}


def time_first_map(desktop, watcher, argv, log_name):
    watcher.drain()
    start = time.monotonic()
    program = launch(desktop, argv, log_name)
    _, mapped = watcher.next_event("map")
    program.process.terminate()
    program.wait_exit(10)
    return mapped - start


def time_bare_notice(desktop, watcher, binary):
    watcher.drain()
    start = time.monotonic()
    program = launch(desktop, [binary], "bare-notice.log")
    box, box_mapped = watcher.next_event("map")
    desktop.wait_active(box)
    time.sleep(READING_TIME)
    answered = time.monotonic()
    xdotool(desktop, "key", "Return")
    _, box_unmapped = watcher.next_event("unmap", box)
    _, window_mapped = watcher.next_event("map")
    program.process.terminate()
    program.wait_exit(10)
    return {"notice": box_mapped - start, "launcher": window_mapped - box_unmapped,
            "launcher_from_return": window_mapped - answered}


def startup(args):
    picture = os.path.join(args.source, "src", "content", "pictures", "slide_1.jpg")
    feh = ["feh", picture]
    result = {"program": [], "bare": [], "feh": [], "bare_notice": []}
    with h.Desktop() as desktop:
        watcher = EventWatcher(desktop, args.watcher)
        try:
            kinds = {
                "program": lambda: time_program(desktop, watcher, args.program),
                "bare": lambda: time_first_map(desktop, watcher, [args.bare], "bare.log"),
                "feh": lambda: time_first_map(desktop, watcher, feh, "feh.log"),
                "bare_notice": lambda: time_bare_notice(desktop, watcher, args.bare_notice),
            }
            # One unmeasured start of each fills the private home's caches,
            # which a person's second start finds filled.
            for run in kinds.values():
                run()
            order = list(kinds)
            for n in range(args.runs):
                for name in order[n % 4:] + order[:n % 4]:
                    result[name].append(kinds[name]())
                log(f"startup {n + 1}/{args.runs}: notice "
                    f"{result['program'][-1]['notice'] * 1000:.1f} ms, feh "
                    f"{result['feh'][-1] * 1000:.1f} ms, bare {result['bare'][-1] * 1000:.1f} ms")
        finally:
            watcher.close()
    return result


# --- the program in its menu ------------------------------------------------

def to_menu(desktop, watcher, binary):
    """Starts the program, answers the notice and waits for the menu page."""
    watcher.drain()
    program = launch(desktop, [binary], "program.log")
    notice, _ = watcher.next_event("map")
    desktop.wait_active(notice)
    # Through XTEST, not sent to the window: when the press closes the window
    # first, a release sent to it fails and the server goes on repeating the
    # key it thinks is held, 25 presses a second into the launcher.
    xdotool(desktop, "key", "Return")
    launcher, _ = watcher.next_event("map")
    origin = desktop.client_geometry(launcher)[:2]
    loading = desktop.screenshot(box=(*origin, *CLIENT_AREA))
    h.wait_until(lambda: s.menu_is_up(desktop.screenshot(box=(*origin, *CLIENT_AREA)), loading),
                 30, "the menu page", interval=0.2)
    return program, launcher


def centre(box):
    x, y, width, height = box
    return x + width // 2, y + height // 2


def idle(args):
    with h.Desktop() as desktop:
        watcher = EventWatcher(desktop, args.watcher)
        try:
            if args.what == "bare":
                program = launch(desktop, [args.bare], "bare.log")
                watcher.next_event("map")
            elif args.what == "bare-notice":
                program = launch(desktop, [args.bare_notice], "bare-notice.log")
                box, _ = watcher.next_event("map")
                desktop.wait_active(box)
                xdotool(desktop, "key", "Return")
                watcher.next_event("map")
            else:
                program, launcher = to_menu(desktop, watcher, args.program)
                if args.what == "slideshow":
                    desktop.click(launcher, *centre(s.MENU_BUTTONS["读得快"]))
                    watcher.next_event("map")
            # A slide comes every 10 s from the preview's showing: starting
            # half a second after it, 60 s hold six of them.
            time.sleep(0.5 if args.what == "slideshow" else 1.0)
            log(f"idle {args.what}: measuring {args.seconds} s")
            cpu_before = cpu_seconds(program.pid)
            memory_before = memory_kib(program.pid)
            time.sleep(args.seconds)
            cpu_after = cpu_seconds(program.pid)
            memory_after = memory_kib(program.pid)
            if not program.running():
                raise h.HarnessError("the program ended while idle")
        finally:
            watcher.close()
    return {"what": args.what, "seconds": args.seconds, "cpu": cpu_after - cpu_before,
            "memory_before": memory_before, "memory_after": memory_after}


def close_preview(desktop, watcher, preview):
    # Qt hands keys to its focus window, which the preview becomes a little
    # after openbox activates it; a press that came too early is sent again.
    desktop.wait_active(preview)
    for _ in range(20):
        xdotool(desktop, "key", "Escape")
        try:
            watcher.next_event("unmap", preview, timeout=0.5)
            return
        except h.HarnessError:
            continue
    raise h.HarnessError("the preview did not close on Esc")


def openings(args):
    samples = []
    with h.Desktop() as desktop:
        watcher = EventWatcher(desktop, args.watcher)
        try:
            program, launcher = to_menu(desktop, watcher, args.program)
            ox, oy = desktop.client_geometry(launcher)[:2]
            x, y = centre(s.MENU_BUTTONS["读得快"])
            desktop.move_pointer(ox + x, oy + y)
            started = time.monotonic()
            # Opening 0 is the warm-up: fonts, caches and Qt's lazily made
            # objects exist once it is done.
            for n in range(args.count + 1):
                watcher.drain()
                xdotool(desktop, "click", "1")
                preview, _ = watcher.next_event("map", timeout=10)
                close_preview(desktop, watcher, preview)
                time.sleep(0.05)
                if not program.running():
                    raise h.HarnessError(f"the program ended at opening {n}")
                samples.append(memory_kib(program.pid))
                if n % 25 == 0:
                    log(f"openings {n}/{args.count}: {samples[-1]['VmRSS']} KiB resident")
            elapsed = time.monotonic() - started
            desktop.wait_active(launcher)
            desktop.key("Escape")
            code = program.wait_exit(15)
        finally:
            watcher.close()
    return {"count": args.count, "samples": samples, "exit_code": code, "seconds": elapsed}


# --- the stall while a window opens -------------------------------------------

def stall(args):
    with h.Desktop(window_manager=args.wm == "yes") as desktop:
        out = subprocess.run([args.open_stall, str(args.count)], env=desktop.env,
                             cwd=desktop.home, stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=600, check=True).stdout
    for line in out.splitlines():
        if line.startswith("RESULT "):
            values = dict(item.split("=", 1) for item in line.split()[1:])
            return {k: (v if k == "wm" else float(v)) for k, v in values.items()}
    raise h.HarnessError(f"no RESULT line from open_stall:\n{out}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("job", choices=("startup", "idle", "openings", "stall"))
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", default=SOURCE)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--what", choices=("menu", "slideshow", "bare", "bare-notice"),
                        default="menu")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--wm", choices=("yes", "no"), default="yes")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    args.program = os.path.join(build, "src", "lumaqi")
    args.bare = os.path.join(build, "bench", "bare_window")
    args.bare_notice = os.path.join(build, "bench", "bare_notice")
    args.watcher = os.path.join(build, "bench", "map_watch")
    args.open_stall = os.path.join(build, "bench", "open_stall")
    result = {"startup": startup, "idle": idle, "openings": openings,
              "stall": stall}[args.job](args)
    json.dump(result, sys.stdout)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
