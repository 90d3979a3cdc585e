#!/usr/bin/python3
"""The launcher and the preview on screens too small for them: a window that
fits the work area opens exactly centred, one that does not opens at the work
area's left or top edge (per direction), so that its title bar, and as much of
the window as the screen can hold, is on screen. Run on 800x600 and 640x480,
and at a scale factor of 2 on 1920x1080 (960x540 logical pixels).

usage: test_small_screens.py PROGRAM
Screenshots go to ./screenshots/small-screens under the working directory.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import screen as s  # noqa: E402

LAUNCHER_OUTER = (675, 509)
PREVIEW_OUTER = (993, 630)
PREVIEW_BUTTONS = {"暂停播放": s.PAUSE_BUTTON, "在线订购": s.ORDER_BUTTON}
# At scale 2 openbox's 1-pixel borders are half a logical pixel: sizes and
# places may be off by one device pixel.
SLACK = {1: 0, 2: 1}



def expected_frame(screen, outer, scale):
    """Centred where it fits, else at the edge, in each direction; device pixels."""
    place = []
    for length, size in zip(screen, outer):
        logical = length // scale
        place.append((logical - size) // 2 * scale if size <= logical else 0)
    return (*place, outer[0] * scale, outer[1] * scale)


def on_screen(box, screen):
    x, y, w, hh = box
    return x >= 0 and y >= 0 and x + w <= screen[0] and y + hh <= screen[1]


class SmallScreenTest:
    def __init__(self, desktop, checks, shots, screen, scale):
        self.d = desktop
        self.c = checks
        self.shots = shots
        self.screen = screen
        self.scale = scale
        self.name = f"{screen[0]}x{screen[1]}" + (f" at scale {scale}" if scale != 1 else "")

    def save(self, what):
        tag = self.name.replace(" ", "-")
        h.save_screenshot(self.shots, f"{tag}-{what}.png", self.d.screenshot())

    def device(self, box):
        return tuple(self.scale * v for v in box)

    def run(self, binary):
        d, c = self.d, self.c
        extra = {"QT_SCALE_FACTOR": str(self.scale)} if self.scale != 1 else None
        self.program, launcher = s.past_the_notice(d, binary, extra_env=extra)
        self.placed(launcher, "launcher", LAUNCHER_OUTER)
        s.wait_menu(d, launcher, scale=self.scale)
        for caption, box in s.MENU_BUTTONS.items():
            c.check(on_screen(self.in_client(launcher, box), self.screen),
                    f"{self.name}: the launcher's button {caption} is on screen")
        self.save("launcher")

        d.wait_active(launcher)
        d.click(launcher, *self.device(s.centre(s.MENU_BUTTONS["读得快"])))
        preview = d.wait_window(h.PREVIEW_TITLE, pid=self.program.pid)
        d.wait_active(preview)
        self.placed(preview, "preview", PREVIEW_OUTER)
        self.save("preview")
        for caption, box in PREVIEW_BUTTONS.items():
            x, y = self.in_client(preview, box)[:2]
            w, hh = self.device(box[2:])
            shown = (max(0, min(self.screen[0], x + w) - max(0, x)) *
                     max(0, min(self.screen[1], y + hh) - max(0, y)))
            print(f"     {self.name}: {caption} at ({x}, {y}), {shown} of {w * hh} "
                  "pixels on screen")
        if self.screen == (800, 600):
            self.order_button(preview)
        d.key("Escape")
        d.wait_window_gone(preview)
        d.wait_active(launcher)
        d.key("Escape")
        c.equal(self.program.wait_exit(), 0, f"{self.name}: exit code")

    def in_client(self, window, box):
        ox, oy = self.d.client_geometry(window)[:2]
        x, y, w, hh = self.device(box)
        return ox + x, oy + y, w, hh

    def placed(self, window, what, outer):
        d, c = self.d, self.c
        want = expected_frame(self.screen, outer, self.scale)
        slack = SLACK[self.scale]
        seen = []

        def right():
            frame = d.frame_geometry(window)
            seen.append(frame)
            return all(abs(a - b) <= slack for a, b in zip(frame, want))

        # Right after the map openbox may still be framing the window.
        ok = h.poll(right, 10, interval=0.1)
        c.check(ok, f"{self.name}: the {what}'s frame is at {want[:2]}, {want[2]}x{want[3]}",
                f"last seen at {seen[-1][:2]}, {seen[-1][2]}x{seen[-1][3]}")
        x, y, w, _ = seen[-1]
        extents = d.frame_extents(window)
        title = extents[2] if extents else 0
        visible = (x, y, min(w, self.screen[0] - x), title)
        c.check(title > 0 and on_screen(visible, self.screen) and visible[2] > 0,
                f"{self.name}: the {what}'s title bar is on screen",
                f"frame at ({x}, {y}), title bar {title} pixels high")

    def order_button(self, preview):
        """On 800x600 the preview's right part is off screen: a person drags it
        by its title bar until 在线订购 shows, and clicks it."""
        d, c = self.d, self.c
        x, y, w, hh = self.in_client(preview, s.ORDER_BUTTON)
        c.check(not on_screen((x, y, w, hh), self.screen),
                f"{self.name}: 在线订购 lies beyond the screen's right edge")
        fx, fy = d.frame_geometry(preview)[:2]
        shift = x + w - self.screen[0] + 40
        d.drag((fx + 400, fy + 8), (fx + 400 - shift, fy + 8))
        h.wait_until(lambda: d.frame_geometry(preview)[0] <= fx - shift + 5, h.EVENTUALLY,
                     "the preview to follow the drag")
        x, y, w, hh = self.in_client(preview, s.ORDER_BUTTON)
        c.check(on_screen((x, y, w, hh // 2), self.screen),
                f"{self.name}: dragged left, 在线订购 is on screen")
        before = len(d.recorded())
        d.move_pointer(x + w // 2, min(y + hh // 2, self.screen[1] - 4))
        d.click_here(preview)
        recorded = d.wait_recorded(before + 1)
        c.equal(recorded[before:], [h.DEFAULT_PROMOTION_ADDRESS],
                f"{self.name}: clicking 在线订购 opens the promotion page")
        self.save("order-clicked")


def main():
    binary = os.path.abspath(sys.argv[1])
    code = 0
    for screen, scale in (((800, 600), 1), ((640, 480), 1), ((1920, 1080), 2)):
        code |= h.run_desktop_test(
            f"test_small_screens {screen[0]}x{screen[1]} scale {scale}", "small-screens",
            lambda desktop, checks, shots, screen=screen, scale=scale: SmallScreenTest(
                desktop, checks, shots, screen, scale),
            binary, screen=screen)
    return code


if __name__ == "__main__":
    sys.exit(main())
