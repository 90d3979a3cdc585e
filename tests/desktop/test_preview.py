#!/usr/bin/python3
"""The preview window opened from each menu button: placement, modality, the
slideshow and its pause button, and the order links.

usage: test_preview.py PROGRAM [SOURCE_DIR] [PROMOTION_ADDRESS]
Screenshots go to ./screenshots/preview under the working directory.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import screen as s  # noqa: E402
from PIL import Image  # noqa: E402

SCREEN_W, SCREEN_H = h.SCREEN_SIZE
PREVIEW_FRAME = ((SCREEN_W - 993) // 2, (SCREEN_H - 630) // 2, 993, 630)
# Bounds on the slide period. The test cannot see the moment a slide changes,
# only screenshots before and after it, so it judges by what it knows for
# certain: a change is too early if even the latest moment it can have
# happened is, and too late if even the earliest is. A busy machine only
# widens the window between the two, never fails a program that is right.
EARLIEST_CHANGE = 9.5  # Qt's coarse timers may fire up to 5 % early
LATEST_CHANGE = 14.0
PAUSED_FOR = 11.0
# Resuming shows the next slide in the same handler that sets the caption:
# the slide must have changed by this long after the new caption was seen.
AT_ONCE = 1.0
QUIET_PERIOD = 2.0
PREVIEW_BACKGROUND_SPOT = (3, 300)
SLIDES = [f"slide_{n}.jpg" for n in range(1, 8)]
FIRST_SLIDE = "slide_4.jpg"
# Motif hint bits: functions minimize 0x08, maximize 0x10; decorations
# minimize 0x20, maximize 0x40; bit 0x01 of either means "all".
MWM_FUNCTIONS_FORBIDDEN = 0x01 | 0x08 | 0x10
MWM_DECORATIONS_FORBIDDEN = 0x01 | 0x20 | 0x40


class PreviewTest:
    def __init__(self, desktop, checks, source, address, shots):
        self.d = desktop
        self.c = checks
        self.source = source
        self.address = address
        self.shots = shots
        self.expected_addresses = 0
        self._slides = None

    def save(self, name, image):
        return h.save_screenshot(self.shots, name, image)

    def framed(self, window, shot=None):
        shot = shot or self.d.screenshot()
        x, y, w, h_ = self.d.frame_geometry(window)
        return shot.crop((x, y, x + w, y + h_))

    # --- getting there ----------------------------------------------------

    def run(self, binary):
        d = self.d
        self.program = d.launch(binary)
        d.wait_window(h.NOTICE_TITLE, pid=self.program.pid)
        d.key("Return")
        self.launcher = d.wait_window(h.LAUNCHER_TITLE, pid=self.program.pid)
        d.wait_recorded(1)
        self.expected_addresses = 1
        loading = s.crop(s.settled_launcher(d, self.launcher),
                         (0, 0) + d.client_geometry(self.launcher)[2:],
                         d.client_geometry(self.launcher)[:2])
        h.wait_until(lambda: s.menu_is_up(self.launcher_shot(), loading), h.EVENTUALLY,
                     "the launcher's menu page", interval=0.2)

        extras = {"读得快": self.slideshow, "写得快": self.launcher_is_blocked,
                  "算得快": self.order_links}
        for caption in s.MENU_BUTTONS:
            preview = self.open_preview(caption)
            if caption in extras:
                extras[caption](preview)
            self.close_preview(caption, preview)
        self.finish()

    def launcher_shot(self):
        return self.d.screenshot(box=self.d.client_geometry(self.launcher))

    # --- every opening ----------------------------------------------------

    def open_preview(self, caption):
        d, c = self.d, self.c
        d.wait_active(self.launcher)
        x, y, w, h_ = s.MENU_BUTTONS[caption]
        # The preview and its slideshow's timer are made between the click
        # and the moment the window is seen.
        ox, oy, _, _ = d.client_geometry(self.launcher)
        d.move_pointer(ox + x + w // 2, oy + y + h_ // 2)
        d.wait_pressable(self.launcher)
        self.clicked = time.monotonic()
        d.press_now()
        preview = d.wait_window(h.PREVIEW_TITLE, pid=self.program.pid)
        self.mapped = time.monotonic()
        c.step(f"{caption}: the preview window opens")
        # The first slide, before anything else: the slideshow moves on ten
        # seconds after the click, however long the checks below take.
        self.first_seen, shot = self.first_look(preview)
        c.equal(d.frame_geometry(preview), PREVIEW_FRAME,
                f"{caption}: preview outer frame is 993x630, centred on the screen")
        c.check(h.poll(lambda: d.active_window() == preview, h.EVENTUALLY),
                f"{caption}: the preview is the active window")
        c.check(d.is_viewable(self.launcher), f"{caption}: the launcher stays on screen")
        self.frame_hints(caption, preview)

        self.first_area = self.slide_area(preview, shot)
        name, error = self.identify(self.first_area)
        c.check(name == FIRST_SLIDE and error < s.UNSCALED_TILE_TOLERANCE,
                f"{caption}: the first slide is {FIRST_SLIDE} at (8,58) in the picture box",
                f"closest is {name}, worst tile off by {error:.1f}")
        if caption == "读得快":
            self.save("preview.png", self.framed(preview, shot))
        return preview

    def first_look(self, preview):
        """(when it began, the screen) for the first screenshot that shows a
        slide picture drawn in the box; the last one taken if none does."""
        d = self.d
        last = None

        def drawn():
            nonlocal last
            started = time.monotonic()
            shot = d.screenshot()
            origin = d.client_geometry(preview)[:2]
            self.background = shot.getpixel((origin[0] + PREVIEW_BACKGROUND_SPOT[0],
                                             origin[1] + PREVIEW_BACKGROUND_SPOT[1]))
            last = (started, shot)
            return last if self.good_slide(*self.identify(self.slide_area(preview, shot))) \
                else None

        return h.poll(drawn, h.EVENTUALLY, interval=0.1) or last

    def frame_hints(self, caption, preview):
        """What the window manager is told about the preview's frame."""
        d, c = self.d, self.c
        c.check("_NET_WM_STATE_MODAL" in d.window_state(preview),
                f"{caption}: the preview is declared modal")
        self.no_minimize_or_maximize(caption, preview)

    def no_minimize_or_maximize(self, caption, preview):
        d, c = self.d, self.c
        hints = d.motif_hints(preview)
        c.check(hints is not None and hints[0] & 0x3 == 0x3 and
                not hints[1] & MWM_FUNCTIONS_FORBIDDEN and
                not hints[2] & MWM_DECORATIONS_FORBIDDEN,
                f"{caption}: the preview asks for no minimize and no maximize button",
                f"_MOTIF_WM_HINTS {hints}")
        actions = d.allowed_actions(preview)
        c.check(not {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"} & actions,
                f"{caption}: the preview cannot be maximized", f"{sorted(actions)}")

    def close_preview(self, caption, preview):
        d, c = self.d, self.c
        c.check(h.poll(lambda: d.active_window() == preview, h.EVENTUALLY),
                f"{caption}: the preview still has the focus before Esc")
        d.key("Escape")
        c.check(h.poll(lambda: not d.is_viewable(preview), h.EVENTUALLY),
                f"{caption}: Esc closes the preview")
        c.check(d.is_viewable(self.launcher), f"{caption}: the launcher is on screen again")
        c.check(h.poll(lambda: d.active_window() == self.launcher, h.EVENTUALLY),
                f"{caption}: the launcher is the active window again")
        c.check(self.program.running(), f"{caption}: the program keeps running")

    # --- the picture box --------------------------------------------------

    def slide_area(self, preview, shot=None):
        """The slide picture box as shown, cut at the client's right edge."""
        x, y, w, h_ = s.SLIDE_BOX
        cx, cy, cw, ch = self.d.client_geometry(preview)
        w = min(w, cw - x)
        if shot is None:
            return self.d.screenshot(box=(cx + x, cy + y, w, h_))
        return s.crop(shot, (x, y, w, h_), (cx, cy))

    def expected_slides(self, size):
        """Each slide as it should appear in the box: fitted, centred, on the background."""
        if self._slides is None or self._slides[0] != (size, self.background):
            box = s.SLIDE_BOX[2:]
            images = {}
            for name in SLIDES:
                picture = s.load_picture(self.source, name)
                x, y, w, h_ = s.fit_centre(picture.size, box)
                if (w, h_) != picture.size:
                    picture = picture.resize((w, h_), Image.BILINEAR)
                canvas = Image.new("RGB", box, self.background)
                canvas.paste(picture, (x, y))
                images[name] = canvas.crop((0, 0) + size)
            self._slides = ((size, self.background), images)
        return self._slides[1]

    def identify(self, area):
        """(file name, worst tile error) of the slide that the area shows most closely."""
        best = None
        for name, expected in self.expected_slides(area.size).items():
            error = s.worst_tile(area, expected)[0]
            if best is None or error < best[1]:
                best = (name, error)
        return best

    def good_slide(self, name, error):
        tolerance = (s.UNSCALED_TILE_TOLERANCE
                     if s.fit_centre(s.load_picture(self.source, name).size,
                                     s.SLIDE_BOX[2:])[2:] == s.load_picture(
                                         self.source, name).size
                     else s.SCALED_TILE_TOLERANCE)
        return error < tolerance

    def wait_slide_change(self, preview, before, since):
        """Waits for the box to stop showing before, which it showed at since.
        Returns (after, by, the settled new area): the change came after the
        moment `after` and by the moment `by`; None if it never came."""
        after = since

        def changed():
            nonlocal after
            started = time.monotonic()
            if s.differs(self.slide_area(preview), before):
                return True
            after = started
            return False

        if not h.poll(changed, LATEST_CHANGE + h.EVENTUALLY, interval=0.05):
            return None
        by = time.monotonic()
        return after, by, self.steady(lambda: self.slide_area(preview), "the new slide")

    def check_period(self, change, started_after, started_by, what):
        """Checks a slide change against a period that began between
        started_after and started_by."""
        after, by, _ = change
        shortest, longest = after - started_by, by - started_after
        print(f"     {what}: between {max(shortest, 0):.1f} and {longest:.1f} s")
        self.c.check(longest >= EARLIEST_CHANGE, f"{what} not before {EARLIEST_CHANGE} s",
                     f"it changed at most {longest:.1f} s after")
        self.c.check(shortest <= LATEST_CHANGE, f"{what} within {LATEST_CHANGE:.0f} s",
                     f"it changed at least {shortest:.1f} s after")

    def check_slide(self, area, what, exclude=()):
        """Checks that area shows one of the slide pictures, placed as it should be."""
        name, error = self.identify(area)
        ok = name not in exclude and self.good_slide(name, error)
        if not self.c.check(ok, what, f"closest is {name}, worst tile off by {error:.1f}"):
            self.save(f"unexpected-slide-{len(os.listdir(self.shots))}.png", area)
        return name

    # --- 读得快: the slideshow ---------------------------------------------

    def slideshow(self, preview):
        d, c = self.d, self.c
        # Judged from the first look: a change since then counts from it.
        changed = self.wait_slide_change(preview, self.first_area, self.first_seen)
        if not c.check(changed, "the slide changes"):
            return
        self.check_period(changed, self.clicked, self.mapped,
                          "the first change after the preview opened")
        self.check_slide(changed[2], "the next slide is another slide picture, fitted and "
                         "centred", exclude=(FIRST_SLIDE,))

        # The button as it looks under the pointer, before and after the press.
        bx, by, bw, bh = s.PAUSE_BUTTON
        cx, cy = d.client_geometry(preview)[:2]
        d.move_pointer(cx + bx + bw // 2, cy + by + bh // 2)
        button_box = (cx + bx, cy + by, bw, bh)
        playing = self.steady(lambda: d.screenshot(box=button_box), "the pause button")
        d.click_here(preview)
        paused = h.poll(lambda: (lambda b: b if s.differs(b, playing, 2.0) else None)(
            d.screenshot(box=button_box)), h.EVENTUALLY)
        c.check(paused, "clicking 暂停播放 changes the button's caption")
        if paused:
            strip = Image.new("RGB", (bw, bh * 2 + 4), (255, 0, 255))
            strip.paste(playing, (0, 0))
            strip.paste(paused, (0, bh + 4))
            self.save("pause-button.png", strip)

        held = self.slide_area(preview)
        deadline = time.monotonic() + PAUSED_FOR
        moved = None
        while time.monotonic() < deadline and not moved:
            current = self.slide_area(preview)
            moved = s.differs(current, held)
            time.sleep(0.5)
        c.check(not moved, f"while paused the slide stays for {PAUSED_FOR:.0f} s")

        d.wait_pressable(preview)
        resumed_at = time.monotonic()
        d.press_now()
        # The caption and the slide, watched together: the handler that puts
        # the caption back shows the next slide too.
        caption_after = resumed_at
        caption_by = slide_after = slide_by = None
        deadline = time.monotonic() + h.EVENTUALLY
        while time.monotonic() < deadline and (caption_by is None or slide_by is None):
            started = time.monotonic()
            shot = d.screenshot(box=(cx, cy) + d.client_geometry(preview)[2:])
            ended = time.monotonic()
            if caption_by is None:
                if s.differs(s.crop(shot, (bx, by, bw, bh)), playing, 2.0):
                    caption_after = started
                else:
                    caption_by = ended
            if slide_by is None:
                if s.differs(s.crop(shot, (s.SLIDE_BOX[0], s.SLIDE_BOX[1]) + held.size), held):
                    slide_by = ended
                else:
                    slide_after = started
            time.sleep(0.05)
        c.check(caption_by is not None, "the caption is 暂停播放 again")
        c.check(slide_by is not None and caption_by is not None and
                (slide_after is None or slide_after - caption_by <= AT_ONCE),
                "clicking 继续播放 shows the next slide at once",
                f"the slide still showed {slide_after - caption_by:.2f} s after the caption "
                "changed" if slide_after and caption_by else "no change seen")
        if slide_by is None or caption_by is None:
            return
        resumed = (slide_after or resumed_at, slide_by,
                   self.steady(lambda: self.slide_area(preview), "the new slide"))
        self.check_slide(resumed[2], "the slide shown on resuming is a slide picture")
        again = self.wait_slide_change(preview, resumed[2], resumed[1])
        if c.check(again, "after resuming the slides go on changing"):
            self.check_period(again, caption_after, caption_by,
                              "the next change after resuming")

    def steady(self, take, what):
        """An image that two takes in a row agree on (painting or a hover has settled)."""
        previous = take()

        def settled():
            nonlocal previous
            current = take()
            same = not s.differs(current, previous, 0.5)
            previous = current
            return current if same else None

        return h.wait_until(settled, h.EVENTUALLY, f"{what} to settle", interval=0.1)

    # --- 写得快: the launcher is blocked ------------------------------------

    def launcher_is_blocked(self, preview):
        d, c = self.d, self.c
        # Asking the window manager to activate the launcher must not take
        # the focus away from the preview.
        d.tool(["xdotool", "windowactivate", str(self.launcher)], check=False)
        time.sleep(1.0)  # nothing to wait for: the focus must simply stay
        c.check(d.active_window() == preview and d.is_viewable(preview) and
                d.is_viewable(self.launcher),
                "activating the launcher leaves the preview open and focused",
                f"active 0x{d.active_window() or 0:x}")

        # Uncover the launcher the way a person would: drag the preview down
        # by its title bar until the launcher is clear of it.
        lx, ly, lw, lh = d.frame_geometry(self.launcher)
        for _ in range(4):
            fx, fy, fw, fh = d.frame_geometry(preview)
            if fy >= ly + lh:
                break
            d.drag((fx + 300, fy + 10), (fx + 300, fy + 10 + 300))
            h.poll(lambda: d.frame_geometry(preview)[1] != fy, h.EVENTUALLY)
        fy = d.frame_geometry(preview)[1]
        if not c.check(fy >= ly + lh, "the preview can be dragged off the launcher",
                       f"preview frame top at {fy}, launcher bottom at {ly + lh}"):
            return
        self.save("launcher-uncovered.png", d.screenshot())
        before = len(d.recorded())
        for caption, (x, y, w, h_) in s.MENU_BUTTONS.items():
            d.click(self.launcher, x + w // 2, y + h_ // 2)
        ix, iy, iw, ih = s.MENU_ICON
        d.click(self.launcher, ix + iw // 2, iy + ih // 2)
        tx, ty, tw, th = s.MENU_LINK
        d.click(self.launcher, tx + 60, ty + th // 2)
        time.sleep(QUIET_PERIOD)  # for a second preview or a browser that must not come
        previews = [w for w, pid, t in d.clients() if t == h.PREVIEW_TITLE]
        c.equal(previews, [preview], "clicks on the launcher's buttons open no second preview")
        c.equal(len(d.recorded()), before, "clicks on the launcher's icon and link open nothing")
        c.check(d.active_window() == preview, "the preview keeps the focus after those clicks",
                f"active 0x{d.active_window() or 0:x}")

    # --- 算得快: the order links --------------------------------------------

    def order_links(self, preview):
        d, c = self.d, self.c
        x, y, w, h_ = s.SLIDE_BOX
        d.click(preview, x + w // 2, y + h_ // 2, button=3)
        d.click(preview, x + w // 2, y + h_ // 2)
        self.expected_addresses += 1
        c.equal(d.wait_recorded(self.expected_addresses)[-1], self.address,
                "left press on the slide picture opens the promotion page")
        x, y, w, h_ = s.ORDER_BUTTON
        d.click(preview, x + w // 2, y + h_ // 2)
        self.expected_addresses += 1
        c.equal(d.wait_recorded(self.expected_addresses)[-1], self.address,
                "clicking 在线订购 opens the promotion page")
        x, y, w, h_ = s.PREVIEW_LINK
        d.click(preview, x + 60, y + h_ // 2)
        self.expected_addresses += 1
        c.equal(d.wait_recorded(self.expected_addresses)[-1], self.address,
                "clicking the preview's hyperlink opens the promotion page")
        c.check(d.is_viewable(preview), "the preview stays open after the links")

    # --- the end ------------------------------------------------------------

    def finish(self):
        d, c = self.d, self.c
        time.sleep(QUIET_PERIOD)  # for anything a right press might still start
        c.equal(d.recorded(), [self.address] * self.expected_addresses,
                "right presses open nothing; each left press opens the page exactly once")
        c.equal(d.fallback_recorded(), [], "the default browser is used, not $BROWSER")
        d.wait_active(self.launcher)
        d.key("Escape")
        c.equal(self.program.wait_exit(), 0,
                "after the fourth preview, Esc on the launcher ends the program with 0")


def main():
    binary, source, address = h.parse_arguments(sys.argv)
    return h.run_desktop_test(
        "test_preview", "preview",
        lambda desktop, checks, shots: PreviewTest(desktop, checks, source, address, shots),
        binary)

if __name__ == "__main__":
    sys.exit(main())
