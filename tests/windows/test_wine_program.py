#!/usr/bin/python3
"""lumaqi.exe under Wine, met as a person meets it on Windows: the notice and
its Chinese button, the page handed to the default browser, the launcher
centred at its outer size with Windows frames, the loading page and the menu,
then the preview from each of the four buttons with its slideshow, pause and
continue, the launcher blocked meanwhile, and Esc twice ending with 0.

usage: test_wine_program.py launcher|preview PROGRAM.exe [SOURCE_DIR] [PROMOTION_ADDRESS]
The checks are the Linux desktop tests' own, on a Wine session; what X11 says
about a window there, Windows frames say here. Screenshots go to
./screenshots/wine-<part> under the working directory.
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop"))

import harness as h  # noqa: E402
import screen as s  # noqa: E402
import test_launcher  # noqa: E402
import test_preview  # noqa: E402
import wine  # noqa: E402
from PIL import Image, ImageChops, ImageStat  # noqa: E402


class WineLauncherTest(test_launcher.LauncherTest):
    # Windows frames are wider than openbox's: the client area is 667 wide.
    background_spot_2 = (665, 240)
    # Wine's GDI draws the CJK strokes at this size with grey edges: their
    # darkest pixels are about 105, where X11's are black.
    caption_darkness = 160

    def notice_first(self):
        super().notice_first()
        d, c = self.d, self.c
        c.equal(d.tool(["xdotool", "getwindowname", str(self.notice)]).strip(), h.NOTICE_TITLE,
                "the notice's window is named 信息：")
        # Mapped is not yet painted under Wine: the button's caption shows when it is.
        box = d.client_geometry(self.notice)
        buttons = h.wait_until(lambda: wine.read_buttons(d.screenshot(box=box)), h.EVENTUALLY,
                               "the notice's button to be drawn", interval=0.2)
        c.equal(buttons, [wine.OK], "the notice has the one button 确定")
        x, y, w, h_ = d.frame_geometry(self.notice)
        self.save("notice.png", d.screenshot().crop((x - 20, y - 20, x + w + 20, y + h_ + 20)))

    def window_icons(self):
        """Windows makes the small icons from the resource; Wine hands them on."""
        c = self.c
        icons = {icon.size: icon for icon in self.d.window_icons(self.launcher)}
        c.equal(sorted(icons), [(16, 16), (32, 32)],
                "the window shows the icon at 16x16 and 32x32")
        with Image.open(os.path.join(self.source, "src", "content", "pictures",
                                     "default_icon.ico")) as ico:
            full = ico.convert("RGBA")
        for size, icon in icons.items():
            expected = full.resize(size, Image.BOX)
            error = sum(ImageStat.Stat(ImageChops.difference(icon, expected)).mean) / 4.0
            c.check(error < 12.0, f"the {size[0]}x{size[1]} icon is the program icon",
                    f"mean error {error:.1f}")


class WinePreviewTest(test_preview.PreviewTest):
    def frame_hints(self, caption, preview):
        # Windows has no modal flag for the window manager: the launcher is
        # disabled instead, which the clicks on it show. What Wine derives from
        # the window's styles still says which buttons the frame has.
        self.no_minimize_or_maximize(caption, preview)

    def no_minimize_or_maximize(self, caption, preview):
        d, c = self.d, self.c
        # Wine lists the functions the window's styles allow.
        hints = d.motif_hints(preview)
        c.check(hints is not None and hints[0] & 0x1 and
                not hints[1] & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE),
                f"{caption}: the preview's styles have no minimize and no maximize box",
                f"_MOTIF_WM_HINTS {hints}")
        # A double click on a Windows title bar maximizes what can be.
        before = d.frame_geometry(preview)
        x, y, w, _ = before
        d.move_pointer(x + w // 2, y + 10)
        d.click_here(preview, repeat=2, delay_ms=80)
        time.sleep(test_preview.QUIET_PERIOD)  # nothing to wait for: the frame must stay
        c.equal(d.frame_geometry(preview), before,
                f"{caption}: a double click on the title bar leaves the preview as it is")


MWM_FUNC_MINIMIZE = 0x08
MWM_FUNC_MAXIMIZE = 0x10

PARTS = {"launcher": WineLauncherTest, "preview": WinePreviewTest}


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in PARTS:
        sys.exit(__doc__)
    part = sys.argv[1]
    binary, source, address = h.parse_arguments(sys.argv[1:])
    return wine.run_wine_test(
        f"test_wine_program {part}", f"wine-{part}",
        lambda desktop, checks, shots: PARTS[part](desktop, checks, source, address, shots),
        binary)


if __name__ == "__main__":
    sys.exit(main())
