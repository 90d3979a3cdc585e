#!/usr/bin/python3
"""The launcher as a person meets it: the notice, the loading page, the menu, Esc.

usage: test_launcher.py PROGRAM [SOURCE_DIR] [PROMOTION_ADDRESS]
Screenshots go to ./screenshots/launcher under the working directory.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
from PIL import Image, ImageChops, ImageStat  # noqa: E402
import screen as s  # noqa: E402

SCREEN_W, SCREEN_H = h.SCREEN_SIZE
LAUNCHER_FRAME = ((SCREEN_W - 675) // 2, (SCREEN_H - 509) // 2, 675, 509)
# Seven steps of at most 15 are needed to pass 100, one each 500 ms; the
# first may come right after the bar has been emptied.
SHORTEST_LOADING = 3.0
LONGEST_WAIT_FOR_MENU = h.EVENTUALLY
# How long nothing must happen when nothing should.
QUIET_PERIOD = 2.0


class LauncherTest:
    # A spot right of the page container, and how dark the caption's glyphs
    # get at their darkest: the window system's frame and its text rendering
    # decide these.
    background_spot_2 = s.BACKGROUND_SPOT_2
    caption_darkness = 100

    def __init__(self, desktop, checks, source, address, shots):
        self.d = desktop
        self.c = checks
        self.source = source
        self.address = address
        self.shots = shots
        self.expected_addresses = 0

    def save(self, name, image):
        return h.save_screenshot(self.shots, name, image)

    def origin(self):
        return self.d.client_geometry(self.launcher)[:2]

    def framed(self, shot):
        x, y, w, h_ = self.d.frame_geometry(self.launcher)
        return shot.crop((x, y, x + w, y + h_))

    def run(self, binary):
        h.attempts(self.c, lambda: self.until_loading_checked(binary),
                   lambda: self.d.end_program(self.program))
        self.menu_replaces_loading()
        self.menu_page()
        self.menu_links()
        self.escape_ends()

    def until_loading_checked(self, binary):
        self.program = self.d.launch(binary)
        self.notice_first()
        self.launcher_appears()
        self.loading_page()
        self.banner_opens_promotion()

    def notice_first(self):
        d, c = self.d, self.c
        self.notice = d.wait_window(h.NOTICE_TITLE, pid=self.program.pid)
        c.step("the notice box 信息： is mapped")
        shot = d.screenshot()
        fx, fy, fw, fh = d.frame_geometry(self.notice)
        self.save("notice.png", shot.crop((fx - 20, fy - 20, fx + fw + 20, fy + fh + 20)))
        mine = [(w, t) for w, pid, t in d.clients()
                if pid == self.program.pid and d.is_viewable(w)]
        c.equal(mine, [(self.notice, h.NOTICE_TITLE)],
                "the notice is the program's only window on screen")
        # Nothing else may happen while the notice waits for its answer.
        deadline = time.monotonic() + 1.0
        launcher_seen = recorded = None
        while time.monotonic() < deadline and not (launcher_seen or recorded):
            launcher_seen = d.find_window(h.LAUNCHER_TITLE)
            recorded = d.recorded()
            time.sleep(0.1)
        c.check(not launcher_seen, "no launcher window is viewable while the notice is up")
        c.equal(recorded, [], "no address is opened before the notice is answered")
        d.wait_active(self.notice)
        c.step("the notice box has the focus")

    def launcher_appears(self):
        d, c = self.d, self.c
        # Loading starts afresh once the notice has been answered.
        self.answered = time.monotonic()
        d.key("Return")
        d.wait_window_gone(self.notice)
        c.step("Return closes the notice box")
        self.launcher = d.wait_window(h.LAUNCHER_TITLE, pid=self.program.pid)
        self.launcher_mapped = time.monotonic()
        c.step("the launcher appears after the notice")
        recorded = d.wait_recorded(1)
        self.expected_addresses = 1
        c.equal(recorded, [self.address], "the promotion page is opened once after the notice")
        c.equal(d.frame_geometry(self.launcher), LAUNCHER_FRAME,
                "launcher outer frame is 675x509, centred on the screen")
        d.wait_active(self.launcher)
        c.step("the launcher is the active window")
        self.window_icons()

    def window_icons(self):
        c = self.c
        icons = self.d.window_icons(self.launcher)
        sizes = sorted(icon.size for icon in icons)
        c.equal(sizes, [(16, 16), (32, 32), (128, 128)],
                "the window system is offered the icon at 16x16, 32x32 and 128x128")
        if not icons or max(sizes) != (128, 128):
            return
        full = next(icon for icon in icons if icon.size == (128, 128))
        for icon in icons:
            if icon.size == full.size:
                continue
            # Pillow averages RGBA premultiplied, as a smooth scaling must.
            expected = full.resize(icon.size, Image.BOX)
            error = sum(ImageStat.Stat(ImageChops.difference(icon, expected)).mean) / 4.0
            c.check(error < 6.0, f"the {icon.size[0]}x{icon.size[1]} icon is the program "
                                 "icon scaled down smoothly", f"mean error {error:.1f}")

    def loading_page(self):
        d, c = self.d, self.c
        origin = self.origin()
        shot = s.settled_launcher(d, self.launcher)
        s.require_loading_page(shot, origin, self.source)
        self.save("loading.png", self.framed(shot))
        self.loading_client = s.crop(shot, (0, 0) + self.client_box()[2:], origin)
        background = shot.getpixel((origin[0] + s.BACKGROUND_SPOT[0],
                                    origin[1] + s.BACKGROUND_SPOT[1]))
        self.background = background
        c.equal(shot.getpixel((origin[0] + self.background_spot_2[0],
                               origin[1] + self.background_spot_2[1])),
                background, "the window background is one colour")

        box = s.crop(shot, s.BANNER_BOX, origin)
        above = box.crop((0, 0, 632, 16))
        c.check(not s.off_pixels(above, background),
                "the 16 rows above the banner are background",
                f"{len(s.off_pixels(above, background))} pixels differ")
        # The loading label and the bar lie over the bottom rows of the
        # banner's box; only the rest of those rows must be background.
        bx, by = s.BANNER_BOX[:2]
        covering = [(x - bx, y - by - 408, w, h_) for x, y, w, h_ in (s.LOADING_LABEL,
                                                                      s.PROGRESS_BAR)]
        below = box.crop((0, 408, 632, 424))
        off = s.off_pixels(below, background, skip=covering)
        c.check(not off, "the 16 rows below the banner are background (where not covered)",
                f"{len(off)} pixels differ, first {off[:3]}")

        expected = s.banner_reference(self.source)
        drawn = s.crop(shot, s.BANNER_DRAWN, origin)
        error, x, y = s.worst_tile(drawn, expected)
        c.check(error < s.SCALED_TILE_TOLERANCE,
                "the banner is launcher_banner.jpg scaled to 632x392 at (0,16) in its box",
                f"tile at ({x},{y}) of the drawn banner is off by {error:.1f}")
        print(f"     worst banner tile: {error:.1f} at ({x},{y})")

        bar = s.crop(shot, s.PROGRESS_BAR, origin)
        w, h_ = bar.size
        top = {bar.getpixel((x, 0)) for x in range(1, w - 1)}
        bottom = {bar.getpixel((x, h_ - 1)) for x in range(1, w)}
        right = {bar.getpixel((w - 1, y)) for y in range(1, h_)}
        darker = len(top) == 1 and s.luminance(next(iter(top))) < s.luminance(background)
        lighter = (len(bottom | right) == 1 and
                   s.luminance(next(iter(bottom))) > s.luminance(background))
        c.check(darker and lighter,
                "the progress bar has a thin sunken border (dark top, light bottom and right)",
                f"top {top}, bottom {bottom}, right {right}, background {background}")

        label = s.crop(shot, s.LOADING_LABEL, origin)
        c.check(sum(1 for p in label.getdata() if s.luminance(p) < self.caption_darkness) > 30,
                "the caption 加载中... is drawn over the banner's box")
        strip = s.crop(shot, s.BELOW_BAR, origin)
        off = s.off_pixels(strip, background)
        c.check(not off, "nothing of the menu page shows below the bar",
                f"{len(off)} pixels differ, first {off[:3]}")

    def still_loading(self):
        return not s.menu_is_up(self.d.screenshot(box=self.client_box()), self.loading_client)

    def client_box(self):
        return self.d.client_geometry(self.launcher)

    def banner_opens_promotion(self):
        d, c = self.d, self.c
        x, y = s.BANNER_EMPTY_ON_MENU
        d.click(self.launcher, x, y, button=3)
        d.click(self.launcher, x, y, button=1)
        clicked = time.monotonic() - self.launcher_mapped
        if not self.still_loading():
            # The click may have landed on the menu page, where nothing is.
            raise h.Missed(f"the menu page was up {clicked:.1f} s after the launcher "
                           "appeared, before the press on the banner could be checked")
        self.expected_addresses += 1
        recorded = d.wait_recorded(self.expected_addresses)
        c.equal(recorded[-1], self.address, "left press on the banner opens the promotion page")

    def bar_fill(self, client_shot):
        """Rightmost column of the bar's middle row that is neither border nor background."""
        bar = s.crop(client_shot, s.PROGRESS_BAR)
        row = [bar.getpixel((x, bar.height // 2)) for x in range(1, bar.width - 1)]
        filled = [i for i, p in enumerate(row) if max(abs(a - b) for a, b in
                                                     zip(p, self.background)) > 30]
        return filled[-1] + 1 if filled else 0

    def menu_replaces_loading(self):
        d, c = self.d, self.c
        fills = []
        deadline = self.launcher_mapped + LONGEST_WAIT_FOR_MENU
        while True:
            shot = d.screenshot(box=self.client_box())
            now = time.monotonic()
            if s.menu_is_up(shot, self.loading_client):
                break
            fills.append(self.bar_fill(shot))
            if now > deadline:
                raise h.HarnessError(f"the menu page did not appear within "
                                     f"{LONGEST_WAIT_FOR_MENU:.0f} s")
            time.sleep(0.05)
        # Loading began after Return was sent and was over by the end of this
        # screenshot: at most this long, however slowly the machine let us look.
        took = now - self.answered
        print(f"     menu page at most {took:.1f} s after the notice was answered; "
              f"bar fill seen: {fills}")
        c.check(took >= SHORTEST_LOADING,
                f"loading lasts at least {SHORTEST_LOADING} s",
                f"menu page up {took:.1f} s after Return on the notice")
        c.check(all(a <= b for a, b in zip(fills, fills[1:])) and any(fills),
                "the bar fills up, never going back", f"fill seen: {fills}")
        self.menu_shot = d.screenshot()
        c.equal(d.recorded(), [self.address] * self.expected_addresses,
                "the notice and the press on the banner each opened the page exactly once")

    def menu_page(self):
        c = self.c
        origin = self.origin()
        shot = self.menu_shot
        self.save("menu.png", self.framed(shot))
        bg = self.background
        c.check(not s.off_pixels(s.crop(shot, s.MENU_TOP_STRIP, origin), bg),
                "the banner is gone from the menu page")
        # Where the menu's link and icon do not cover it, the bar's place is empty.
        bar_x, bar_y = s.PROGRESS_BAR[:2]
        covered = [(x - bar_x, y - bar_y, w, h_) for x, y, w, h_ in (s.MENU_LINK, s.MENU_ICON)]
        off = s.off_pixels(s.crop(shot, s.PROGRESS_BAR, origin), bg, skip=covered)
        c.check(not off, "the progress bar is gone from the menu page",
                f"{len(off)} pixels differ, first {off[:3]}")
        c.check(s.count_near(s.crop(shot, s.MENU_HEADING, origin), (0, 0, 255)) > 200,
                "the heading 请选择相应功能： is drawn in blue")
        link = s.crop(shot, s.MENU_LINK, origin)
        c.check(s.count_near(link, (0, 0, 255)) > 200, "the order hyperlink is drawn in blue")
        underline = [y for y in range(link.height)
                     if s.count_near(link.crop((0, y, 300, y + 1)), (0, 0, 255)) > 250]
        c.check(bool(underline), "the order hyperlink is underlined")
        icon = s.load_icon(self.source, bg)
        error, x, y = s.worst_tile(s.crop(shot, s.MENU_ICON, origin), icon)
        c.check(error < s.UNSCALED_TILE_TOLERANCE, "the program icon is drawn at (504,328)",
                f"tile at ({x},{y}) off by {error:.1f}")
        for caption, box in s.MENU_BUTTONS.items():
            face = s.crop(shot, box, origin)
            edge = [face.getpixel((0, y)) for y in range(8, box[3] - 8)]
            c.check(len(set(edge)) == 1 and edge[0] != bg and
                    sum(1 for p in face.getdata() if s.luminance(p) < 90) > 40,
                    f"the button {caption} is drawn at {box[:2]} with its caption")

    def menu_links(self):
        d, c = self.d, self.c
        ix, iy, iw, ih = s.MENU_ICON
        lx, ly, lw, lh = s.MENU_LINK
        d.click(self.launcher, ix + iw // 2, iy + ih // 2, button=3)
        d.click(self.launcher, ix + iw // 2, iy + ih // 2)
        self.expected_addresses += 1
        recorded = d.wait_recorded(self.expected_addresses)
        c.equal(recorded[-1], self.address, "left press on the icon opens the promotion page")
        d.click(self.launcher, lx + 60, ly + lh // 2)
        self.expected_addresses += 1
        recorded = d.wait_recorded(self.expected_addresses)
        c.equal(recorded[-1], self.address, "a click on the hyperlink opens the promotion page")
        time.sleep(QUIET_PERIOD)  # for anything a right press might still start
        c.equal(d.recorded(), [self.address] * self.expected_addresses,
                "right presses open nothing; each left press opens the page exactly once")
        c.equal(d.fallback_recorded(), [], "the default browser is used, not $BROWSER")

    def escape_ends(self):
        d, c = self.d, self.c
        d.wait_active(self.launcher)
        d.key("Escape")
        code = self.program.wait_exit()
        c.equal(code, 0, "Esc closes the launcher and the program exits with 0")


def main():
    binary, source, address = h.parse_arguments(sys.argv)
    return h.run_desktop_test(
        "test_launcher", "launcher",
        lambda desktop, checks, shots: LauncherTest(desktop, checks, source, address, shots),
        binary)

if __name__ == "__main__":
    sys.exit(main())
