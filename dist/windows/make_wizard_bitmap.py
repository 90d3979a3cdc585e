#!/usr/bin/python3
"""The picture on the installer's first and last pages (164x314, as the
wizard shows it): the program's icon on the blue of the launcher's banner.

usage: make_wizard_bitmap.py ICON.ico OUTPUT.bmp
"""

import sys

from PIL import Image

SIZE = (164, 314)
# The banner's sky, from its top to its bottom.
TOP, BOTTOM = (24, 72, 196), (58, 128, 232)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    width, height = SIZE
    picture = Image.new("RGB", SIZE)
    for y in range(height):
        t = y / (height - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM))
        picture.paste(colour, (0, y, width, y + 1))
    with Image.open(sys.argv[1]) as ico:
        icon = ico.convert("RGBA").resize((128, 128), Image.LANCZOS)
    picture.paste(icon, ((width - 128) // 2, 56), icon)
    picture.save(sys.argv[2], "BMP")


if __name__ == "__main__":
    main()
