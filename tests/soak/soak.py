#!/usr/bin/python3
"""Drives the real program through many preview openings and checks it holds up.

usage: soak.py PROGRAM [OPENINGS] [SOURCE_DIR]

Between openings it uses every control of the preview (pause, continue, the
order button, a left and a right press on the slide, the link) and closes it
with Esc. At the end: no crash, no Qt warning about the program's own objects,
memory grown by the slides' copies only, exit code 0 after Esc on the launcher.
Not a test: it takes minutes. Prints a table of what it saw.
"""

import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop"))

import harness as h  # noqa: E402
import screen as s  # noqa: E402

BUTTONS = ["读得快", "写得快", "算得快", "记得快"]
OWN_WARNING = re.compile(r"(QWidget|QObject|QTimer|QPainter|QPixmap|QImage|ui::|shell::)")


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def slide_bytes(source):
    folder = os.path.join(source, "src", "content", "pictures")
    return sum(os.path.getsize(os.path.join(folder, f"slide_{n}.jpg")) for n in range(1, 8))


def centre(box):
    x, y, w, hh = box
    return x + w // 2, y + hh // 2


def main():
    binary = os.path.abspath(sys.argv[1])
    openings = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    source = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else os.path.dirname(
        os.path.dirname(HERE))
    per_opening = slide_bytes(source)
    checks = h.Checks("soak")
    with h.Desktop() as d:
        program = d.launch(binary)
        notice = d.wait_window(h.NOTICE_TITLE)
        d.wait_active(notice)
        d.key("Return", window=notice)
        launcher = d.wait_window(h.LAUNCHER_TITLE)
        origin = d.client_geometry(launcher)[:2]
        loading = d.screenshot(box=(*origin, 673, 488))
        h.wait_until(lambda: s.menu_is_up(d.screenshot(box=(*origin, 673, 488)), loading), 40,
                     "the menu page")
        # One opening first, so that fonts, caches and Qt's own lazily made
        # objects exist before the baseline is read.
        started = time.monotonic()
        rss_before = None
        for i in range(openings + 1):
            name = BUTTONS[i % 4]
            d.click(launcher, *centre(s.MENU_BUTTONS[name]))
            preview = d.wait_window(h.PREVIEW_TITLE, timeout=10)
            d.click(preview, *centre(s.PAUSE_BUTTON))
            d.click(preview, *centre(s.PAUSE_BUTTON))
            d.click(preview, *centre(s.ORDER_BUTTON))
            d.click(preview, 500, 300)
            d.click(preview, 500, 300, button=3)
            d.click(preview, *centre(s.PREVIEW_LINK))
            d.key("Escape")  # the preview has the focus
            d.wait_window_gone(preview, timeout=10)
            if not program.running():
                checks.fatal("the program", f"ended during opening {i}")
                break
            if rss_before is None:
                time.sleep(0.5)
                rss_before = rss_kib(program.pid)
            if i and i % 50 == 0:
                print(f"     {i} openings, {rss_kib(program.pid)} KiB resident", flush=True)
        elapsed = time.monotonic() - started
        time.sleep(0.5)
        rss_after = rss_kib(program.pid) if program.running() else 0
        d.key("Escape")
        code = program.wait_exit(15)
        log = program.log()

    grown = (rss_after - rss_before) * 1024
    expected = openings * per_opening
    own = [line for line in log.splitlines() if OWN_WARNING.search(line)]
    checks.equal(code, 0, "exit code after Esc on the launcher")
    checks.check(not own, "no Qt warning about the program's own objects", "\n".join(own[:5]))
    checks.check(abs(grown - expected) <= 0.05 * expected,
                 "memory grew by the slides' copies only (within 5%)",
                 f"grew {grown} bytes, copies {expected}")
    print()
    print("| openings | list entries | resident before | resident after | grown | 7 copies x openings | exit code | time |")
    print("|---|---|---|---|---|---|---|---|")
    print(f"| {openings} (+1 warm-up) | {7 * (openings + 1)} | {rss_before} KiB | {rss_after} KiB | "
          f"{grown / 1048576:.1f} MiB | {expected / 1048576:.1f} MiB | {code} | {elapsed:.0f} s |")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
