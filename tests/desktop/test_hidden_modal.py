#!/usr/bin/python3
"""The preview minimised or hidden by the window manager, which offers that
whatever the window asks: the launcher it blocks must not look frozen. A click
on it or its activation brings the preview back, active, while the launcher
itself stays blocked.

usage: test_hidden_modal.py PROGRAM
Screenshots go to ./screenshots/hidden-modal under the working directory.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import screen as s  # noqa: E402

# The focus that the window manager hands on to the launcher as the preview
# leaves the screen is no request for the preview: the program takes only a
# focus that comes 0.5 s or more after it saw the preview go as one. Waiting
# this long after the preview is seen gone leaves room for a program that is
# slow to see it on a busy machine.
FOCUS_HANDED_ON = 0.5 + 2.5



class HiddenModalTest:
    def __init__(self, desktop, checks, shots):
        self.d = desktop
        self.c = checks
        self.shots = shots

    def run(self, binary):
        d, c = self.d, self.c
        self.program, self.launcher = s.past_the_notice(d, binary)
        s.wait_menu(d, self.launcher)
        d.wait_active(self.launcher)
        d.click(self.launcher, *s.centre(s.MENU_BUTTONS["读得快"]))
        self.preview = d.wait_window(h.PREVIEW_TITLE, pid=self.program.pid)
        d.wait_active(self.preview)

        self.minimise()
        # (a) A click on the launcher's menu button: the preview comes back and
        # the click itself does nothing.
        d.click(self.launcher, *s.centre(s.MENU_BUTTONS["写得快"]))
        self.back("a click on the launcher")
        self.still_blocked()

        # (b) The launcher activated through the window manager.
        self.minimise()
        d.tool(["wmctrl", "-i", "-a", hex(self.launcher)])
        self.back("activating the launcher with wmctrl")

        # (c) The window manager's show-desktop, then the launcher activated.
        d.tool(["wmctrl", "-k", "on"])
        h.wait_until(lambda: not d.is_viewable(self.preview), h.EVENTUALLY,
                     "show-desktop to hide the preview")
        time.sleep(FOCUS_HANDED_ON)
        d.tool(["xdotool", "windowactivate", str(self.launcher)], check=False)
        self.back("activating the launcher after show-desktop")
        h.save_screenshot(self.shots, "preview-back.png", d.screenshot())

        d.key("Escape")
        d.wait_window_gone(self.preview)
        d.wait_active(self.launcher)
        d.click(self.launcher, *s.centre(s.MENU_BUTTONS["记得快"]))
        again = h.poll(lambda: d.find_window(h.PREVIEW_TITLE, pid=self.program.pid), h.EVENTUALLY)
        c.check(again is not None, "once the preview is closed the launcher works again")
        if again:
            d.wait_active(again)
            d.key("Escape")
            d.wait_window_gone(again)
        d.wait_active(self.launcher)
        d.key("Escape")
        c.equal(self.program.wait_exit(), 0, "exit code")

    def minimise(self):
        d = self.d
        d.tool(["xdotool", "windowminimize", str(self.preview)])
        h.wait_until(lambda: not d.is_viewable(self.preview), h.EVENTUALLY,
                     "the window manager to minimise the preview")
        time.sleep(FOCUS_HANDED_ON)
        self.c.check(not d.is_viewable(self.preview),
                     "the minimised preview stays away until the launcher is used")

    def back(self, what):
        d, c = self.d, self.c
        mapped = h.poll(lambda: d.is_viewable(self.preview), h.EVENTUALLY)
        active = mapped and h.poll(lambda: d.active_window() == self.preview, h.EVENTUALLY)
        if not c.check(mapped and active, f"{what} brings the preview back, active",
                       f"viewable {d.is_viewable(self.preview)}, active window "
                       f"0x{d.active_window() or 0:x}, preview 0x{self.preview:x}"):
            h.save_screenshot(self.shots, "not-back.png", d.screenshot())
            raise h.HarnessError(f"the preview did not come back after {what}")
        c.check("_NET_WM_STATE_HIDDEN" not in d.window_state(self.preview),
                f"{what}: the preview is no longer minimised")

    def still_blocked(self):
        d, c = self.d, self.c
        # Only one preview: the click on 写得快 opened nothing; the launcher is
        # still under the preview, so a second click must not reach it either.
        previews = [w for w, pid, title in d.clients()
                    if title == h.PREVIEW_TITLE and pid == self.program.pid]
        c.equal(len(previews), 1, "the click that brought the preview back opened nothing")
        d.tool(["xdotool", "windowactivate", str(self.launcher)], check=False)
        d.wait_active(self.preview)
        c.check(d.is_viewable(self.launcher), "the launcher stays on screen")
        c.check(self.program.running(), "the program is still running")


def main():
    binary = os.path.abspath(sys.argv[1])
    return h.run_desktop_test("test_hidden_modal", "hidden-modal",
                              lambda desktop, checks, shots: HiddenModalTest(desktop, checks,
                                                                             shots),
                              binary)


if __name__ == "__main__":
    sys.exit(main())
