#!/usr/bin/python3
"""The modal preview on a Wayland session without X11 for the program: mutter
nested in the test's Xvfb with GNOME's session variables, the program on Qt's
wayland platform (as the person who chose QT_QPA_PLATFORM=wayland, or a
session with no Xwayland, gets it). Wayland tells a client nothing of where
its windows are, so both are found in screenshots: the launcher where the
screen changed as it came, the preview by its slides, the only picture of
that many bright colours.

The preview minimised with the compositor's own key (Super+H): the launcher
it blocks must not be left taking nothing with nothing to bring the preview
back. The preview is back on screen, and a click on the launcher shows it
again in front; Esc then closes it, and the program exits 0.

usage: test_wayland_modal.py PROGRAM
Exits with 77 (skipped) when mutter or Qt's wayland plugin is missing.
Screenshots go to ./screenshots/wayland-modal.
"""

import glob
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktops  # noqa: E402
import harness as h  # noqa: E402
import screen as s  # noqa: E402
from PIL import ImageChops  # noqa: E402

LAUNCHER_CLIENT = (675, 509)
# What counts as a bright colour: the slides are full of them; the launcher
# has a few (its books, its link), mutter's background none.
SATURATION = 90
BRIGHTNESS = 120
# The compositor's answer to a key or a click is given this long to show.
SHOWN_WITHIN = 20.0 * h.SLOWDOWN


def missing_parts():
    missing = []
    if not shutil.which("mutter"):
        missing.append("mutter is not installed")
    plugin_dirs = glob.glob("/usr/lib/*/qt6/plugins") + ["/usr/lib/qt6/plugins"]
    if not any(glob.glob(os.path.join(d, "platforms", "libqwayland-*.so")) for d in plugin_dirs):
        missing.append("Qt's wayland platform plugin (qt6-wayland) is not installed")
    return missing


def bright_pixels(image):
    r, g, b = image.convert("RGB").split()
    brightest = ImageChops.lighter(ImageChops.lighter(r, g), b)
    darkest = ImageChops.darker(ImageChops.darker(r, g), b)
    saturated = ImageChops.subtract(brightest, darkest).point(
        lambda v: 255 if v > SATURATION else 0)
    bright = brightest.point(lambda v: 255 if v > BRIGHTNESS else 0)
    return ImageChops.multiply(saturated, bright).histogram()[255]


def changed_box(before, after):
    """The bounding box (x, y, w, h) of what differs between two screenshots."""
    box = ImageChops.difference(before, after).convert("L").point(
        lambda v: 255 if v > 24 else 0).getbbox()
    return None if box is None else (box[0], box[1], box[2] - box[0], box[3] - box[1])


class WaylandModalTest:
    def __init__(self, desktop, checks, shots):
        self.d = desktop
        self.c = checks
        self.shots = shots
        self.program = None

    def shot(self):
        width, height = h.SCREEN_SIZE
        return self.d.screenshot(box=(0, 0, width, height))

    def settled(self, what):
        """A screenshot once two in a row, a second apart, are the same."""
        previous = [None]

        def still():
            shot = self.shot()
            same = previous[0] is not None and not s.differs(shot, previous[0], 0.5)
            previous[0] = shot
            return shot if same else None

        return h.wait_until(still, h.EVENTUALLY, what, interval=1.0)

    def run(self, binary):
        d, c = self.d, self.c
        empty = self.settled("the empty desktop")
        self.program = d.launch(binary, extra_env={"QT_QPA_PLATFORM": "wayland"})
        h.wait_until(lambda: changed_box(empty, self.shot()) is not None, h.EVENTUALLY,
                     "the notice")
        notice = self.settled("the notice drawn")
        c.step("the notice is on screen")
        self.key("Return")
        h.wait_until(lambda: changed_box(notice, self.shot()) is not None, h.EVENTUALLY,
                     "the launcher")

        # The launcher's frame is Qt's own, its client area at the bottom of it.
        def launcher_box():
            box = changed_box(empty, self.shot())
            return box if box and box[2] >= LAUNCHER_CLIENT[0] and \
                box[3] >= LAUNCHER_CLIENT[1] else None

        fx, fy, fw, fh = h.wait_until(launcher_box, h.EVENTUALLY, "the launcher's frame")
        side = (fw - LAUNCHER_CLIENT[0]) // 2
        self.client = (fx + side, fy + fh - side - LAUNCHER_CLIENT[1]) + LAUNCHER_CLIENT
        h.wait_until(lambda: not s.shows_loading_page(self.shot(), origin=self.client[:2]),
                     h.EVENTUALLY, "the menu page", interval=0.5)
        launcher = self.settled("the menu page drawn")
        h.save_screenshot(self.shots, "launcher.png", launcher)
        without = bright_pixels(launcher)

        self.click(*s.centre(s.MENU_BUTTONS["读得快"]))
        h.wait_until(lambda: bright_pixels(self.shot()) > without + 10000, h.EVENTUALLY,
                     "the preview's slides")
        preview = self.settled("the preview drawn")
        h.save_screenshot(self.shots, "preview.png", preview)
        c.step("the preview is on screen")
        shown = bright_pixels(preview)

        def preview_shown():
            return bright_pixels(self.shot()) > (without + shown) // 2

        self.key("super+h")
        # Minimised, or never gone: either way it must be there once the
        # compositor has done what it does with the key.
        time.sleep(2.0 * h.SLOWDOWN)
        back = h.poll(preview_shown, SHOWN_WITHIN)
        after_key = self.shot()
        h.save_screenshot(self.shots, "after-minimise.png", after_key)
        if not c.check(back, "after Super+H the preview is on screen again, not lost behind "
                       "a launcher that takes nothing", f"{bright_pixels(after_key)} bright "
                       f"pixels, {shown} with the preview, {without} without"):
            raise h.HarnessError("the preview was lost: the launcher takes nothing")

        # A click on the launcher: the preview in front of it.
        self.click(*s.centre(s.MENU_BUTTONS["写得快"]))
        time.sleep(2.0 * h.SLOWDOWN)
        front = h.poll(preview_shown, SHOWN_WITHIN)
        clicked = self.shot()
        h.save_screenshot(self.shots, "after-click.png", clicked)
        if not c.check(front, "after a click on the launcher the preview is in front of it",
                       f"{bright_pixels(clicked)} bright pixels, {shown} with the preview"):
            raise h.HarnessError("the preview is not in front: Esc would reach the launcher")

        self.key("Escape")
        gone = h.poll(lambda: bright_pixels(self.shot()) < (without + shown) // 2,
                      SHOWN_WITHIN)
        c.check(gone, "Esc closes the preview")
        time.sleep(1.0 * h.SLOWDOWN)
        self.key("Escape")
        c.equal(self.program.wait_exit(), 0, "Esc closes the launcher and the program exits with 0")

    def key(self, name):
        # To the compositor's window, which hands it to the focused surface:
        # no X window of the program to wait for.
        self.d.tool(["xdotool", "key", name])

    def click(self, x, y):
        cx, cy = self.client[:2]
        self.d.move_pointer(cx + x, cy + y)
        # Qt's double-click guard: no press within the interval of the last
        # change on screen.
        time.sleep(self.d.double_click_interval + 0.5 * h.SLOWDOWN)
        self.d.press_now()


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM")
    missing = missing_parts()
    if missing:
        print("SKIP " + "; ".join(missing), flush=True)
        return desktops.SKIPPED
    return desktops.run_on(desktops.ROWS["mutter"], "wayland-modal", WaylandModalTest,
                           os.path.abspath(sys.argv[1]))


if __name__ == "__main__":
    sys.exit(main())
