"""Writes the hicolor PNG icons of the desktop entry from the program's .ico.

Usage: make_icons.py SOURCE.ico OUTPUT_DIR NAME SIZE...
Each icon goes to OUTPUT_DIR/<n>x<n>/apps/NAME.png.
"""

import os
import sys

from PIL import Image


def frame(ico, size):
    # An exact-size frame drawn for that size beats any resampling; otherwise
    # scale down from the largest one. Pillow premultiplies alpha when it
    # resamples RGBA, so the transparent ground leaves no dark fringe.
    sizes = ico.ico.sizes()
    if (size, size) in sizes:
        return ico.ico.getimage((size, size)).convert("RGBA")
    largest = max(sizes, key=lambda s: s[0] * s[1])
    image = ico.ico.getimage(largest).convert("RGBA")
    if image.size[0] < size or image.size[1] < size:
        sys.exit(f"make_icons: {largest[0]}x{largest[1]} is too small for a {size}x{size} icon")
    return image.resize((size, size), Image.Resampling.LANCZOS)


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__.strip())
    source, out_dir, name = argv[1:4]
    with Image.open(source) as ico:
        if ico.format != "ICO":
            sys.exit(f"make_icons: {source} is not an .ico file")
        for size in map(int, argv[4:]):
            path = os.path.join(out_dir, f"{size}x{size}", "apps", f"{name}.png")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            # Written aside and renamed so an interrupted build leaves no
            # truncated icon that the build would then take as up to date.
            partial = path + ".tmp"
            frame(ico, size).save(partial, "PNG", optimize=True)
            os.replace(partial, path)


if __name__ == "__main__":
    main(sys.argv)
