#!/usr/bin/python3
"""The launcher at a scale factor of 2 (QT_SCALE_FACTOR=2 on a 2560x2048
screen): its outer size and place in device pixels, the banner drawn from the
picture at the device resolution rather than enlarged from its 1x rendering,
and text rendered at the device resolution.

usage: test_scaling.py PROGRAM [SOURCE_DIR] [PROMOTION_ADDRESS]
Screenshots go to ./screenshots/scaling under the working directory.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import screen as s  # noqa: E402
from PIL import Image  # noqa: E402

SCALE = 2
SCREEN_W, SCREEN_H = 2560, 2048
LAUNCHER_OUTER = (675 * SCALE, 509 * SCALE)
# openbox's frame is 1/20/1/1 device pixels: half a logical pixel on three
# sides, so the outer size and the centring can be off by one device pixel.
FRAME_SLACK = 1
LONGEST_WAIT_FOR_MENU = h.EVENTUALLY

# The banner's tiles where a 1x rendering enlarged twice loses detail: those
# where the two references below differ by more than this.
DETAIL_TILE = 6.0
# Over those tiles the drawn banner is off the picture scaled straight to the
# device size by ~3.7 (decoder and filter differences); the enlarged 1x
# rendering by 7 to 11 with any filter, and a banner one device pixel off by ~14.
SHARP_TOLERANCE = 5.5
# ... and it must be nearer to the sharp reference than to the enlarged one by
# this much (it is by ~8.5; an enlarged rendering is by 2.4 at best).
CLEARLY_BETTER = 4.0

# Text: the largest step between neighbouring device pixels, as a share of the
# region's luminance range (the 2x rendering steps across ~all of it at once, a
# smoothly enlarged 1x one across half to two thirds), and the number of 2x2
# device blocks, each one logical pixel, whose luminance spans more than
# SPLIT_SPAN (the 2x rendering has 170-800 per caption; a 1x rendering enlarged
# sharply has none, smoothly under 80, and only ringing filters that fail the
# step have more).
CRISP_SHARE = 0.85
SPLIT_SPAN = 96
SPLIT_BLOCKS = 80


def device(box):
    return tuple(SCALE * v for v in box)


BANNER_DEVICE = device(s.BANNER_DRAWN)
TEXTS_LOADING = [("the caption 加载中...", device(s.LOADING_LABEL))]
TEXTS_MENU = [("the heading 请选择相应功能：", device(s.MENU_HEADING))] + [
    (f"the button {caption}", device(box)) for caption, box in s.MENU_BUTTONS.items()]


def detailed_tiles(sharp, soft):
    return {(x, y) for x, y, e in h.tile_errors(sharp, soft) if e > DETAIL_TILE}


def mean_over(actual, expected, tiles):
    errors = [e for x, y, e in h.tile_errors(actual, expected) if (x, y) in tiles]
    return sum(errors) / len(errors)


def largest_step(gray):
    px = gray.load()
    w, h_ = gray.size
    steps = [abs(px[x, y] - px[x + 1, y]) for y in range(h_) for x in range(w - 1)]
    steps += [abs(px[x, y] - px[x, y + 1]) for y in range(h_ - 1) for x in range(w)]
    return max(steps)


def split_blocks(gray):
    px = gray.load()
    w, h_ = gray.size
    found = 0
    for y in range(0, h_ - 1, SCALE):
        for x in range(0, w - 1, SCALE):
            block = (px[x, y], px[x + 1, y], px[x, y + 1], px[x + 1, y + 1])
            if max(block) - min(block) > SPLIT_SPAN:
                found += 1
    return found


class ScalingTest:
    def __init__(self, desktop, checks, source, shots):
        self.d = desktop
        self.c = checks
        self.source = source
        self.shots = shots

    def save(self, name, image):
        return h.save_screenshot(self.shots, name, image)

    def client_shot(self):
        return self.d.screenshot(box=self.d.client_geometry(self.launcher))

    def steady_client(self, region=None):
        """A client screenshot once two in a row agree on region (the whole
        client if None): the paint has settled there."""
        previous = [None]

        def settled():
            shot = self.client_shot()
            part = s.crop(shot, region) if region else shot
            same = previous[0] is not None and not s.differs(part, previous[0], 0.5)
            previous[0] = part
            # Not yet painted reads as one flat colour, which is steady too.
            painted = max(high - low for low, high in part.getextrema()) > 50
            return shot if same and painted else None

        return h.wait_until(settled, h.EVENTUALLY, "the launcher's paint to settle", interval=0.1)

    def run(self, binary):
        d = self.d
        loading = h.attempts(self.c, lambda: self.until_loading_page(binary),
                             lambda: d.end_program(self.program))
        self.frame()
        self.banner(loading)
        self.texts(loading, TEXTS_LOADING, "loading page")
        menu = self.wait_menu(loading)
        self.framed_save("menu-2x.png")
        self.texts(menu, TEXTS_MENU, "menu page")
        d.wait_active(self.launcher)
        d.key("Escape")
        if not self.c.equal(self.program.wait_exit(), 0, "Esc ends the program with 0"):
            print("---- program output ----\n" + self.program.log())

    def until_loading_page(self, binary):
        d = self.d
        self.program = d.launch(binary, extra_env={"QT_SCALE_FACTOR": str(SCALE)})
        notice = d.wait_window(h.NOTICE_TITLE, pid=self.program.pid)
        d.wait_active(notice)
        d.key("Return")
        self.launcher = d.wait_window(h.LAUNCHER_TITLE, pid=self.program.pid)
        # The loading page first: it may last only 3 s. The bar moves while
        # loading; the banner does not.
        loading = self.steady_client(device(s.BANNER_BOX))
        self.framed_save("launcher-2x.png")
        picture = s.load_picture(self.source, "launcher_banner.jpg")
        drawn = s.crop(loading, BANNER_DEVICE)
        # Not "drawn a little wrong", which banner() reports: not the banner at all.
        if h.mean_abs_error(drawn, picture.resize(drawn.size, Image.BILINEAR)) > 30:
            raise h.Missed("the loading page was over before it could be looked at")
        return loading

    def framed_save(self, name):
        x, y, w, h_ = self.d.frame_geometry(self.launcher)
        self.save(name, self.d.screenshot(box=(x, y, w, h_)))

    def frame(self):
        c = self.c
        ow, oh = LAUNCHER_OUTER
        seen = []

        def placed():
            x, y, w, h_ = self.d.frame_geometry(self.launcher)
            seen.append((x, y, w, h_))
            # Centred: the frame's middle is the screen's, to a pixel.
            return (abs(w - ow) <= FRAME_SLACK and abs(h_ - oh) <= FRAME_SLACK and
                    abs(2 * x + w - SCREEN_W) <= 2 * FRAME_SLACK and
                    abs(2 * y + h_ - SCREEN_H) <= 2 * FRAME_SLACK)

        # Right after the map openbox may still be framing the window.
        ok = h.poll(placed, h.EVENTUALLY, interval=0.1)
        x, y, w, h_ = seen[-1]
        print(f"     launcher frame at 2x: ({x}, {y}) {w}x{h_}")
        c.check(ok, f"the launcher's outer frame is {ow}x{oh} device pixels, centred on the "
                "screen", f"last seen at ({x}, {y}) {w}x{h_}; first {seen[0]}")

    def banner(self, client):
        c = self.c
        picture = s.load_picture(self.source, "launcher_banner.jpg")
        size = BANNER_DEVICE[2:]
        sharp = picture.resize(size, Image.BILINEAR)
        soft = picture.resize(s.BANNER_DRAWN[2:], Image.BILINEAR).resize(size, Image.BILINEAR)
        tiles = detailed_tiles(sharp, soft)
        drawn = s.crop(client, BANNER_DEVICE)
        to_sharp = mean_over(drawn, sharp, tiles)
        to_soft = mean_over(drawn, soft, tiles)
        print(f"     banner over {len(tiles)} detailed tiles: {to_sharp:.2f} off the picture "
              f"scaled to {size[0]}x{size[1]}, {to_soft:.2f} off the 1x rendering enlarged")
        c.check(to_sharp < SHARP_TOLERANCE,
                f"the banner is launcher_banner.jpg scaled to {size[0]}x{size[1]} device pixels "
                f"at {BANNER_DEVICE[:2]} in the client", f"mean tile error {to_sharp:.2f}")
        c.check(to_soft - to_sharp >= CLEARLY_BETTER,
                "the banner is drawn at the device resolution, not enlarged from 632x392",
                f"{to_sharp:.2f} off the sharp reference, {to_soft:.2f} off the enlarged one")

    def texts(self, client, table, page):
        c = self.c
        for what, box in table:
            gray = s.crop(client, box).convert("L")
            low, high = gray.getextrema()
            step, split = largest_step(gray), split_blocks(gray)
            print(f"     {page}, {what}: largest step {step} of {high - low}, "
                  f"{split} split blocks")
            c.check(step >= CRISP_SHARE * (high - low) and high - low > 100 and
                    split >= SPLIT_BLOCKS,
                    f"{page}: {what} is rendered at the device resolution",
                    f"largest step {step} of a range of {high - low}, {split} logical pixels "
                    f"with detail inside (needs {SPLIT_BLOCKS})")

    def wait_menu(self, loading):
        button = device(s.MENU_BUTTONS["读得快"])

        def menu_up():
            shot = self.client_shot()
            return s.worst_tile(s.crop(shot, button), s.crop(loading, button))[0] > 8.0

        if not h.poll(menu_up, LONGEST_WAIT_FOR_MENU, interval=0.2):
            self.save("no-menu.png", self.client_shot())
            raise h.HarnessError(f"the menu page did not appear within "
                                 f"{LONGEST_WAIT_FOR_MENU:.0f} s")
        return self.steady_client()


def main():
    binary, source, _address = h.parse_arguments(sys.argv)
    return h.run_desktop_test(
        "test_scaling", "scaling",
        lambda desktop, checks, shots: ScalingTest(desktop, checks, source, shots),
        binary, screen=(SCREEN_W, SCREEN_H))

if __name__ == "__main__":
    sys.exit(main())
