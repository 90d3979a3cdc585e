#!/usr/bin/python3
"""Where things are drawn in the two windows, and how a screenshot is judged."""

import os

from PIL import Image

from harness import (EVENTUALLY, LAUNCHER_TITLE, NOTICE_TITLE, Missed, mean_abs_error,
                     tile_errors, wait_until)

# The source tree, where the pictures the windows show come from.
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Rectangles are (x, y, width, height) relative to the window's client area.


def in_page(x, y, width, height):
    """A rectangle given relative to the launcher's page container at (8, 8)."""
    return (8 + x, 8 + y, width, height)


BACKGROUND_SPOT = (3, 200)  # between the client edge and the page container
BACKGROUND_SPOT_2 = (668, 240)
BANNER_BOX = in_page(8, 0, 632, 424)
BANNER_DRAWN = in_page(8, 16, 632, 392)
LOADING_LABEL = in_page(12, 413, 56, 24)
PROGRESS_BAR = in_page(67, 413, 573, 24)
BELOW_BAR = in_page(0, 437, 656, 27)
MENU_HEADING = in_page(32, 56, 224, 40)
MENU_BUTTONS = {
    "读得快": in_page(120, 128, 168, 72),
    "写得快": in_page(350, 128, 168, 72),
    "算得快": in_page(120, 232, 168, 72),
    "记得快": in_page(350, 232, 168, 72),
}
MENU_LINK = in_page(16, 424, 392, 32)
MENU_ICON = in_page(504, 328, 128, 128)
MENU_TOP_STRIP = in_page(0, 0, 656, 56)
# A point of the banner under which the menu page has nothing.
BANNER_EMPTY_ON_MENU = in_page(592, 100, 1, 1)[:2]

SLIDE_BOX = (8, 8, 984, 536)
PAUSE_BUTTON = (696, 558, 128, 32)
ORDER_BUTTON = (840, 558, 128, 32)
PREVIEW_LINK = (16, 558, 392, 32)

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
