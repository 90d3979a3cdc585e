#!/usr/bin/python3
"""Where things are drawn in the two windows, and how a screenshot is judged."""

import json
import os

from PIL import Image

from harness import (EVENTUALLY, LAUNCHER_TITLE, NOTICE_TITLE, Missed, mean_abs_error,
                     tile_errors, wait_until)

# The source tree, where the pictures the windows show come from.
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Rectangles are (x, y, width, height) relative to the window's client area,
# as the layout tables give them: the build writes them out
# (tests/support/layout_geometry.cpp) and the tests get the file's name.
GEOMETRY_FILE = os.environ.get("LUMAQI_LAYOUT_GEOMETRY") or os.path.join(
    SOURCE, "build", "default", "tests", "layout_geometry.json")
with open(GEOMETRY_FILE, encoding="utf-8") as _f:
    LAYOUTS = json.load(_f)


def control(window, name):
    """The layout's entry for a control: rect, kind, page, caption, picture size."""
    return LAYOUTS[window]["controls"][name]


def rect(window, name):
    return tuple(control(window, name)["rect"])


def caption(entry):
    return bytes.fromhex(entry.get("caption_cp936", "")).decode("cp936")


def in_page(x, y, width, height):
    """A rectangle given relative to the launcher's page container."""
    page_x, page_y = rect("launcher", "选择夹1")[:2]
    return (page_x + x, page_y + y, width, height)


