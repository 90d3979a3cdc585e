#!/usr/bin/python3
"""A double-click on a function button, as people double-click anything: the
first click opens the preview, and the second press, landing on the slide
picture that has just come up under the pointer, must not open the promotion
page. A press on the slide after that opens it as always.

usage: test_double_click.py PROGRAM
Screenshots go to ./screenshots/double-click under the working directory.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import screen as s  # noqa: E402

# Well inside Qt's double-click interval on X11 (400 ms), and long enough for
# the preview to be on screen under the pointer when the second press comes.
SECOND_PRESS_AFTER_MS = 200
# For an address that a press may have handed to xdg-open to arrive.
QUIET_PERIOD = 2.0



class DoubleClickTest:
    def __init__(self, desktop, checks, shots):
        self.d = desktop
        self.c = checks
        self.shots = shots

    def run(self, binary):
        d, c = self.d, self.c
        self.program, launcher = s.past_the_notice(d, binary)
        d.wait_recorded(1)  # the notice's own
        s.wait_menu(d, launcher)
        d.wait_active(launcher)

        # The button's middle lies over the slide picture once the preview is up.
        ox, oy = d.client_geometry(launcher)[:2]
        x, y = s.centre(s.MENU_BUTTONS["读得快"])
        d.move_pointer(ox + x, oy + y)
        before = len(d.recorded())
        d.wait_pressable(launcher)
        # The second press is meant to meet the guard: it goes at once.
        d.press_now(repeat=2, delay_ms=SECOND_PRESS_AFTER_MS)
        preview = d.wait_window(h.PREVIEW_TITLE, pid=self.program.pid)
        d.wait_active(preview)
        px, py, pw, ph = d.client_geometry(preview)
        sx, sy, sw, sh = s.SLIDE_BOX
        c.check(px + sx <= ox + x < px + sx + sw and py + sy <= oy + y < py + sy + sh,
                "the double-clicked button lies under the preview's slide picture")
        time.sleep(QUIET_PERIOD)
        previews = [w for w, pid, title in d.clients()
                    if title == h.PREVIEW_TITLE and pid == self.program.pid]
        c.equal(len(previews), 1, "the double-click opens one preview")
        c.equal(d.recorded()[before:], [], "the double-click opens no promotion page")
        h.save_screenshot(self.shots, "after-double-click.png", d.screenshot())

        d.click(preview, *s.centre(s.SLIDE_BOX))
        d.wait_recorded(before + 1)
        time.sleep(QUIET_PERIOD)
        c.equal(d.recorded()[before:], [h.DEFAULT_PROMOTION_ADDRESS],
                "a later click on the slide opens the promotion page once")

        d.key("Escape")
        d.wait_window_gone(preview)
        d.wait_active(launcher)
        d.key("Escape")
        c.equal(self.program.wait_exit(), 0, "exit code")


def main():
    binary = os.path.abspath(sys.argv[1])
    return h.run_desktop_test("test_double_click", "double-click",
                              lambda desktop, checks, shots: DoubleClickTest(desktop, checks,
                                                                             shots),
                              binary)


if __name__ == "__main__":
    sys.exit(main())
