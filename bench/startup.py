#!/usr/bin/python3
"""Start-up times of the program next to a bare Qt Widgets window.

On its own Xvfb with openbox (the desktop tests' harness), each run times
  - exec -> the notice box mapped (the program's first window on screen),
  - Return sent to the notice -> the launcher mapped,
  - exec -> the bare window mapped,
with the program and the bare window taking turns, so that a slow spell of
the machine falls on both. Map times come from map_watch, which reads the
window manager's map events as they happen.

usage: startup.py --program PATH --bare PATH --watcher PATH [--runs N]
Prints a Markdown table on stdout.
"""

import argparse
import os
import select
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "desktop"))
import harness as h  # noqa: E402


class Watcher:
    """map_watch on the desktop's display, read line by line."""

    def __init__(self, desktop, path):
        self.process = subprocess.Popen([path], env=desktop.env, stdin=subprocess.DEVNULL,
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

    def next_map(self, timeout):
        """(client id, monotonic time) of the next window the window manager maps."""
        deadline = time.monotonic() + timeout
        while True:
            text = self.line(max(0.0, deadline - time.monotonic()))
            if text is None:
                raise h.HarnessError("no window was mapped in time")
            kind, window, stamp = text.split()
            if kind == "map":
                return int(window, 16), float(stamp)

    def close(self):
        self.process.kill()
        self.process.wait()


def time_program(desktop, watcher, binary):
    watcher.drain()
    before = len(desktop.recorded())
    start = time.monotonic()
    program = desktop.launch(binary)
    notice, notice_mapped = watcher.next_map(15)
    desktop.wait_active(notice)
    if desktop.find_window(h.NOTICE_TITLE, pid=program.pid) != notice:
        raise h.HarnessError("the first window mapped is not the notice box")
    # xdotool straight away: the measured span should hold one process start
    # of it and nothing of the harness.
    answered = time.monotonic()
    desktop.tool(["xdotool", "key", "Return"])
    launcher, launcher_mapped = watcher.next_map(15)
    if desktop.find_window(h.LAUNCHER_TITLE, pid=program.pid) != launcher:
        raise h.HarnessError("the window mapped after the notice is not the launcher")
    # Let the page opener finish before the next start, then end the program.
    desktop.wait_recorded(before + 1)
    desktop.wait_active(launcher)
    desktop.key("Escape")
    if program.wait_exit(10) != 0:
        raise h.HarnessError("the program did not exit with 0")
    return notice_mapped - start, launcher_mapped - answered


def time_bare(desktop, watcher, binary):
    watcher.drain()
    start = time.monotonic()
    program = desktop.launch(binary, log_name="bare.log")
    _, mapped = watcher.next_map(15)
    program.process.terminate()
    program.wait_exit(10)
    return mapped - start


def quartiles(values):
    q1, median, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return median, q1, q3


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--watcher", required=True)
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    if args.runs < 10:
        parser.error("at least 10 runs")

    notice, launcher, bare = [], [], []
    with h.Desktop() as desktop:
        watcher = Watcher(desktop, os.path.abspath(args.watcher))
        try:
            # One start of each first, unmeasured: it fills the private
            # home's font cache, which a person's second start finds filled.
            time_program(desktop, watcher, os.path.abspath(args.program))
            time_bare(desktop, watcher, os.path.abspath(args.bare))
            for run in range(args.runs):
                order = ("program", "bare") if run % 2 == 0 else ("bare", "program")
                for which in order:
                    if which == "program":
                        a, b = time_program(desktop, watcher, os.path.abspath(args.program))
                        notice.append(a)
                        launcher.append(b)
                    else:
                        bare.append(time_bare(desktop, watcher, os.path.abspath(args.bare)))
                print(f"run {run + 1}/{args.runs}: notice {notice[-1] * 1000:.1f} ms, "
                      f"launcher {launcher[-1] * 1000:.1f} ms, bare {bare[-1] * 1000:.1f} ms",
                      file=sys.stderr, flush=True)
        finally:
            watcher.close()

    rows = [
        ("exec → notice box mapped (program)", notice),
        ("Return sent → launcher mapped (program)", launcher),
        ("exec → window mapped (bare Qt window)", bare),
    ]
    print(f"Start-up on Xvfb 1280×1024 with openbox, {args.runs} interleaved runs "
          f"(after one unmeasured start of each), {os.cpu_count()} CPUs.\n")
    print("| measure | median (ms) | Q1 (ms) | Q3 (ms) | min (ms) | max (ms) |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, values in rows:
        median, q1, q3 = quartiles(values)
        print(f"| {name} | {median * 1000:.1f} | {q1 * 1000:.1f} | {q3 * 1000:.1f} | "
              f"{min(values) * 1000:.1f} | {max(values) * 1000:.1f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
