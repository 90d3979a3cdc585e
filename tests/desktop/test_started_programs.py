#!/usr/bin/python3
"""What the program starts to open the promotion page, with a default browser
that stays open (xdg-open waits on it, as it does on a real desktop): twenty
presses of 在线订购 in the preview cost the program no thread and no child
each: what it starts is handed away at once, so no zombie can be left.

usage: test_started_programs.py PROGRAM [SOURCE_DIR] [PROMOTION_ADDRESS]
Screenshots go to ./screenshots/started-programs under the working directory.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import screen as s  # noqa: E402

PRESSES = 20


def threads(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    raise h.HarnessError(f"no thread count for {pid}")


class StartedProgramsTest:
    def __init__(self, desktop, checks, address, shots):
        self.d = desktop
        self.c = checks
        self.address = address
        self.shots = shots
        self.program = None

    def run(self, binary):
        d, c = self.d, self.c
        self.program, launcher = s.past_the_notice(d, binary)
        pid = self.program.pid
        d.wait_recorded(1)
        s.wait_menu(d, launcher)
        d.wait_active(launcher)
        x, y, w, hh = s.MENU_BUTTONS["算得快"]
        d.click(launcher, x + w // 2, y + hh // 2)
        preview = d.wait_window(h.PREVIEW_TITLE, pid=pid)
        d.wait_active(preview)

        before = threads(pid)
        x, y, w, hh = s.ORDER_BUTTON
        for n in range(PRESSES):
            d.click(preview, x + w // 2, y + hh // 2)
            d.wait_recorded(2 + n)
        c.equal(d.recorded(), [self.address] * (PRESSES + 1),
                f"{PRESSES} presses of 在线订购 open the promotion page {PRESSES} times")
        c.equal(h.children(pid), [],
                "xdg-open and the browsers keep running, and none of them is the "
                "program's child")
        after = threads(pid)
        c.check(after <= before,
                f"the program has no more threads after {PRESSES} presses than before "
                f"({before})", f"{after} threads")
        h.save_screenshot(self.shots, "after-presses.png", d.screenshot())

        d.end_browsers()
        left = h.poll(lambda: not h.children(pid), h.EVENTUALLY)
        c.check(left, "once the browsers end, every program started is reaped (no zombie)",
                f"children left: {h.children(pid)}")
        c.check(self.program.running(), "the program keeps running")
        d.key("Escape")
        c.check(h.poll(lambda: not d.is_viewable(preview), h.EVENTUALLY), "Esc closes the preview")
        d.wait_active(launcher)
        d.key("Escape")
        c.equal(self.program.wait_exit(), 0, "Esc on the launcher ends the program with 0")


def main():
    binary, _source, address = h.parse_arguments(sys.argv)
    return h.run_desktop_test(
        "test_started_programs", "started-programs",
        lambda desktop, checks, shots: StartedProgramsTest(desktop, checks, address, shots),
        binary, options={"browser_stays": True})


if __name__ == "__main__":
    sys.exit(main())