def fitted(box, picture_size):
    """Where a picture box that fits its picture in, centred, draws it."""
    x, y, w, h = box
    pw, ph = picture_size
    if w * ph <= h * pw:  # as wide as the box
        dw, dh = w, ph * w // pw
    else:
        dw, dh = pw * h // ph, h
    return (x + (w - dw) // 2, y + (h - dh) // 2, dw, dh)


def _launcher(kind, page):
    return {name: c for name, c in LAYOUTS["launcher"]["controls"].items()
            if c["kind"] == kind and c["page"] == page}


_MENU_PAGE = 1
_PAGES = rect("launcher", "选择夹1")
_BAR = rect("launcher", "进度条1")
_HEADING = rect("launcher", "标签2")

BACKGROUND_SPOT = (3, 200)  # between the client edge and the page container
BACKGROUND_SPOT_2 = (668, 240)
BANNER_BOX = rect("launcher", "图片框1")
BANNER_DRAWN = fitted(BANNER_BOX, control("launcher", "图片框1")["picture_size"])
LOADING_LABEL = rect("launcher", "标签1")
PROGRESS_BAR = _BAR
# From the bar down to the page container's bottom edge.
BELOW_BAR = (_PAGES[0], _BAR[1] + _BAR[3], _PAGES[2], _PAGES[1] + _PAGES[3] - _BAR[1] - _BAR[3])
MENU_HEADING = _HEADING
# In reading order, as a person meets them.
MENU_BUTTONS = {caption(c): tuple(c["rect"]) for c in sorted(
    _launcher("button", _MENU_PAGE).values(), key=lambda c: (c["rect"][1], c["rect"][0]))}
MENU_LINK = rect("launcher", "超级链接框1")
# The icon is drawn at its own size from the box's top left corner.
MENU_ICON = rect("launcher", "图片框2")[:2] + tuple(control("launcher", "图片框2")["picture_size"])
# From the page container's top edge down to the heading.
MENU_TOP_STRIP = (_PAGES[0], _PAGES[1], _PAGES[2], _HEADING[1] - _PAGES[1])
# A point of the banner under which the menu page has nothing.
BANNER_EMPTY_ON_MENU = in_page(592, 100, 1, 1)[:2]

SLIDE_BOX = rect("preview", "图片框1")
PAUSE_BUTTON = rect("preview", "按钮_播放")
ORDER_BUTTON = rect("preview", "按钮2")
PREVIEW_LINK = rect("preview", "超级链接框1")

# Worst 16x16 tile allowed between a drawn picture and the same file decoded
# and scaled here. A scaled picture differs from PIL's filter by up to ~9 on
# the sharpest text edges; a button or a picture shifted by a pixel gives
# tiles far above this.
SCALED_TILE_TOLERANCE = 16.0
UNSCALED_TILE_TOLERANCE = 4.0


def centre(box):
    x, y, w, h = box
    return x + w // 2, y + h // 2


def past_the_notice(desktop, binary, extra_env=None):
    """Starts the program and answers its notice with Return, as most people
    would; returns the program and its launcher window once it is shown."""
    program = desktop.launch(binary, extra_env=extra_env)
    notice = desktop.wait_window(NOTICE_TITLE, pid=program.pid)
    desktop.wait_active(notice)
    desktop.key("Return")
    return program, desktop.wait_window(LAUNCHER_TITLE, pid=program.pid)


def crop(image, box, origin=(0, 0)):
    x, y, w, h = box
    ox, oy = origin
    return image.crop((ox + x, oy + y, ox + x + w, oy + y + h))


def load_picture(source, name):
    with Image.open(os.path.join(source, "src", "content", "pictures", name)) as image:
        return image.convert("RGB")


def load_icon(source, background):
    """The program icon as drawn over a background of the given colour."""
    with Image.open(os.path.join(source, "src", "content", "pictures", "default_icon.ico")) as icon:
        icon = icon.convert("RGBA")
    base = Image.new("RGBA", icon.size, background + (255,))
    return Image.alpha_composite(base, icon).convert("RGB")


def fit_centre(picture_size, box_size):
    """Where a picture lands in a box that shrinks it to fit and centres it."""
    pw, ph = picture_size
    bw, bh = box_size
    w, h = pw, ph
    if pw > bw or ph > bh:
        if bw * ph <= bh * pw:
            w, h = bw, ph * bw // pw
        else:
            w, h = pw * bh // ph, bh
    return ((bw - w) // 2, (bh - h) // 2, w, h)


def worst_tile(actual, expected, tile=16):
    """(error, x, y) of the tile that differs most."""
    return max((e, x, y) for x, y, e in tile_errors(actual, expected, tile))


def off_pixels(image, colour, tolerance=2, skip=()):
    """Pixels of image (x, y, colour) not within tolerance of colour, skipping boxes in skip."""
    width, height = image.size
    data = image.load()
    found = []
    for y in range(height):
        for x in range(width):
            if any(sx <= x < sx + sw and sy <= y < sy + sh for sx, sy, sw, sh in skip):
                continue
            pixel = data[x, y]
            if max(abs(a - b) for a, b in zip(pixel, colour)) > tolerance:
                found.append((x, y, pixel))
    return found


def count_near(image, colour, tolerance=60):
    """How many pixels are close to a colour (for text of a known colour)."""
    return sum(1 for p in image.getdata()
               if max(abs(a - b) for a, b in zip(p, colour)) <= tolerance)


def luminance(pixel):
    r, g, b = pixel[:3]
    return (299 * r + 587 * g + 114 * b) // 1000


def differs(a, b, threshold=6.0):
    return mean_abs_error(a, b) > threshold


def banner_reference(source):
    return load_picture(source, "launcher_banner.jpg").resize(
        (BANNER_DRAWN[2], BANNER_DRAWN[3]), Image.BILINEAR)


def settled_launcher(desktop, launcher):
    """A root screenshot once two in a row agree on the launcher's banner box
    (its first paint is done)."""
    previous = [None]

    def settled():
        shot = desktop.screenshot()
        origin = desktop.client_geometry(launcher)[:2]
        box = crop(shot, BANNER_BOX, origin)
        same = previous[0] is not None and not differs(box, previous[0], 0.5)
        previous[0] = box
        return shot if same else None

    return wait_until(settled, EVENTUALLY, "the launcher's first paint", interval=0.1)


def shows_loading_page(shot, source=SOURCE, origin=(0, 0), scale=1):
    """Whether the launcher in the screenshot (its client area at origin)
    still shows its loading page: the banner, not necessarily drawn exactly
    right (the checks of the banner say that), but not the menu page. At a
    scale factor the screenshot is in device pixels."""
    box = tuple(scale * v for v in BANNER_DRAWN)
    drawn = crop(shot, box, origin)
    expected = load_picture(source, "launcher_banner.jpg").resize(drawn.size, Image.BILINEAR)
    return mean_abs_error(drawn, expected) <= 30


def wait_menu(desktop, launcher, source=SOURCE, scale=1):
    """Waits for the launcher's menu page: the loading page gone."""
    wait_until(lambda: not shows_loading_page(
        desktop.screenshot(box=desktop.client_geometry(launcher)), source, scale=scale),
               EVENTUALLY, "the menu page", interval=0.2)


def require_loading_page(shot, origin, source):
    """Raises Missed unless the screenshot still shows the loading page, which
    lasts only a few seconds after the notice has been answered."""
    if not shows_loading_page(shot, source, origin):
        raise Missed("the loading page was over before it could be looked at")


def menu_is_up(client_shot, loading_shot):
    """True once the first menu button's place no longer looks as it did on the
    loading page (both are screenshots of the launcher's client area)."""
    button = MENU_BUTTONS["读得快"]
    return worst_tile(crop(client_shot, button), crop(loading_shot, button))[0] > 8.0
