#!/usr/bin/python3
"""The launcher and the preview under a window manager that frames windows as
a busy one does (late_frame_wm): it maps a new window where it puts new
windows, moves it where the window asked to be only a step later, and
announces the frame after that, answering no request for it. Moves the
window manager makes before the frame is known are not the person's: both
windows still end up centred at their outer size. A new frame (a taller title
bar) centres a window again while the person has not moved it, and leaves it
where the person put it once they have.

usage: test_late_frame.py PROGRAM WINDOW_MANAGER
Screenshots go to ./screenshots/late-frame under the working directory.
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktops  # noqa: E402
import harness as h  # noqa: E402
import screen as s  # noqa: E402

# left, right, top, bottom, as _NET_FRAME_EXTENTS gives them: a title bar and
# borders of sizes no real window manager here uses.
FRAME = (3, 3, 23, 5)
# Between the window manager's steps: far longer than the program takes to
# show a window, so that every step comes after the program is waiting.
STEP_MS = int(500 * h.SLOWDOWN)
LAUNCHER_OUTER = (675, 509)
PREVIEW_OUTER = (993, 630)
# Where the person moves the launcher (the client area's top-left corner).
MOVED_TO = (120, 80)
SCREEN_W, SCREEN_H = h.SCREEN_SIZE


def centred(outer):
    w, h_ = outer
    return ((SCREEN_W - w) // 2, (SCREEN_H - h_) // 2, w, h_)


class LateFrameDesktop(h.Desktop):
    window_manager_binary = None

    def _start_window_manager(self):
        left, right, top, bottom = FRAME
        with open(os.path.join(self.folder, "late-frame-wm.log"), "w") as log:
            self._wm = subprocess.Popen(
                [self.window_manager_binary, str(left), str(top), str(right), str(bottom),
                 str(STEP_MS)], env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                start_new_session=True, cwd=self.home)

        def managed():
            if self._wm.poll() is not None:
                raise h.HarnessError(f"late_frame_wm exited at start ({self._wm.returncode})")
            return "late-frame" in (desktops.managing_window_manager(self) or "")

        h.wait_until(managed, h.EVENTUALLY, "late_frame_wm to manage the screen")

    def retheme(self):
        self._wm.send_signal(signal.SIGUSR1)


class LateFrameTest:
    def __init__(self, desktop, checks, shots):
        self.d = desktop
        self.c = checks
        self.shots = shots

    def frame_of(self, window):
        x, y, w, h_ = self.d.client_geometry(window)
        extents = self.d.frame_extents(window)
        if extents is None:
            return None
        left, right, top, bottom = extents
        return (x - left, y - top, w + left + right, h_ + top + bottom)

    def settles(self, name, window, outer, extents, where=None):
        """Waits until the window manager has announced these extents and the
        frame is at the outer size (and where given, or centred)."""
        d, c = self.d, self.c
        expected = where or centred(outer)[:2]
        h.poll(lambda: d.frame_extents(window) == extents and
               self.frame_of(window) == tuple(expected) + tuple(outer), h.EVENTUALLY / 2)
        c.equal(d.frame_extents(window), extents, f"the {name}'s frame is announced")
        frame = self.frame_of(window)
        c.equal(frame and frame[2:], outer, f"the {name}'s outer frame is {outer[0]}x{outer[1]}")
        c.equal(frame and frame[:2], tuple(expected),
                f"the {name} is {'where the person left it' if where else 'centred'}")

    def run(self, binary):
        d, c = self.d, self.c
        self.program, launcher = s.past_the_notice(d, binary)
        c.step("the launcher is mapped")
        self.settles("launcher", launcher, LAUNCHER_OUTER, FRAME)
        s.wait_menu(d, launcher)
        h.save_screenshot(self.shots, "launcher.png", d.screenshot())

        d.click(launcher, *s.centre(s.MENU_BUTTONS["读得快"]))
        preview = d.wait_window(h.PREVIEW_TITLE, pid=self.program.pid)
        c.step("the preview is mapped")
        self.settles("preview", preview, PREVIEW_OUTER, FRAME)
        h.save_screenshot(self.shots, "preview.png", d.screenshot())
        d.wait_active(preview)
        d.key("Escape")
        d.wait_window_gone(preview)
        d.wait_active(launcher)

        # A taller title bar while no one has moved the launcher: centred again.
        taller = (FRAME[0], FRAME[1], FRAME[2] + 10, FRAME[3])
        d.retheme()
        self.settles("launcher with a taller title bar", launcher, LAUNCHER_OUTER, taller)

        # The person moves it (as a pager or a drag does, through the window
        # manager); the next new frame leaves it there.
        d.tool(["xdotool", "windowmove", str(launcher), str(MOVED_TO[0]), str(MOVED_TO[1])])
        h.poll(lambda: d.client_geometry(launcher)[:2] == MOVED_TO, h.EVENTUALLY / 2)
        c.equal(d.client_geometry(launcher)[:2], MOVED_TO, "the person's move is made")
        time.sleep(2 * STEP_MS / 1000)
        c.equal(d.client_geometry(launcher)[:2], MOVED_TO, "the moved launcher stays")
        tallest = (taller[0], taller[1], taller[2] + 10, taller[3])
        d.retheme()
        left, _, top, _ = tallest
        self.settles("moved launcher with a new frame", launcher, LAUNCHER_OUTER, tallest,
                     where=(MOVED_TO[0] - left, MOVED_TO[1] - top))
        time.sleep(2 * STEP_MS / 1000)
        c.equal(d.client_geometry(launcher)[:2], MOVED_TO,
                "the moved launcher is not moved back")

        d.key("Escape")
        c.equal(self.program.wait_exit(), 0, "Esc closes the launcher and the program exits with 0")


def main():
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM WINDOW_MANAGER")
    LateFrameDesktop.window_manager_binary = os.path.abspath(sys.argv[2])
    return h.run_desktop_test("late-frame", "late-frame", LateFrameTest, sys.argv[1],
                              kind=LateFrameDesktop)


if __name__ == "__main__":
    sys.exit(main())
