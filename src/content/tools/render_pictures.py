#!/usr/bin/python3
"""Draws the pictures the program carries and writes them into ../pictures.

Everything is drawn at twice its final size and reduced at the end: PIL draws
shapes without anti-aliasing, and the reduction smooths their edges. Crowds
come from seeded generators, so every run writes the same bytes.

The JPEG files are written the way the program's decoder and its tests expect
them: JFIF 1.01 at 96 dpi, baseline, 4:2:0, quality 90 with the standard
Huffman tables and no other segments.
"""
import io
import math
import pathlib
import random
import struct
from dataclasses import dataclass

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

S = 2  # drawing scale
OUT = pathlib.Path(__file__).resolve().parent.parent / "pictures"
FONT_DIR = pathlib.Path("/usr/share/fonts/opentype/noto")
FONT_FILES = {
    ("sans", "regular"): "NotoSansCJK-Regular.ttc",
    ("sans", "bold"): "NotoSansCJK-Bold.ttc",
    ("serif", "regular"): "NotoSerifCJK-Regular.ttc",
    ("serif", "bold"): "NotoSerifCJK-Bold.ttc",
}
SIMPLIFIED_CHINESE = 2  # face index of the SC fonts inside the collections

BLUE = (31, 95, 214)
DEEP_BLUE = (14, 52, 140)
ORANGE = (255, 138, 0)
RED = (228, 54, 46)
YELLOW = (255, 214, 64)
GREEN = (38, 170, 96)
PURPLE = (132, 78, 210)
INK = (40, 44, 56)
GREY = (112, 118, 132)
WHITE = (255, 255, 255)


def px(v):
    return round(v * S)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def darker(c, t=0.25):
    return mix(c, (0, 0, 0), t)


def lighter(c, t=0.25):
    return mix(c, WHITE, t)


def alpha(c, a):
    return (c[0], c[1], c[2], a)


_fonts = {}


def font(size, weight="regular", family="sans"):
    key = (px(size), weight, family)
    if key not in _fonts:
        path = FONT_DIR / FONT_FILES[(family, weight)]
        _fonts[key] = ImageFont.truetype(str(path), key[0], index=SIMPLIFIED_CHINESE)
    return _fonts[key]


def gradient_image(size, colours, vertical=True):
    """An RGB image shading through colours spaced evenly along one axis."""
    w, h = size
    n = max(h if vertical else w, 1)
    steps = len(colours) - 1
    data = []
    for i in range(n):
        t = i / max(n - 1, 1) * steps
        k = min(int(t), steps - 1) if steps else 0
        data.append(mix(colours[k], colours[min(k + 1, steps)], t - k) if steps else colours[0])
    line = Image.new("RGB", (1, n) if vertical else (n, 1))
    line.putdata(data)
    return line.resize((max(w, 1), max(h, 1)), Image.NEAREST)


def shape_mask(size, draw_fn):
    mask = Image.new("L", size, 0)
    draw_fn(ImageDraw.Draw(mask))
    return mask


def scaled(mask, factor):
    return mask.point(lambda v: round(v * factor))


# Chinese breaks between any two characters, except that closing punctuation
# never starts a line and opening punctuation never ends one; Latin words and
# numbers stay whole.
NO_LINE_START = set("，。！？、；：”’）》」』…—·%")
NO_LINE_END = set("“‘（《「『")


def tokens(text):
    out, word = [], ""
    for ch in text:
        if ch.isascii() and (ch.isalnum() or ch in "%.+-/:"):
            word += ch
            continue
        if word:
            out.append(word)
            word = ""
        out.append(ch)
    if word:
        out.append(word)
    return out


def wrap(text, fnt, width):
    lines, cur = [], []
    for tok in tokens(text):
        if tok == "\n":
            lines.append(cur)
            cur = []
            continue
        if cur and fnt.getlength("".join(cur + [tok])) > width:
            carry = []
            if tok[0] in NO_LINE_START and len(cur) > 1:
                carry.append(cur.pop())
            while len(cur) > 1 and cur[-1][-1] in NO_LINE_END:
                carry.insert(0, cur.pop())
            lines.append(cur)
            cur = carry
            if tok == " " and not cur:
                continue
        cur.append(tok)
    if cur:
        lines.append(cur)
    return ["".join(line).rstrip() for line in lines]


class Canvas:
    """A picture under construction; coordinates are final pixels."""

    def __init__(self, width, height, ground=WHITE):
        self.width, self.height = width, height
        self.image = Image.new("RGB", (px(width), px(height)), ground)
        self.draw = ImageDraw.Draw(self.image, "RGBA")

    @staticmethod
    def box(b):
        return tuple(px(v) for v in b)

    def rect(self, box, fill=None, radius=0, outline=None, width=0):
        self.draw.rounded_rectangle(self.box(box), px(radius), fill=fill, outline=outline,
                                    width=px(width) if outline else 0)

    def ellipse(self, box, fill=None, outline=None, width=0):
        self.draw.ellipse(self.box(box), fill=fill, outline=outline,
                          width=px(width) if outline else 0)

    def polygon(self, points, fill):
        self.draw.polygon([(px(x), px(y)) for x, y in points], fill=fill)

    def line(self, points, fill, width=1):
        self.draw.line([(px(x), px(y)) for x, y in points], fill=fill, width=px(width),
                       joint="curve")

    def arc(self, box, start, end, fill, width=1):
        self.draw.arc(self.box(box), start, end, fill=fill, width=px(width))

    def gradient(self, box, colours, radius=0, vertical=True):
        x0, y0, x1, y1 = self.box(box)
        size = (x1 - x0, y1 - y0)
        mask = None
        if radius:
            mask = shape_mask(size, lambda d: d.rounded_rectangle(
                (0, 0, size[0] - 1, size[1] - 1), px(radius), fill=255))
        self.image.paste(gradient_image(size, colours, vertical), (x0, y0), mask)

    def tint(self, mask, xy, colour):
        """Lays colour over the canvas through mask, placed at xy (drawing pixels)."""
        x, y = xy
        self.image.paste(colour, (x, y, x + mask.width, y + mask.height), mask)

    def glow(self, centre, radius, colour, opacity=1.0):
        d = px(radius * 2)
        ramp = ImageChops.invert(Image.radial_gradient("L")).resize((d, d), Image.BILINEAR)
        ramp = ramp.point(lambda v: round(max(v - 64, 0) / 191 * 255 * opacity))
        self.tint(ramp, (px(centre[0] - radius), px(centre[1] - radius)), colour)

    def shadow(self, box, radius=0, blur=6, offset=(0, 3), opacity=0.25, colour=(0, 0, 0),
               ellipse=False):
        pad = blur * 3
        x0, y0, x1, y1 = box
        size = (px(x1 - x0 + 2 * pad), px(y1 - y0 + 2 * pad))
        inner = (px(pad), px(pad), size[0] - px(pad), size[1] - px(pad))

        def shape(d):
            if ellipse:
                d.ellipse(inner, fill=round(255 * opacity))
            else:
                d.rounded_rectangle(inner, px(radius), fill=round(255 * opacity))

        mask = shape_mask(size, shape).filter(ImageFilter.GaussianBlur(px(blur) / 2))
        self.tint(mask, (px(x0 - pad + offset[0]), px(y0 - pad + offset[1])), colour)

    def panel(self, box, fill, radius=10, border=None, border_width=1, shadow=0.18):
        if shadow:
            self.shadow(box, radius, opacity=shadow)
        if isinstance(fill, list):
            self.gradient(box, fill, radius)
        else:
            self.rect(box, fill, radius)
        if border:
            self.rect(box, None, radius, border, border_width)

    def text_width(self, s, size, weight="regular", family="sans"):
        return font(size, weight, family).getlength(s) / S

    def text(self, xy, s, size, fill, weight="regular", family="sans", anchor="la",
             stroke=0, stroke_fill=None, max_width=None):
        width = self.text_width(s, size, weight, family)
        if max_width is not None and width > max_width + 0.5:
            raise ValueError(f"text wider than {max_width}px: {s}")
        self.draw.text((px(xy[0]), px(xy[1])), s, font=font(size, weight, family), fill=fill,
                       anchor=anchor, stroke_width=px(stroke), stroke_fill=stroke_fill)
        return width

    def fancy_text(self, xy, s, size, colours, weight="bold", family="sans", anchor="la",
                   stroke=0, stroke_fill=None, drop=None, max_width=None):
        """Text filled with a vertical gradient, optionally outlined and dropped."""
        fnt = font(size, weight, family)
        if max_width is not None and fnt.getlength(s) / S > max_width + 0.5:
            raise ValueError(f"text wider than {max_width}px: {s}")
        pos = (px(xy[0]), px(xy[1]))
        if drop:
            dx, dy, colour = drop
            self.draw.text((pos[0] + px(dx), pos[1] + px(dy)), s, font=fnt, fill=colour,
                           anchor=anchor, stroke_width=px(stroke), stroke_fill=colour)
        if stroke:
            self.draw.text(pos, s, font=fnt, fill=stroke_fill, anchor=anchor,
                           stroke_width=px(stroke), stroke_fill=stroke_fill)
        x0, y0, x1, y1 = self.draw.textbbox(pos, s, font=fnt, anchor=anchor)
        mask = Image.new("L", (x1 - x0, y1 - y0), 0)
        ImageDraw.Draw(mask).text((pos[0] - x0, pos[1] - y0), s, font=fnt, fill=255,
                                  anchor=anchor)
        self.image.paste(gradient_image(mask.size, colours), (x0, y0), mask)

    def paragraph(self, box, s, size, fill, weight="regular", leading=1.7, family="sans"):
        """Wraps s into box; returns the bottom of the last line. Raises if it overflows."""
        x0, y0, x1, y1 = box
        fnt = font(size, weight, family)
        lines = wrap(s, fnt, px(x1 - x0))
        step = size * leading
        bottom = y0 + step * (len(lines) - 1) + size * 1.25
        if bottom > y1 + 0.5:
            raise ValueError(f"paragraph taller than its box ({bottom:.0f} > {y1}): {s[:12]}")
        for i, line in enumerate(lines):
            self.draw.text((px(x0), px(y0 + i * step)), line, font=fnt, fill=fill)
        return bottom

    def paste(self, image, xy, mask=None):
        self.image.paste(image, (px(xy[0]), px(xy[1])), mask)

    def paste_layer(self, layer, xy):
        self.image.paste(layer, (px(xy[0]), px(xy[1])), layer)

    def paste_rounded(self, image, box, radius):
        x0, y0 = px(box[0]), px(box[1])
        mask = shape_mask(image.size, lambda d: d.rounded_rectangle(
            (0, 0, image.width - 1, image.height - 1), px(radius), fill=255))
        self.image.paste(image, (x0, y0), mask)

    def finish(self):
        return self.image.resize((self.width, self.height), Image.LANCZOS)


# --- people ------------------------------------------------------------------


@dataclass
class Look:
    skin: tuple = (246, 211, 182)
    hair: tuple = (46, 34, 30)
    style: str = "short"  # short, spiky, bob, pigtails, long, bun
    shirt: tuple = BLUE
    collar: str = "round"  # round, v, shirt, jacket
    child: bool = False
    glasses: bool = False
    mouth: str = "smile"  # smile (closed) or open
    bow: tuple = None
    stripes: tuple = None
    grey: bool = False


def hairline(style, t, cy, hh, back):
    """Lower edge of the front hair at position t (0..1) across the head."""
    edge = abs(t - 0.5) * 2
    if back:
        return cy + 0.3 * hh
    if style in ("short", "spiky"):
        y = cy - 0.25 * hh + 0.12 * hh * t
        if edge > 0.78:
            y += (edge - 0.78) / 0.22 * 0.25 * hh
        return y
    if style in ("bob", "pigtails"):
        y = cy - 0.16 * hh + 0.025 * hh * abs(math.sin(t * math.pi * 5))
        if edge > 0.72:
            y += (edge - 0.72) / 0.28 * 0.5 * hh
        return y
    if style == "long":
        y = cy - 0.3 * hh + (0.26 * hh * (0.38 - t) / 0.38 if t < 0.38
                             else 0.2 * hh * (t - 0.38) / 0.62)
        if edge > 0.74:
            y += (edge - 0.74) / 0.26 * 0.55 * hh
        return y
    # bun: hair drawn back from the forehead
    y = cy - 0.3 * hh + 0.03 * hh * math.sin(t * math.pi)
    if edge > 0.8:
        y += (edge - 0.8) / 0.2 * 0.3 * hh
    return y


def draw_person(look, w, h, back=False):
    """A head-and-shoulders figure filling a w x h frame, on a transparent layer."""
    W, H = px(w), px(h)
    u = W
    layer = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    cx = W / 2
    skin, hair = look.skin, look.hair
    skin_shade = mix(skin, (150, 80, 60), 0.22)
    hair_dark = darker(hair, 0.3)
    head_w = u * (0.46 if look.child else 0.40)
    head_h = head_w * (1.12 if look.child else 1.24)
    shoulder_top = H - u * (0.30 if look.child else 0.34)
    neck_h = u * (0.05 if look.child else 0.08)
    cy = shoulder_top - neck_h - head_h / 2 + u * 0.03
    head = (cx - head_w / 2, cy - head_h / 2, cx + head_w / 2, cy + head_h / 2)
    hw, hh = head_w, head_h

    # hair behind the head
    if look.style == "long":
        d.rounded_rectangle((cx - 0.6 * hw, cy - 0.5 * hh, cx + 0.6 * hw,
                             shoulder_top + 0.16 * u), radius=0.5 * hw, fill=hair)
    elif look.style in ("bob", "pigtails"):
        d.ellipse((cx - 0.6 * hw, cy - 0.57 * hh, cx + 0.6 * hw, cy + 0.5 * hh), fill=hair)
    if look.style == "pigtails":
        for side in (-1, 1):
            px0 = cx + side * 0.62 * hw
            d.ellipse((px0 - 0.2 * hw, cy + 0.02 * hh, px0 + 0.2 * hw, cy + 0.45 * hh),
                      fill=hair)
            d.ellipse((px0 - 0.08 * hw, cy - 0.02 * hh, px0 + 0.08 * hw, cy + 0.1 * hh),
                      fill=look.bow or RED)
    if look.style == "bun":
        d.ellipse((cx - 0.2 * hw, cy - 0.78 * hh, cx + 0.2 * hw, cy - 0.4 * hh), fill=hair)

    # shoulders and clothes
    def torso(m):
        m.ellipse((cx - 0.47 * u, shoulder_top, cx + 0.47 * u, shoulder_top + 0.5 * u), fill=255)
        m.rectangle((cx - 0.47 * u, shoulder_top + 0.25 * u, cx + 0.47 * u, H), fill=255)

    body = shape_mask(layer.size, torso)
    layer.paste(look.shirt, (0, 0, W, H), body)
    if look.stripes:
        stripes = shape_mask(layer.size, lambda m: [
            m.rectangle((0, shoulder_top + k * 0.09 * u, W, shoulder_top + k * 0.09 * u
                         + 0.035 * u), fill=255) for k in range(1, 8)])
        layer.paste(look.stripes, (0, 0, W, H), ImageChops.multiply(stripes, body))
    shade = shape_mask(layer.size, lambda m: m.polygon(
        [(cx + 0.16 * u, shoulder_top), (W, shoulder_top), (W, H), (cx + 0.26 * u, H)],
        fill=255)).filter(ImageFilter.GaussianBlur(0.04 * u))
    layer.paste(darker(look.shirt, 0.35), (0, 0, W, H), scaled(ImageChops.multiply(shade, body),
                                                                0.55))
    shine = shape_mask(layer.size, lambda m: m.ellipse(
        (cx - 0.42 * u, shoulder_top + 0.02 * u, cx - 0.18 * u, shoulder_top + 0.16 * u),
        fill=255)).filter(ImageFilter.GaussianBlur(0.04 * u))
    layer.paste(lighter(look.shirt, 0.4), (0, 0, W, H), scaled(ImageChops.multiply(shine, body),
                                                                0.5))

    top = shoulder_top
    if not back:
        if look.collar == "jacket":
            d.polygon([(cx - 0.15 * u, top - 0.01 * u), (cx + 0.15 * u, top - 0.01 * u),
                       (cx, top + 0.3 * u)], fill=(250, 250, 252))
            for side in (-1, 1):
                d.polygon([(cx + side * 0.15 * u, top - 0.01 * u),
                           (cx + side * 0.02 * u, top + 0.3 * u),
                           (cx + side * 0.2 * u, top + 0.18 * u)], fill=darker(look.shirt, 0.2))
        if look.collar in ("v", "jacket"):
            d.polygon([(cx - 0.1 * u, top - 0.01 * u), (cx + 0.1 * u, top - 0.01 * u),
                       (cx, top + 0.12 * u)], fill=skin_shade)
        elif look.collar == "shirt":
            d.polygon([(cx - 0.09 * u, top - 0.01 * u), (cx + 0.09 * u, top - 0.01 * u),
                       (cx, top + 0.09 * u)], fill=skin_shade)
            for side in (-1, 1):
                d.polygon([(cx + side * 0.11 * u, top - 0.02 * u), (cx, top + 0.1 * u),
                           (cx + side * 0.17 * u, top + 0.09 * u)], fill=(252, 252, 250))
        else:
            d.chord((cx - 0.11 * u, top - 0.06 * u, cx + 0.11 * u, top + 0.07 * u), 0, 180,
                    fill=skin_shade)
            d.arc((cx - 0.12 * u, top - 0.07 * u, cx + 0.12 * u, top + 0.08 * u), 0, 180,
                  fill=lighter(look.shirt, 0.3), width=max(1, round(0.018 * u)))

    # neck and ears
    d.rectangle((cx - 0.09 * u, cy, cx + 0.09 * u, top + 0.015 * u), fill=skin_shade)
    for side in (-1, 1):
        ex = cx + side * 0.5 * hw
        d.ellipse((ex - 0.08 * hw, cy - 0.08 * hh, ex + 0.08 * hw, cy + 0.1 * hh),
                  fill=skin_shade if back else skin)
        if not back:
            d.ellipse((ex - 0.035 * hw, cy - 0.03 * hh, ex + 0.035 * hw, cy + 0.05 * hh),
                      fill=skin_shade)

    # head with shading on the side away from the light
    # an egg rather than an ellipse: adults narrow more towards the chin
    taper = 0.08 if look.child else 0.16
    outline = []
    for i in range(96):
        t = i / 96 * 2 * math.pi
        outline.append((cx + hw / 2 * math.cos(t) * (1 - taper * max(0.0, math.sin(t)) ** 2),
                        cy + hh / 2 * math.sin(t)))
    head_mask = shape_mask(layer.size, lambda m: m.polygon(outline, fill=255))
    layer.paste(skin, (0, 0, W, H), head_mask)
    lit = ImageChops.offset(head_mask, -round(0.12 * hw), -round(0.04 * hh))
    side_shade = ImageChops.subtract(head_mask, lit).filter(ImageFilter.GaussianBlur(0.04 * hw))
    layer.paste(skin_shade, (0, 0, W, H), scaled(ImageChops.multiply(side_shade, head_mask), 0.8))

    # hair in front
    grow = 0.07 * hw
    cap_box = (head[0] - grow, head[1] - grow * 1.2, head[2] + grow,
               head[3] + (0.12 * hh if look.style == "long" else 0))
    cap = shape_mask(layer.size, lambda m: m.ellipse(cap_box, fill=255))
    n = 48
    edge = [(head[0] - grow + (hw + 2 * grow) * i / n, 0) for i in range(n + 1)]
    edge = [(x, hairline(look.style, min(max((x - head[0]) / hw, 0), 1), cy, hh, back))
            for x, _ in edge]
    above = shape_mask(layer.size, lambda m: m.polygon(
        [(0, 0)] + edge + [(W, 0)], fill=255))
    hair_mask = ImageChops.multiply(cap, above)
    if look.style == "spiky":
        spikes = shape_mask(layer.size, lambda m: [m.polygon(
            [(cx + k * 0.16 * hw - 0.1 * hw, head[1] + 0.05 * hh),
             (cx + k * 0.16 * hw + 0.05 * hw, head[1] - 0.13 * hh),
             (cx + k * 0.16 * hw + 0.1 * hw, head[1] + 0.05 * hh)], fill=255)
            for k in (-2, -1, 0, 1, 2)])
        hair_mask = ImageChops.lighter(hair_mask, spikes)
    layer.paste(hair, (0, 0, W, H), hair_mask)
    gloss = shape_mask(layer.size, lambda m: m.arc(
        (head[0] + 0.1 * hw, head[1] + 0.02 * hh, head[2] - 0.1 * hw, head[3] - 0.3 * hh),
        200, 250, fill=255, width=max(1, round(0.05 * hw))))
    gloss = gloss.filter(ImageFilter.GaussianBlur(0.015 * hw))
    layer.paste(lighter(hair, 0.45 if look.grey else 0.3), (0, 0, W, H),
                scaled(ImageChops.multiply(gloss, hair_mask), 0.6))
    if look.bow:
        bx, by = cx + 0.3 * hw, head[1] + 0.12 * hh
        r = 0.13 * hw
        d.polygon([(bx, by), (bx - 1.4 * r, by - r), (bx - 1.4 * r, by + r)], fill=look.bow)
        d.polygon([(bx, by), (bx + 1.4 * r, by - r), (bx + 1.4 * r, by + r)], fill=look.bow)
        d.ellipse((bx - 0.45 * r, by - 0.45 * r, bx + 0.45 * r, by + 0.45 * r),
                  fill=darker(look.bow, 0.2))

    if back:
        return layer

    # face
    eye_y = cy + 0.05 * hh
    eye_dx = 0.19 * hw
    ew, eh = (0.065 * hw, 0.085 * hh) if look.child else (0.05 * hw, 0.065 * hh)
    line_w = max(1, round(0.03 * hw))
    for side in (-1, 1):
        ex = cx + side * eye_dx
        if hw < px(40):
            d.ellipse((ex - ew, eye_y - eh, ex + ew, eye_y + eh), fill=(52, 36, 30))
            d.ellipse((ex + 0.1 * ew, eye_y - 0.75 * eh, ex + 0.6 * ew, eye_y - 0.2 * eh),
                      fill=WHITE)
        else:
            # large faces get whites, iris and lid, or they look empty
            wx, wy = 0.09 * hw, (0.06 if look.child else 0.045) * hh
            d.ellipse((ex - wx, eye_y - wy, ex + wx, eye_y + wy), fill=WHITE)
            ir = 0.058 * hw if look.child else 0.05 * hw
            iris = shape_mask(layer.size, lambda m: m.ellipse(
                (ex - ir, eye_y - ir * 1.05, ex + ir, eye_y + ir * 1.05), fill=255))
            white = shape_mask(layer.size, lambda m: m.ellipse(
                (ex - wx, eye_y - wy, ex + wx, eye_y + wy), fill=255))
            layer.paste((92, 58, 40), (0, 0, W, H), ImageChops.multiply(iris, white))
            pr = ir * 0.5
            d.ellipse((ex - pr, eye_y - pr, ex + pr, eye_y + pr), fill=(30, 20, 18))
            hr = ir * 0.32
            d.ellipse((ex + 0.2 * ir - hr, eye_y - 0.45 * ir - hr, ex + 0.2 * ir + hr,
                       eye_y - 0.45 * ir + hr), fill=WHITE)
            d.arc((ex - wx * 1.08, eye_y - wy * 1.15, ex + wx * 1.08, eye_y + wy * 1.3), 190, 350,
                  fill=(40, 28, 24), width=max(1, round(0.022 * hw)))
        brow_y = eye_y - 0.17 * hh
        d.arc((ex - 0.12 * hw, brow_y, ex + 0.12 * hw, brow_y + 0.12 * hh), 205, 335,
              fill=hair_dark, width=line_w)
    d.arc((cx - 0.045 * hw, cy + 0.13 * hh, cx + 0.045 * hw, cy + 0.2 * hh), 20, 160,
          fill=darker(skin_shade, 0.1), width=max(1, round(0.022 * hw)))
    mouth_y = cy + 0.27 * hh
    if look.mouth == "open":
        d.chord((cx - 0.12 * hw, mouth_y - 0.06 * hh, cx + 0.12 * hw, mouth_y + 0.08 * hh),
                0, 180, fill=(170, 48, 58))
        d.chord((cx - 0.1 * hw, mouth_y - 0.04 * hh, cx + 0.1 * hw, mouth_y + 0.02 * hh),
                0, 180, fill=WHITE)
        d.ellipse((cx - 0.05 * hw, mouth_y + 0.03 * hh, cx + 0.05 * hw, mouth_y + 0.075 * hh),
                  fill=(236, 120, 128))
    else:
        d.arc((cx - 0.11 * hw, mouth_y - 0.09 * hh, cx + 0.11 * hw, mouth_y + 0.05 * hh),
              25, 155, fill=(176, 70, 72), width=max(1, round(0.03 * hw)))
    blush = shape_mask(layer.size, lambda m: [m.ellipse(
        (cx + s * 0.27 * hw - 0.08 * hw, cy + 0.16 * hh, cx + s * 0.27 * hw + 0.08 * hw,
         cy + 0.24 * hh), fill=255) for s in (-1, 1)]).filter(ImageFilter.GaussianBlur(0.03 * hw))
    layer.paste((240, 120, 120), (0, 0, W, H), scaled(blush, 0.45))
    if look.glasses:
        for side in (-1, 1):
            ex = cx + side * eye_dx
            d.rounded_rectangle((ex - 0.13 * hw, eye_y - 0.08 * hh, ex + 0.13 * hw,
                                 eye_y + 0.08 * hh), radius=0.05 * hw, outline=(40, 40, 48),
                                width=line_w)
        d.line((cx - 0.06 * hw, eye_y - 0.02 * hh, cx + 0.06 * hw, eye_y - 0.02 * hh),
               fill=(40, 40, 48), width=line_w)
    return layer


def portrait(c, box, look, colours, radius=12, ring=WHITE, shadow=0.2, backdrop=None):
    """A framed head-and-shoulders portrait on a gradient ground or a drawn backdrop."""
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    frame = Canvas(w, h)
    frame.gradient((0, 0, w, h), colours)
    if backdrop:
        backdrop(frame)
    frame.glow((w * 0.3, h * 0.3), w * 0.6, WHITE, 0.35)
    # close up: the shoulders may leave the frame at the sides, the head stays clear of the top
    u = min(h * (1.0 if look.child else 0.96), w * 1.2)
    frame.paste_layer(draw_person(look, u, h), ((w - u) / 2, 0))
    if shadow:
        c.shadow(box, radius, blur=5, opacity=shadow)
    if ring:
        c.rect((x0 - 3, y0 - 3, x1 + 3, y1 + 3), ring, radius + 3)
    c.paste_rounded(frame.image, box, radius)


# --- shared decorations ------------------------------------------------------


def star(c, centre, r, fill, points=5, inner=0.45, rotation=-90):
    pts = []
    for i in range(points * 2):
        rr = r if i % 2 == 0 else r * inner
        a = math.radians(rotation + i * 180 / points)
        pts.append((centre[0] + rr * math.cos(a), centre[1] + rr * math.sin(a)))
    c.polygon(pts, fill)


def stars_row(c, x, y, count, size, fill=(255, 180, 0)):
    for i in range(count):
        star(c, (x + size / 2 + i * size * 1.15, y + size / 2), size / 2, fill)


def badge(c, centre, r, char, colours, size=None):
    """A round coloured badge carrying one character."""
    x, y = centre
    c.shadow((x - r, y - r, x + r, y + r), blur=4, opacity=0.25, ellipse=True)
    c.ellipse((x - r - 2, y - r - 2, x + r + 2, y + r + 2), WHITE)
    mask = shape_mask((px(2 * r), px(2 * r)), lambda d: d.ellipse(
        (0, 0, px(2 * r) - 1, px(2 * r) - 1), fill=255))
    c.paste(gradient_image(mask.size, colours), (x - r, y - r), mask)
    c.ellipse((x - r * 0.8, y - r * 0.86, x + r * 0.5, y - r * 0.2), alpha(WHITE, 40))
    c.text((x, y + r * 0.04), char, size or r * 1.15, WHITE, "bold", anchor="mm")


def ribbon(c, box, colour, text, size, text_colour=WHITE):
    x0, y0, x1, y1 = box
    notch = (y1 - y0) / 2
    dark = darker(colour, 0.35)
    c.polygon([(x0 - 14, y0 + 6), (x0 + 8, y0 + 6), (x0 + 8, y1 + 6), (x0 - 14, y1 + 6),
               (x0 - 14 + notch * 0.7, y0 + 6 + notch)], dark)
    c.polygon([(x1 + 14, y0 + 6), (x1 - 8, y0 + 6), (x1 - 8, y1 + 6), (x1 + 14, y1 + 6),
               (x1 + 14 - notch * 0.7, y0 + 6 + notch)], dark)
    c.gradient(box, [lighter(colour, 0.15), colour, darker(colour, 0.1)])
    c.text(((x0 + x1) / 2, (y0 + y1) / 2), text, size, text_colour, "bold", anchor="mm",
           max_width=x1 - x0 - 16)


def title_bar(c, x, y, text, size, colour, accent):
    c.rect((x, y + 4, x + 6, y + size + 6), accent, 3)
    c.text((x + 16, y), text, size, colour, "bold")


def quote_mark(c, xy, size, colour):
    c.text(xy, "“", size, colour, "bold", "serif")


# --- products ----------------------------------------------------------------


def product_box(c, x, y, w, h, depth, colour, series, grade="小学版"):
    """A boxed course set seen from slightly right and above."""
    dx, dy = depth, depth * 0.55
    c.shadow((x - 4, y + h - 8, x + w + dx + 10, y + h + 10), blur=6, opacity=0.35,
             ellipse=True)
    c.polygon([(x, y), (x + dx, y - dy), (x + w + dx, y - dy), (x + w, y)], lighter(colour, 0.35))
    c.polygon([(x + w, y), (x + w + dx, y - dy), (x + w + dx, y + h - dy), (x + w, y + h)],
              darker(colour, 0.35))
    c.gradient((x, y, x + w, y + h), [lighter(colour, 0.2), colour, darker(colour, 0.15)])
    c.rect((x, y + h * 0.06, x + w, y + h * 0.1), alpha(WHITE, 90))
    c.text((x + w / 2, y + h * 0.2), "Lumaqi", w * 0.2, WHITE, "bold", anchor="mm")
    c.text((x + w / 2, y + h * 0.36), "高效学习法", w * 0.15, YELLOW, "bold", anchor="mm",
           max_width=w - 6)
    c.rect((x + w * 0.1, y + h * 0.48, x + w * 0.9, y + h * 0.64), WHITE, 3)
    c.text((x + w / 2, y + h * 0.56), series, w * 0.14, darker(colour, 0.2), "bold", anchor="mm",
           max_width=w * 0.8 - 4)
    r = w * 0.16
    cx_, cy_ = x + w * 0.72, y + h * 0.82
    c.ellipse((cx_ - r, cy_ - r, cx_ + r, cy_ + r), ORANGE)
    c.text((cx_, cy_), grade[:2], r * 0.8, WHITE, "bold", anchor="mm")
    c.text((x + w * 0.1, y + h * 0.82), "全套", max(11, w * 0.13), alpha(WHITE, 230), "bold",
           anchor="lm")


def disc(c, centre, r):
    x, y = centre
    c.shadow((x - r, y - r, x + r, y + r), blur=5, opacity=0.3, ellipse=True, offset=(2, 4))
    d = px(2 * r)
    ramp = Image.linear_gradient("L").rotate(35, Image.BILINEAR, fillcolor=128).resize((d, d))
    silver = Image.merge("RGB", [ramp.point(lambda v: 180 + v // 4),
                                 ramp.point(lambda v: 190 + v // 5),
                                 ramp.point(lambda v: 205 + v // 6)])
    mask = shape_mask((d, d), lambda dr: dr.ellipse((0, 0, d - 1, d - 1), fill=255))
    c.paste(silver, (x - r, y - r), mask)
    c.arc((x - r * 0.8, y - r * 0.8, x + r * 0.8, y + r * 0.8), 200, 260, (255, 190, 230, 150), 3)
    c.arc((x - r * 0.7, y - r * 0.7, x + r * 0.7, y + r * 0.7), 20, 80, (170, 230, 255, 150), 3)
    c.ellipse((x - r * 0.55, y - r * 0.55, x + r * 0.55, y + r * 0.55), BLUE)
    c.text((x, y - r * 0.25), "DVD", r * 0.26, WHITE, "bold", anchor="mm")
    c.ellipse((x - r * 0.18, y - r * 0.18, x + r * 0.18, y + r * 0.18), (235, 238, 245))
    c.ellipse((x - r * 0.08, y - r * 0.08, x + r * 0.08, y + r * 0.08), (120, 130, 150))


def burst(c, centre, r, lines, colour=RED):
    pts = []
    for i in range(32):
        rr = r if i % 2 == 0 else r * 0.84
        a = math.radians(i * 360 / 32)
        pts.append((centre[0] + rr * math.cos(a), centre[1] + rr * math.sin(a)))
    c.shadow((centre[0] - r, centre[1] - r, centre[0] + r, centre[1] + r), blur=5,
             opacity=0.3, ellipse=True)
    c.polygon(pts, colour)
    c.ellipse((centre[0] - r * 0.74, centre[1] - r * 0.74, centre[0] + r * 0.74,
               centre[1] + r * 0.74), None, alpha(WHITE, 160), 1.5)
    y = centre[1] - (len(lines) - 1) * r * 0.28
    for text, size in lines:
        c.text((centre[0], y), text, size, YELLOW if size > r * 0.5 else WHITE, "bold",
               anchor="mm")
        y += r * 0.56


# --- the banner --------------------------------------------------------------


PRESENTER = Look(skin=(248, 214, 188), hair=(40, 28, 26), style="long", shirt=(30, 58, 120),
                 collar="jacket", mouth="open")

CLAIMS = [
    ("读", [(255, 150, 60), (232, 80, 30)], "阅读速度提高5倍", "每天15分钟，一分钟读完一整页"),
    ("算", [(90, 210, 120), (20, 150, 80)], "口算心算又快又准", "两位数乘法张口就来，少出错"),
    ("记", [(190, 130, 255), (120, 60, 210)], "单词过目不忘", "一天轻松记住100个英语单词"),
    ("时", [(255, 200, 60), (240, 140, 0)], "作业时间减少一半", "写完作业还能多玩一小时"),
]


def banner(width, height):
    c = Canvas(width, height)
    W, H = width, height
    c.gradient((0, 0, W, H), [(40, 120, 240), (22, 86, 205), (10, 50, 150)])
    # light rays fanning out behind the headline
    for i in range(18):
        a0 = math.radians(-180 + i * 10)
        a1 = a0 + math.radians(4.5)
        cx, cy = W * 0.5, H * 0.1
        L = W * 1.2
        c.polygon([(cx, cy), (cx + L * math.cos(a0), cy - L * math.sin(a0)),
                   (cx + L * math.cos(a1), cy - L * math.sin(a1))], alpha(WHITE, 9))
    c.glow((W * 0.5, H * 0.22), W * 0.42, (120, 200, 255), 0.45)
    rng = random.Random(7)
    for _ in range(46):
        x, y = rng.uniform(0, W), rng.uniform(0, H * 0.55)
        r = rng.uniform(1.0, 3.2)
        star(c, (x, y), r * 2.2, alpha(WHITE, rng.randint(90, 200)), 4, 0.3, 0)
    # waves along the bottom
    for k, (a, shade_) in enumerate([(50, 18), (38, 26)]):
        base = H * (0.76 + 0.06 * k)
        pts = [(0, H)] + [(x, base + math.sin(x / W * math.pi * 2 + k) * 12)
                          for x in range(0, W + 10, 10)] + [(W, H)]
        c.polygon(pts, alpha(WHITE, shade_))

    # top line: logo and guarantee
    c.rect((22, 18, 46, 40), (90, 200, 110), 4)
    c.rect((26, 12, 50, 34), YELLOW, 4)
    c.text((58, 10), "Lumaqi学习法", 21, WHITE, "bold")
    c.rect((196, 14, 262, 36), alpha(WHITE, 50), 11)
    c.text((229, 25), "官方正版", 12, WHITE, "bold", anchor="mm")
    tag = "全国货到付款 · 7天无理由退换"
    tw = c.text_width(tag, 13, "bold")
    c.rect((W - tw - 48, 14, W - 20, 38), (255, 255, 255, 40), 12, alpha(WHITE, 110), 1)
    c.text((W - 34 - tw, 26), tag, 13, WHITE, "bold", anchor="lm")

    # headline
    c.text((W / 2, H * 0.13), "只需一个暑假", 30, WHITE, "bold", anchor="mm",
           stroke=0.5, stroke_fill=WHITE)
    c.fancy_text((W / 2, H * 0.27), "孩子轻松变学霸！", min(66, W * 0.068),
                 [(255, 248, 170), (255, 214, 60), (255, 150, 20)], anchor="mm", stroke=4,
                 stroke_fill=(160, 30, 20), drop=(3, 5, (8, 30, 90, 160)))
    rw = 480
    ribbon(c, (W / 2 - rw / 2, H * 0.37, W / 2 + rw / 2, H * 0.37 + 32), RED,
           "全国120万家庭的共同选择 · 小学1—6年级适用", 16)

    # presenter at the lower left, standing out of the bottom edge
    pw, ph = W * 0.29, H * 0.52
    px0 = W * 0.025
    c.glow((px0 + pw / 2, H - ph * 0.55), pw * 0.62, (170, 220, 255), 0.55)
    c.paste_layer(draw_person(PRESENTER, pw, ph), (px0, H - ph))
    plate = (px0 + pw * 0.1, H - 52, px0 + pw * 0.9, H - 14)
    c.panel(plate, [(255, 255, 255), (230, 238, 255)], 8, shadow=0.3)
    c.text(((plate[0] + plate[2]) / 2, plate[1] + 12), "主讲导师  林慧老师", 14, DEEP_BLUE,
           "bold", anchor="mm")
    c.text(((plate[0] + plate[2]) / 2, plate[1] + 28), "儿童学习力训练18年", 11, GREY,
           anchor="mm")

    # four daily-training claims
    cx0 = W * 0.33
    cw = W * 0.33
    top = H * 0.5
    c.text((cx0, top), "每天训练20分钟", 20, YELLOW, "bold")
    c.text((cx0 + c.text_width("每天训练20分钟", 20, "bold") + 10, top + 4), "效果看得见",
           16, WHITE, "bold")
    row_h = (H * 0.88 - top - 40) / 4
    for i, (char, colours, head, sub) in enumerate(CLAIMS):
        y = top + 36 + i * row_h
        box = (cx0, y, cx0 + cw, y + row_h - 8)
        c.rect(box, (255, 255, 255, 34), (row_h - 8) / 2, alpha(WHITE, 90), 1)
        r = (row_h - 8) / 2 - 3
        badge(c, (cx0 + r + 4, y + (row_h - 8) / 2), r, char, colours)
        tx = cx0 + 2 * r + 16
        c.text((tx, y + (row_h - 8) * 0.3), head, 17, WHITE, "bold", anchor="lm",
               max_width=box[2] - tx - 10)
        c.text((tx, y + (row_h - 8) * 0.72), sub, 12.5, (200, 225, 255), anchor="lm",
               max_width=box[2] - tx - 10)

    # the course set at the lower right
    bx = W * 0.672
    by = H * 0.6
    bw, bh = W * 0.083, H * 0.24
    for k, (colour, series) in enumerate([(RED, "阅读篇"), (GREEN, "计算篇"),
                                          (PURPLE, "记忆篇")]):
        product_box(c, bx + k * bw * 1.02, by + k * 8, bw, bh, bw * 0.22, colour, series)
    disc(c, (W * 0.958, by + bh * 0.98), bh * 0.26)
    burst(c, (W - 62, by - 28), 44, [("限时", 13), ("5折", 30), ("特惠", 13)])

    # bottom line
    c.rect((W * 0.33, H - 34, W, H), (6, 30, 100, 150))
    c.text((W * 0.33 + 14, H - 17), "在线订购享最高5折优惠  ·  全国包邮  ·  货到付款  ·  假一赔十",
           14, WHITE, "bold", anchor="lm", max_width=W * 0.67 - 28)
    return c.finish()


def slide_1():
    return banner(978, 613)


def launcher_banner():
    return banner(994, 618)


# --- slide 2: crowds at events -----------------------------------------------


SKINS = [(248, 214, 188), (240, 200, 168), (232, 190, 156), (250, 222, 200), (226, 180, 146)]
HAIRS = [(30, 24, 22), (46, 34, 30), (62, 44, 34), (24, 22, 26), (86, 60, 42)]
SHIRTS = [(220, 60, 60), (40, 110, 210), (250, 180, 40), (60, 160, 100), (240, 240, 240),
          (120, 80, 180), (250, 120, 80), (60, 70, 90), (100, 180, 220), (230, 110, 160)]


def random_look(rng, child=None):
    child = rng.random() < 0.3 if child is None else child
    style = rng.choice(["short", "short", "spiky", "bob", "long", "pigtails"] if child
                       else ["short", "short", "bob", "long", "bun"])
    return Look(skin=rng.choice(SKINS), hair=rng.choice(HAIRS), style=style,
                shirt=rng.choice(SHIRTS), collar=rng.choice(["round", "v", "shirt"]),
                child=child, mouth=rng.choice(["smile", "open"]),
                glasses=(not child and rng.random() < 0.2))


def crowd(c, rng, rows, first_y, row_gap, first_size, growth, back=0.85):
    """Rows of people from the back of the room to the front."""
    x_lo, x_hi = -10, c.width + 10
    for r in range(rows):
        size = first_size + r * growth
        y = first_y + r * row_gap
        x = x_lo + rng.uniform(-size * 0.4, 0)
        while x < x_hi:
            look = random_look(rng)
            s = size * (0.8 if look.child else 1.0) * rng.uniform(0.92, 1.06)
            c.paste_layer(draw_person(look, s, s * 1.2, back=rng.random() < back),
                          (x, y - s * 1.2 + rng.uniform(-2, 2) + (size - s) * 0.8))
            x += size * rng.uniform(0.7, 0.9)


def hall_scene(w, h, seed, wall, screen_text, screen_colours, presenter=True):
    rng = random.Random(seed)
    c = Canvas(w, h)
    c.gradient((0, 0, w, h), wall)
    for i in range(7):
        c.ellipse((w * (0.06 + i * 0.15) - 3, 6, w * (0.06 + i * 0.15) + 3, 12),
                  (255, 250, 220))
    c.glow((w / 2, 0), w * 0.4, (255, 250, 220), 0.35)
    sx0, sx1 = w * 0.2, w * 0.8
    c.rect((sx0 - 3, h * 0.09 - 3, sx1 + 3, h * 0.5 + 3), (40, 40, 50), 2)
    c.gradient((sx0, h * 0.09, sx1, h * 0.5), screen_colours)
    c.text((w / 2, h * 0.2), "Lumaqi学习法", 12, YELLOW, "bold", anchor="mm")
    c.text((w / 2, h * 0.34), screen_text, 10, WHITE, "bold", anchor="mm",
           max_width=sx1 - sx0 - 8)
    c.rect((w * 0.05, h * 0.56, w * 0.95, h * 0.62), darker(wall[-1], 0.25))
    if presenter:
        c.paste_layer(draw_person(PRESENTER, 30, 42), (w * 0.82, h * 0.52 - 36))
        c.rect((w * 0.83, h * 0.52, w * 0.93, h * 0.62), (150, 90, 50), 2)
    crowd(c, rng, 4, h * 0.72, h * 0.12, 22, 5)
    return c


def square_scene(w, h, seed, tent_colour, sign):
    rng = random.Random(seed)
    c = Canvas(w, h)
    c.gradient((0, 0, w, h * 0.6), [(110, 180, 250), (200, 230, 255)])
    c.gradient((0, h * 0.55, w, h), [(200, 196, 186), (170, 164, 150)])
    for i in range(8):
        bw = rng.uniform(18, 32)
        bh = rng.uniform(30, 70)
        bx = i * w / 7 - 10
        c.rect((bx, h * 0.58 - bh, bx + bw, h * 0.58), (170, 190, 215))
        for wy in range(int(h * 0.58 - bh + 5), int(h * 0.58 - 4), 8):
            c.rect((bx + 4, wy, bx + bw - 4, wy + 3), (220, 232, 245))
    tx0, tx1 = w * 0.22, w * 0.78
    c.polygon([(tx0 - 6, h * 0.26), (w / 2, h * 0.1), (tx1 + 6, h * 0.26)], tent_colour)
    c.rect((tx0, h * 0.26, tx1, h * 0.36), WHITE)
    c.text((w / 2, h * 0.31), sign, 10, tent_colour, "bold", anchor="mm",
           max_width=tx1 - tx0 - 6)
    c.rect((tx0, h * 0.36, tx0 + 3, h * 0.6), (120, 120, 130))
    c.rect((tx1 - 3, h * 0.36, tx1, h * 0.6), (120, 120, 130))
    for i, colour in enumerate([RED, YELLOW, BLUE, GREEN, (240, 110, 170)]):
        bx = w * 0.06 + i * 9 if i < 3 else w * 0.86 + (i - 3) * 10
        by = h * 0.14 + (i % 2) * 10
        c.line([(bx + 4, by + 12), (bx + 6, h * 0.55)], (90, 90, 90), 0.6)
        c.ellipse((bx, by, bx + 9, by + 12), colour)
    crowd(c, rng, 5, h * 0.62, h * 0.1, 18, 5, back=0.9)
    return c


def booth_scene(w, h, seed, wall, sign, table_colour):
    rng = random.Random(seed)
    c = Canvas(w, h)
    c.gradient((0, 0, w, h), wall)
    c.rect((w * 0.08, h * 0.06, w * 0.92, h * 0.2), RED, 2)
    c.text((w / 2, h * 0.13), sign, 10.5, YELLOW, "bold", anchor="mm", max_width=w * 0.8)
    for i in range(3):
        c.paste_layer(draw_person(random_look(rng, child=False), 30, 38),
                      (w * (0.2 + i * 0.24), h * 0.22))
    c.rect((w * 0.1, h * 0.46, w * 0.9, h * 0.6), table_colour, 2)
    c.rect((w * 0.1, h * 0.46, w * 0.9, h * 0.49), lighter(table_colour, 0.3), 2)
    for i, colour in enumerate([RED, GREEN, PURPLE, RED, GREEN]):
        bx = w * 0.15 + i * w * 0.14
        c.rect((bx, h * 0.39, bx + 13, h * 0.47), colour, 1)
        c.rect((bx + 2, h * 0.41, bx + 11, h * 0.435), WHITE)
    crowd(c, rng, 4, h * 0.74, h * 0.11, 22, 5, back=0.7)
    return c


def laptop_scene(w, h):
    c = Canvas(w, h)
    c.gradient((0, 0, w, h), [(255, 246, 228), (255, 226, 196)])
    c.rect((16, 18, 110, 110), WHITE, 4)
    c.gradient((22, 24, 104, 104), [(150, 205, 255), (215, 238, 255)])
    c.line([(63, 24), (63, 104)], WHITE, 3)
    c.line([(22, 64), (104, 64)], WHITE, 3)
    c.ellipse((30, 74, 56, 90), alpha(WHITE, 200))
    c.rect((150, 58, w - 12, 62), (170, 120, 80))
    for i, colour in enumerate([RED, BLUE, YELLOW, GREEN, PURPLE, ORANGE, BLUE, RED]):
        bx = 156 + i * 12
        c.rect((bx, 24 + (i % 3) * 4, bx + 10, 58), colour, 1)
    # two behind the laptop, two at its sides, all seated at the table
    kids = [
        (Look(skin=(246, 212, 184), hair=(56, 38, 30), style="bob", shirt=(255, 200, 60),
              child=True, mouth="open"), (30, 70, 120, 170)),
        (Look(skin=(236, 198, 164), hair=(24, 22, 26), style="short", shirt=(90, 190, 120),
              child=True, collar="shirt", glasses=True), (122, 76, 116, 164)),
        (Look(skin=(250, 220, 196), hair=(36, 26, 22), style="pigtails", shirt=(250, 130, 160),
              child=True, mouth="open", bow=(255, 80, 120)), (-22, 146, 124, 156)),
        (Look(skin=(240, 204, 172), hair=(30, 24, 22), style="spiky", shirt=(60, 170, 230),
              child=True, mouth="open", stripes=WHITE), (164, 150, 124, 152)),
    ]
    for look, (x, y, fw, fh) in kids:
        c.paste_layer(draw_person(look, fw, fh), (x, y))
    c.gradient((0, h - 64, w, h), [(214, 150, 96), (176, 112, 66)])
    c.rect((0, h - 64, w, h - 60), (236, 180, 126))
    lx0, lx1, ly0, ly1 = w / 2 - 56, w / 2 + 56, h - 140, h - 68
    c.shadow((lx0, ly1 - 6, lx1, ly1 + 10), blur=5, opacity=0.35, ellipse=True)
    c.gradient((lx0, ly0, lx1, ly1), [(236, 238, 244), (196, 200, 212)], 6)
    c.rect((lx0, ly0, lx1, ly1), None, 6, (170, 174, 188), 1)
    c.rect((lx0 - 10, ly1 - 2, lx1 + 10, ly1 + 5), (160, 164, 178), 3)
    badge(c, (w / 2, (ly0 + ly1) / 2), 16, "L", [(80, 160, 255), (30, 90, 210)], 18)
    return c


EVENTS = [
    ("北京站：体验会现场座无虚席",
     lambda w, h: hall_scene(w, h, 11, [(250, 240, 226), (230, 212, 190)], "暑期学习力体验会",
                             [(30, 90, 200), (20, 50, 140)])),
    ("上海站：家长排队咨询订购",
     lambda w, h: booth_scene(w, h, 12, [(236, 242, 252), (210, 222, 240)],
                              "Lumaqi学习法 咨询订购处", (60, 110, 200))),
    ("广州站：主讲老师现场答疑",
     lambda w, h: hall_scene(w, h, 13, [(236, 236, 246), (206, 206, 226)], "家长答疑会 · 现场互动",
                             [(200, 60, 60), (140, 30, 40)])),
    ("成都站：广场活动人山人海",
     lambda w, h: square_scene(w, h, 14, RED, "学习法公益体验活动")),
    ("武汉站：专家讲座家长认真听讲",
     lambda w, h: hall_scene(w, h, 15, [(244, 236, 222), (222, 204, 180)], "如何让孩子爱上学习",
                             [(40, 140, 100), (20, 90, 60)], presenter=False)),
    ("杭州站：签售现场火爆异常",
     lambda w, h: booth_scene(w, h, 16, [(252, 238, 232), (236, 210, 200)],
                              "新品签售 · 买二送一", (200, 70, 60))),
]


def slide_2():
    W, H = 976, 577
    c = Canvas(W, H, WHITE)
    c.gradient((0, 0, W, 8), [BLUE, (80, 170, 255)], vertical=False)
    c.text((24, 22), "家长孩子齐点赞", 26, DEEP_BLUE, "bold")
    tw = c.text_width("家长孩子齐点赞", 26, "bold")
    c.text((24 + tw + 14, 28), "Lumaqi学习法暑期体验活动走进全国30多个城市", 19, ORANGE, "bold")
    c.rect((24, 64, 104, 68), ORANGE, 2)
    c.rect((104, 65.5, W - 24, 66.5), (225, 230, 240))
    c.paragraph((24, 78, W - 24, 140),
                "今年暑假，Lumaqi学习法在全国30多个城市举办了现场体验活动。每到一站，家长们都早早"
                "带着孩子排起长队，咨询、体验、订购，现场气氛十分火爆。很多孩子体验了十几分钟的速读"
                "和速算训练就舍不得离开电脑，家长们纷纷表示：“孩子愿意学，才是最好的方法！”",
                14.5, INK, leading=1.62)
    pw, ph, gap = 204, 150, 14
    for i, (caption, scene) in enumerate(EVENTS):
        col, row = i % 3, i // 3
        x = 24 + col * (pw + gap)
        y = 150 + row * (ph + 40)
        c.shadow((x, y, x + pw, y + ph), 6, blur=4, opacity=0.25)
        c.paste_rounded(scene(pw, ph).image, (x, y, x + pw, y + ph), 6)
        c.rect((x + 8, y + ph + 10, x + 12, y + ph + 24), ORANGE, 2)
        c.text((x + 18, y + ph + 17), caption, 13, INK, "bold", anchor="lm",
               max_width=pw - 18)
    lx, ly, lw, lh = 684, 150, 268, 340
    c.shadow((lx, ly, lx + lw, ly + lh), 8, blur=5, opacity=0.25)
    c.paste_rounded(laptop_scene(lw, lh).image, (lx, ly, lx + lw, ly + lh), 8)
    c.rect((lx + 8, ly + lh + 10, lx + 12, ly + lh + 24), ORANGE, 2)
    c.text((lx + 18, ly + lh + 17), "孩子们围在电脑前体验速算训练", 13, INK, "bold", anchor="lm",
           max_width=lw - 18)
    c.gradient((0, H - 42, W, H), [(24, 86, 200), (44, 130, 240)], vertical=False)
    c.text((24, H - 21), "Lumaqi学习法", 15, YELLOW, "bold", anchor="lm")
    c.text((136, H - 21), "让每个孩子都爱上学习、学会学习", 14, WHITE, anchor="lm")
    note = "已有120万个家庭选择了我们"
    c.text((W - 24, H - 21), note, 14, WHITE, "bold", anchor="rm")
    return c.finish()


# --- slide 3: the four speeds beside the video -------------------------------


SPEEDS = [
    ("读得快", [(255, 150, 60), (236, 88, 30)], "阅读速度提升5倍",
     "告别一个字一个字地读。训练眼睛一次看一行、一段，三分钟读完一篇课文，还能复述主要内容。"),
    ("写得快", [(90, 170, 255), (30, 100, 220)], "书写速度提升3倍",
     "掌握正确的握笔和运笔方法，手腕放松不累。字写得又快又工整，作业和考试不再赶时间。"),
    ("算得快", [(90, 210, 120), (24, 150, 80)], "计算速度提升4倍",
     "把数字变成看得见的图像，两位数乘法张口就来。口算、心算又快又准，粗心错误大大减少。"),
    ("记得快", [(190, 130, 255), (120, 60, 210)], "记忆效率提升6倍",
     "用联想和图像记单词、背古诗，一遍记住，长久不忘。每天轻松记住100个英语单词。"),
]


def study_scene(w, h):
    """A pupil reading at a desk under a lamp, kept to the left of the play button."""
    c = Canvas(w, h)
    c.gradient((0, 0, w, h), [(255, 236, 206), (250, 214, 170)])
    c.rect((w * 0.5, h * 0.08, w * 0.76, h * 0.46), WHITE, 3)
    c.gradient((w * 0.51, h * 0.1, w * 0.75, h * 0.44), [(140, 200, 255), (214, 238, 255)])
    c.line([(w * 0.63, h * 0.1), (w * 0.63, h * 0.44)], WHITE, 3)
    c.rect((w * 0.8, h * 0.2, w * 0.98, h * 0.23), (170, 118, 76))
    for i, colour in enumerate([RED, BLUE, YELLOW, GREEN]):
        bx = w * 0.81 + i * w * 0.04
        c.rect((bx, h * 0.08 + (i % 3) * 3, bx + w * 0.034, h * 0.2), colour, 1)
    c.paste_layer(draw_person(Look(skin=(246, 212, 184), hair=(40, 30, 26), style="bob",
                                   shirt=(90, 170, 240), child=True, collar="shirt",
                                   mouth="open"), w * 0.36, h * 0.64),
                  (w * 0.05, h * 0.16))
    c.gradient((0, h * 0.74, w, h), [(200, 140, 90), (160, 100, 60)])
    c.rect((0, h * 0.74, w, h * 0.76), (226, 172, 120))
    def at(*points):
        return [(w * x, h * y) for x, y in points]

    c.polygon(at((0.08, 0.8), (0.23, 0.76), (0.23, 0.92), (0.07, 0.95)), (250, 250, 244))
    c.polygon(at((0.23, 0.76), (0.38, 0.8), (0.39, 0.95), (0.23, 0.92)), (238, 238, 230))
    for k in range(4):
        y = h * (0.82 + k * 0.025)
        c.line([(w * 0.1, y + 1), (w * 0.21, y - 2)], (180, 184, 196), 1)
        c.line([(w * 0.25, y - 2), (w * 0.36, y + 1)], (180, 184, 196), 1)
    c.rect((w * 0.62, h * 0.64, w * 0.68, h * 0.78), (90, 150, 220), 2)
    for k, colour in enumerate([RED, YELLOW, GREEN]):
        c.line([(w * (0.63 + k * 0.02), h * 0.64), (w * (0.635 + k * 0.02), h * 0.54)], colour, 2)
    c.line([(w * 0.9, h * 0.77), (w * 0.9, h * 0.5), (w * 0.82, h * 0.4)], (70, 80, 96), 3)
    c.polygon(at((0.76, 0.44), (0.86, 0.34), (0.9, 0.42), (0.82, 0.5)), (70, 120, 210))
    c.glow((w * 0.8, h * 0.54), w * 0.2, (255, 250, 200), 0.5)
    c.rect((w * 0.84, h * 0.75, w * 0.96, h * 0.78), (70, 80, 96), 1)
    return c


def blackboard(frame):
    w, h = frame.width, frame.height
    frame.rect((-6, h * 0.04, w + 6, h * 0.6), (150, 104, 60), 4)
    frame.gradient((-2, h * 0.06, w + 2, h * 0.58), [(46, 100, 78), (30, 74, 58)])
    chalk = alpha(WHITE, 200)
    frame.text((10, h * 0.1), "2×3", 12, chalk, "bold")
    frame.text((14, h * 0.18), "=6", 12, chalk, "bold")
    frame.text((w - 10, h * 0.1), "ABC", 12, (255, 236, 150, 210), "bold", anchor="ra")
    star(frame, (w - 24, h * 0.24), 8, (255, 255, 255, 150))


def video_frame(c, box):
    x0, y0, x1, y1 = box
    c.panel(box, [(58, 62, 74), (30, 32, 40)], 8, shadow=0.3)
    sx0, sy0, sx1, sy1 = x0 + 8, y0 + 8, x1 - 8, y1 - 40
    # the paused first frame of the lesson, dimmed under the play button
    c.paste(study_scene(sx1 - sx0, sy1 - sy0).image, (sx0, sy0))
    c.rect((sx0, sy0, sx1, sy1), (10, 20, 50, 120))
    c.gradient((sx0, sy0, sx1, sy0 + 34), [(0, 0, 0), (40, 44, 60)])
    c.text((sx0 + 12, sy0 + 9), "Lumaqi学习法 · 课程演示", 13, (220, 228, 245), "bold")
    mx, my = (sx0 + sx1) / 2, (sy0 + sy1) / 2 - 4
    c.ellipse((mx - 30, my - 30, mx + 30, my + 30), (255, 255, 255, 60), alpha(WHITE, 220), 2.5)
    c.polygon([(mx - 9, my - 15), (mx - 9, my + 15), (mx + 17, my)], WHITE)
    caption = "点击播放  观看孩子们的训练过程"
    half = c.text_width(caption, 13) / 2 + 14
    c.rect((mx - half, my + 36, mx + half, my + 60), (0, 0, 0, 110), 12)
    c.text((mx, my + 48), caption, 13, (230, 236, 248), anchor="mm")
    by = y1 - 20
    c.polygon([(x0 + 16, by - 7), (x0 + 16, by + 7), (x0 + 28, by)], WHITE)
    c.text((x0 + 40, by), "00:00 / 15:20", 11, (200, 205, 215), anchor="lm")
    bar0, bar1 = x0 + 124, x1 - 70
    c.rect((bar0, by - 2.5, bar1, by + 2.5), (90, 94, 108), 2.5)
    c.rect((bar0, by - 2.5, bar0 + (bar1 - bar0) * 0.02, by + 2.5), ORANGE, 2.5)
    c.ellipse((bar0 - 5, by - 5, bar0 + 5, by + 5), WHITE)
    vx = x1 - 56
    c.polygon([(vx, by - 3), (vx + 5, by - 3), (vx + 11, by - 8), (vx + 11, by + 8),
               (vx + 5, by + 3), (vx, by + 3)], WHITE)
    c.arc((vx + 8, by - 7, vx + 18, by + 7), -60, 60, WHITE, 1.5)
    fx = x1 - 26
    for ax, ay, bx, by_ in [(-7, -7, -2, -7), (-7, -7, -7, -2), (7, -7, 2, -7), (7, -7, 7, -2),
                            (-7, 7, -2, 7), (-7, 7, -7, 2), (7, 7, 2, 7), (7, 7, 7, 2)]:
        c.line([(fx + ax, by + ay), (fx + bx, by + by_)], WHITE, 1.6)


def slide_3():
    W, H = 980, 295
    c = Canvas(W, H)
    c.gradient((0, 0, W, H), [(244, 248, 255), (226, 236, 252)])
    video_frame(c, (14, 14, 400, H - 14))
    cw, gap = 133, 10
    for i, (name, colours, gain, text) in enumerate(SPEEDS):
        x = 416 + i * (cw + gap)
        box = (x, 14, x + cw, H - 14)
        c.panel(box, WHITE, 10, shadow=0.14)
        c.gradient((x, 14, x + cw, 66), colours, 10)
        c.rect((x, 50, x + cw, 66), colours[-1])
        c.text((x + cw / 2, 40), name, 25, WHITE, "bold", anchor="mm",
               stroke=0.6, stroke_fill=darker(colours[-1], 0.2))
        c.polygon([(x + cw / 2 - 9, 66), (x + cw / 2 + 9, 66), (x + cw / 2, 75)], colours[-1])
        c.text((x + cw / 2, 94), gain, 15, darker(colours[-1], 0.1), "bold", anchor="mm",
               max_width=cw - 10)
        c.rect((x + 14, 108, x + cw - 14, 109), (226, 230, 238))
        c.paragraph((x + 11, 118, x + cw - 9, H - 24), text, 13, INK, leading=1.62)
    return c.finish()


# --- slide 4: the four techniques --------------------------------------------


TECHNIQUES = [
    ("读", [(255, 160, 70), (232, 80, 30)], "整体感知速读法",
     "先用眼睛快速扫描全文，抓住标题、关键词和每段的中心句，再带着问题细读。孩子的视野从一个字"
     "扩大到一整行，阅读速度和理解能力一起提高，做阅读题也更有把握。", "每天练习15分钟"),
    ("写", [(90, 170, 255), (30, 96, 216)], "手脑协同书写法",
     "通过控笔、描红和节奏训练，让手指、手腕和大脑配合默契。先写好基本笔画，再练连贯书写，"
     "字迹工整美观，一页作业的时间缩短一半，卷面分再也不丢。", "握笔姿势一次纠正"),
    ("算", [(80, 205, 120), (20, 146, 78)], "图像速算法",
     "把数字变成脑海中的算珠和图形，加减乘除都能在心里完成。从一位数口算开始循序渐进，"
     "一个月后两位数乘法也能脱口而出，计算题又快又准。", "口算正确率98%"),
    ("记", [(186, 128, 255), (116, 58, 206)], "联想记忆法",
     "把要记的内容编成生动的画面和小故事，让左右脑一起工作。背古诗、记单词、记公式不再死记"
     "硬背，一遍记住，长久不忘，复习起来轻松愉快。", "单词一天记100个"),
]


def slide_4():
    W, H = 968, 420
    c = Canvas(W, H)
    c.gradient((0, 0, W, H), [(238, 245, 255), (255, 255, 255)])
    rng = random.Random(4)
    for _ in range(40):
        x, y, r = rng.uniform(0, W), rng.uniform(0, H), rng.uniform(2, 5)
        c.ellipse((x - r, y - r, x + r, y + r), (80, 140, 230, 22))
    pw, gap = 220, 16
    x_first = (W - 4 * pw - 3 * gap) / 2
    for i, (char, colours, name, text, tip) in enumerate(TECHNIQUES):
        x = x_first + i * (pw + gap)
        box = (x, 84, x + pw, H - 16)
        c.panel(box, WHITE, 14, border=lighter(colours[-1], 0.45), border_width=2, shadow=0.16)
        c.rect((x + 6, 90, x + pw - 6, H - 22), None, 10, lighter(colours[-1], 0.8), 1)
        cx = x + pw / 2
        r = 48
        c.shadow((cx - r, 58 - r, cx + r, 58 + r), blur=5, opacity=0.25, ellipse=True)
        c.ellipse((cx - r - 5, 58 - r - 5, cx + r + 5, 58 + r + 5), WHITE)
        mask = shape_mask((px(2 * r), px(2 * r)), lambda d: d.ellipse(
            (0, 0, px(2 * r) - 1, px(2 * r) - 1), fill=255))
        c.paste(gradient_image(mask.size, colours), (cx - r, 58 - r), mask)
        c.ellipse((cx - r * 0.75, 58 - r * 0.85, cx + r * 0.45, 58 - r * 0.25), alpha(WHITE, 40))
        c.text((cx, 55), char, 60, WHITE, "bold", "serif", anchor="mm",
               stroke=1, stroke_fill=darker(colours[-1], 0.25))
        c.text((cx, 136), name, 19, darker(colours[-1], 0.15), "bold", anchor="mm",
               max_width=pw - 20)
        c.rect((cx - 18, 151, cx + 18, 154), colours[0], 1.5)
        c.paragraph((x + 16, 166, x + pw - 14, H - 64), text, 14.5, INK, leading=1.66)
        tip_box = (x + 16, H - 56, x + pw - 16, H - 30)
        c.rect(tip_box, lighter(colours[0], 0.82), 13)
        star(c, (x + 32, H - 43), 6, colours[-1])
        c.text((x + 44, H - 43), tip, 13, darker(colours[-1], 0.15), "bold", anchor="lm",
               max_width=pw - 64)
    return c.finish()


# --- slide 5: a teacher's word -----------------------------------------------


TEACHER = Look(skin=(242, 206, 176), hair=(34, 30, 30), style="short", shirt=(60, 80, 110),
               collar="jacket", glasses=True)


def slide_5():
    W, H = 960, 360
    c = Canvas(W, H)
    c.gradient((0, 0, W, H), [(255, 255, 255), (240, 246, 255)])
    c.gradient((0, 0, 10, H), [BLUE, (80, 170, 255)])
    c.fancy_text((40, 20), "学生们变得又快又好，学习事半功倍！", 30,
                 [(40, 110, 230), (18, 60, 160)])
    c.text((42, 66), "—— 来自一线教师的真实评价", 14, GREY)
    portrait(c, (44, 100, 214, 300), TEACHER, [(190, 220, 255), (120, 170, 240)],
             backdrop=blackboard)
    c.panel((36, 290, 222, 340), [(255, 160, 40), (240, 110, 20)], 8, shadow=0.2)
    c.text((129, 305), "陈建国 老师", 16, WHITE, "bold", anchor="mm")
    c.text((129, 326), "小学数学教师 · 教龄20年", 11.5, WHITE, anchor="mm")
    box = (250, 96, W - 30, H - 22)
    c.panel(box, WHITE, 12, border=(218, 228, 246), shadow=0.1)
    quote_mark(c, (266, 78), 70, (200, 220, 250))
    y = c.paragraph((300, 112, W - 54, 200),
                    "我教了二十年小学数学，见过很多学习方法，Lumaqi学习法是让我最惊喜的一种。班里有十几个"
                    "孩子暑假参加了训练，开学后我明显感觉到，他们做口算题的速度快了一倍多，课堂上反应也"
                    "特别快，举手回答问题的次数越来越多。", 16, INK, leading=1.7)
    c.paragraph((300, y + 10, W - 54, H - 80),
                "更难得的是孩子们的学习兴趣提高了。以前写作业要磨蹭到晚上九点，现在一个小时就能"
                "高质量完成，剩下的时间可以阅读、运动。家长们都说，孩子学习变主动了，真正做到了事半功倍。",
                16, INK, leading=1.7)
    for i, (figure, label, colour) in enumerate([("快1倍", "口算速度", ORANGE),
                                                  ("少一半", "作业时间", GREEN),
                                                  ("多3倍", "课堂举手", BLUE)]):
        x = 300 + i * 200
        c.rect((x, H - 70, x + 184, H - 36), lighter(colour, 0.86), 17)
        c.text((x + 18, H - 53), label, 14, GREY, anchor="lm")
        c.text((x + 170, H - 53), figure, 19, darker(colour, 0.1), "bold", anchor="rm")
    return c.finish()


# --- slide 6: pupils' words --------------------------------------------------


PUPILS = [
    ("王子涵", "三年级", Look(skin=(250, 220, 196), hair=(36, 26, 22), style="pigtails",
                            shirt=(250, 130, 160), child=True, mouth="open", bow=(255, 90, 130)),
     "读一篇课文要10分钟", "2分钟读完还能复述",
     "以前我读书总是一个字一个字地念，读到后面就忘了前面。现在我一眼能看一整行，"
     "老师提问我总是第一个举手。寒假我还要接着练，争取一周读完一本书！", 45),
    ("刘浩然", "五年级", Look(skin=(240, 204, 172), hair=(28, 24, 22), style="spiky",
                            shirt=(60, 150, 230), child=True, mouth="open", stripes=WHITE),
     "口算题总是错一大片", "100道题8分钟全对",
     "我以前最怕计算题，又慢又粗心。学了图像速算法，两位数乘法在心里就能算出来，"
     "这次期末数学考了98分！爸爸奖励了我一套科学实验玩具。", 60),
    ("陈思雨", "四年级", Look(skin=(246, 212, 184), hair=(56, 38, 30), style="long",
                            shirt=(160, 110, 220), child=True, collar="shirt"),
     "一天记不住10个单词", "一天轻松记住100个",
     "以前背单词背到哭，第二天又忘了。用联想记忆法，每个单词都变成一幅有趣的画，"
     "现在我当上了英语课代表，还能给同学讲怎么记单词。", 38),
    ("赵一鸣", "二年级", Look(skin=(236, 198, 164), hair=(24, 22, 26), style="short",
                            shirt=(80, 185, 110), child=True, collar="shirt", glasses=True),
     "作业写到晚上十点", "一个小时就能写完",
     "以前妈妈总催我写作业，我也着急，就是写不快。现在字写得又快又好看，写完作业"
     "还能下楼踢球、看课外书，妈妈再也不用催我了。", 52),
]


def slide_6():
    W, H = 930, 608
    c = Canvas(W, H)
    c.gradient((0, 0, W, H), [(255, 247, 236), (255, 236, 214)])
    c.text((W / 2, 30), "学员心声", 26, (200, 70, 30), "bold", anchor="mm")
    for side in (-1, 1):
        c.rect((W / 2 + side * 70 - 40, 29, W / 2 + side * 70 + 40, 31), (240, 150, 90))
        star(c, (W / 2 + side * 122, 30), 6, ORANGE)
    cw, ch = 441, 258
    for i, (name, grade, look, before, now, text, days) in enumerate(PUPILS):
        x = 16 + (i % 2) * (cw + 16)
        y = 60 + (i // 2) * (ch + 14)
        c.panel((x, y, x + cw, y + ch), WHITE, 14, shadow=0.16)
        c.gradient((x, y, x + cw, y + 62), [(255, 246, 232), (255, 232, 204)], 14)
        c.rect((x, y + 50, x + cw, y + 62), (255, 232, 204))
        c.rect((x + 14, y + 12, x + 56, y + 30), (170, 170, 180), 9)
        c.text((x + 35, y + 21), "以前", 12, WHITE, "bold", anchor="mm")
        c.text((x + 64, y + 21), before, 15, GREY, "bold", anchor="lm", max_width=cw - 80)
        c.rect((x + 14, y + 36, x + 56, y + 54), RED, 9)
        c.text((x + 35, y + 45), "现在", 12, WHITE, "bold", anchor="mm")
        c.text((x + 64, y + 45), now, 17, RED, "bold", anchor="lm", max_width=cw - 80)
        portrait(c, (x + 16, y + 76, x + 122, y + 206), look,
                 [(255, 236, 190), (255, 196, 120)] if i % 3 == 0
                 else [(200, 228, 255), (140, 190, 250)], radius=10, shadow=0.15)
        c.text((x + 69, y + 222), name, 15, INK, "bold", anchor="mm")
        c.text((x + 69, y + 242), grade, 12, GREY, anchor="mm")
        quote_mark(c, (x + 136, y + 62), 40, (255, 200, 150))
        c.paragraph((x + 142, y + 96, x + cw - 16, y + ch - 44), text, 15, INK, leading=1.7)
        c.rect((x + 142, y + ch - 38, x + 262, y + ch - 14), (255, 240, 226), 12)
        c.text((x + 202, y + ch - 26), f"已坚持训练{days}天", 12.5, (210, 90, 30), "bold",
               anchor="mm", max_width=112)
        stars_row(c, x + cw - 100, y + ch - 33, 5, 14)
    return c.finish()


# --- slide 7: parents' words and deliveries ----------------------------------


PARENTS = [
    ("李女士", "孩子读三年级 · 北京", Look(skin=(248, 216, 192), hair=(40, 28, 24), style="long",
                                     shirt=(236, 96, 120), collar="v"),
     "孩子以前写作业拖拉，一篇作文能写一晚上。练了一个暑假，现在放学回家一个小时就把作业写完了，"
     "字也工整多了。老师还在家长群里表扬他进步大，全家都特别高兴。"),
    ("黄先生", "孩子读五年级 · 广州", Look(skin=(236, 196, 160), hair=(26, 24, 26), style="short",
                                     shirt=(70, 110, 170), collar="shirt"),
     "抱着试试看的心态订了一套，没想到效果这么明显。女儿的阅读速度提高了好几倍，一个月读完"
     "六本课外书，语文成绩从80分提高到了95分。现在她每天晚上都主动捧着书读，这是我们以前想都不敢想的。"),
    ("周女士", "孩子读一年级 · 成都", Look(skin=(246, 210, 182), hair=(60, 40, 30), style="bun",
                                     shirt=(90, 170, 140), collar="round", mouth="open"),
     "儿子刚上小学，注意力不集中，算数总是掰手指。跟着视频每天练二十分钟，现在20以内加减法"
     "张口就来，还爱上了学习，每天主动要求练习。老师说他上课发言特别积极，真是选对了方法！"),
]

DELIVERIES = [
    ("北京市", "王女士", "全科套装"), ("上海市", "张先生", "阅读篇"), ("广州市", "陈女士", "全科套装"),
    ("深圳市", "刘先生", "计算篇"), ("杭州市", "赵女士", "记忆篇"), ("成都市", "黄女士", "全科套装"),
    ("武汉市", "周先生", "阅读篇"), ("南京市", "吴女士", "全科套装"), ("西安市", "孙先生", "计算篇"),
    ("重庆市", "马女士", "全科套装"), ("长沙市", "朱先生", "记忆篇"), ("郑州市", "胡女士", "阅读篇"),
]


def slide_7():
    W, H = 974, 609
    c = Canvas(W, H)
    c.gradient((0, 0, W, H), [(242, 248, 255), (228, 238, 252)])
    title_bar(c, 20, 16, "家长反馈", 24, DEEP_BLUE, ORANGE)
    c.text((150, 26), "来自全国各地家长的真实评价", 14, GREY)
    cw, ch = 640, 166
    for i, (name, info, look, text) in enumerate(PARENTS):
        x, y = 16, 62 + i * (ch + 12)
        c.panel((x, y, x + cw, y + ch), WHITE, 12, shadow=0.14)
        c.rect((x, y + 20, x + 4, y + ch - 20), BLUE, 2)
        portrait(c, (x + 18, y + 18, x + 128, y + 148), look,
                 [(214, 232, 255), (150, 194, 248)] if i != 1
                 else [(255, 232, 200), (250, 190, 120)], radius=10, shadow=0.15)
        tx = x + 148
        c.text((tx, y + 18), name, 17, INK, "bold")
        nw = c.text_width(name, 17, "bold")
        c.text((tx + nw + 10, y + 22), info, 13, GREY)
        stars_row(c, x + cw - 104, y + 20, 5, 15)
        c.rect((tx, y + 48, x + cw - 18, y + 49), (230, 234, 242))
        c.paragraph((tx, y + 58, x + cw - 18, y + ch - 10), text, 14.5, INK, leading=1.72)

    nx0, nx1 = 672, W - 16
    c.panel((nx0, 16, nx1, H - 16), WHITE, 12, shadow=0.16)
    c.gradient((nx0, 16, nx1, 80), [(255, 110, 60), (226, 50, 40)], 12)
    c.rect((nx0, 66, nx1, 80), (226, 50, 40))
    c.text(((nx0 + nx1) / 2, 40), "发货公告", 22, WHITE, "bold", anchor="mm")
    c.text(((nx0 + nx1) / 2, 66), "全国包邮 · 货到付款 · 当天发货", 12, (255, 230, 210),
           anchor="mm")
    row_h = (H - 16 - 44 - 88) / len(DELIVERIES)
    for i, (city, buyer, item) in enumerate(DELIVERIES):
        y = 88 + i * row_h
        if i % 2 == 0:
            c.rect((nx0 + 8, y, nx1 - 8, y + row_h - 2), (246, 249, 255), 6)
        c.ellipse((nx0 + 16, y + row_h / 2 - 4, nx0 + 24, y + row_h / 2 + 4), ORANGE)
        c.text((nx0 + 32, y + row_h / 2 - 9), f"{city} {buyer}", 13, INK, "bold", anchor="lm")
        c.text((nx0 + 32, y + row_h / 2 + 7.5), f"Lumaqi学习法{item}", 11.5, GREY, anchor="lm")
        c.rect((nx1 - 70, y + row_h / 2 - 10, nx1 - 18, y + row_h / 2 + 10), (226, 246, 234), 10)
        c.text((nx1 - 44, y + row_h / 2), "已发货", 12, GREEN, "bold", anchor="mm")
    c.rect((nx0 + 12, H - 54, nx1 - 12, H - 26), (255, 240, 230), 14)
    c.text(((nx0 + nx1) / 2, H - 40), "订购后48小时内送达", 13, (210, 70, 40), "bold",
           anchor="mm")
    return c.finish()


# --- the icon ----------------------------------------------------------------


def book_layer(size, box, cover, spine_left, ribbon_colour=None):
    """One closed book seen from its long side, on a transparent layer."""
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    x0, y0, x1, y1 = box
    h = y1 - y0
    board = h * 0.2
    spine = h * 0.42
    # the boards reach a little past the pages at the open end
    if spine_left:
        d.rounded_rectangle((x0, y0, x0 + spine * 2, y1), radius=h * 0.38, fill=cover)
        pages = (x0 + spine, y0 + board, x1 - h * 0.08, y1 - board)
    else:
        d.rounded_rectangle((x1 - spine * 2, y0, x1, y1), radius=h * 0.38, fill=cover)
        pages = (x0 + h * 0.08, y0 + board, x1 - spine, y1 - board)
    d.rounded_rectangle((x0, y0, x1, y0 + board), radius=board * 0.5, fill=cover)
    d.rounded_rectangle((x0, y1 - board, x1, y1), radius=board * 0.5, fill=cover)
    d.rectangle(pages, fill=(252, 248, 234))
    for k in range(1, 5):
        ly = pages[1] + (pages[3] - pages[1]) * k / 5
        d.line((pages[0], ly, pages[2], ly), fill=(224, 214, 188), width=max(1, round(h * 0.035)))
    d.rectangle((pages[0], pages[1], pages[2], pages[1] + h * 0.05), fill=(214, 204, 178))
    d.rounded_rectangle((x0 + h * 0.2, y0 + board * 0.2, x1 - h * 0.2, y0 + board * 0.6),
                        radius=board * 0.2, fill=lighter(cover, 0.4))
    d.rectangle((x0 + h * 0.2, y1 - board * 0.55, x1 - h * 0.2, y1 - board * 0.25),
                fill=darker(cover, 0.25))
    spine_x = x0 + h * 0.2 if spine_left else x1 - h * 0.2
    for k in (-1, 1):
        sx = spine_x + k * h * 0.08
        d.line((sx, y0 + board * 1.2, sx, y1 - board * 1.2), fill=lighter(cover, 0.35),
               width=max(1, round(h * 0.05)))
    if ribbon_colour:
        rx = pages[0] + h * 0.5
        d.polygon([(rx, pages[3] - h * 0.1), (rx + h * 0.22, pages[3] - h * 0.1),
                   (rx + h * 0.22, y1 + h * 0.45), (rx + h * 0.11, y1 + h * 0.33),
                   (rx, y1 + h * 0.45)], fill=ribbon_colour)
    return layer


def default_icon():
    big = 512
    k = big / 128
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    sh = Image.new("L", (big, big), 0)
    ImageDraw.Draw(sh).ellipse((12 * k, 92 * k, 116 * k, 106 * k), fill=110)
    sh = sh.filter(ImageFilter.GaussianBlur(4 * k))
    img.paste((10, 30, 40, 255), (0, 0, big, big), sh)
    img.alpha_composite(book_layer((big, big), (8 * k, 64 * k, 120 * k, 98 * k),
                                   (46, 168, 84), True))
    img.alpha_composite(book_layer((big, big), (16 * k, 32 * k, 112 * k, 65 * k),
                                   (40, 110, 220), False, (232, 56, 60)))
    return img.resize((128, 128), Image.BOX)


def icon_bytes(img):
    w, h = img.size
    pixels = img.load()
    rows, mask_rows = [], []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        bits = bytearray(w // 8)
        for x in range(w):
            r, g, b, a = pixels[x, y]
            if a == 0:
                r = g = b = 0
                bits[x // 8] |= 0x80 >> (x % 8)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
        mask_rows.append(bytes(bits))
    image = (struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0)
             + b"".join(rows) + b"".join(mask_rows))
    head = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 6 + 16)
    return head + entry + image


# --- writing -----------------------------------------------------------------

KEEP = {0xDB, 0xC0, 0xC4}  # DQT, SOF0, DHT: everything a baseline decoder needs besides APP0


def jpeg_bytes(img):
    buf = io.BytesIO()
    img.save(buf, "JPEG", quality=90, subsampling=2, dpi=(96, 96), optimize=False,
             progressive=False)
    data = buf.getvalue()
    # Keep only the segments the program accepts; anything else PIL might add goes.
    out = bytearray(b"\xff\xd8")
    i = 2
    while True:
        if data[i] != 0xFF:
            raise ValueError("broken marker stream")
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        segment = data[i:i + 2 + length]
        if marker == 0xDA:
            out += data[i:]
            break
        if marker == 0xE0 and segment[4:9] == b"JFIF\0":
            if segment[9:16] != b"\x01\x01\x01\x00\x60\x00\x60":
                raise ValueError("unexpected JFIF header")
            out += segment
        elif marker in KEEP:
            out += segment
        elif marker == 0xDD or 0xC1 <= marker <= 0xCF:  # DRI, or not baseline
            raise ValueError(f"unexpected marker {marker:02X}")
        i += 2 + length
    return bytes(out)


PICTURES = [
    ("slide_1.jpg", slide_1, (978, 613)),
    ("slide_2.jpg", slide_2, (976, 577)),
    ("slide_3.jpg", slide_3, (980, 295)),
    ("slide_4.jpg", slide_4, (968, 420)),
    ("slide_5.jpg", slide_5, (960, 360)),
    ("slide_6.jpg", slide_6, (930, 608)),
    ("slide_7.jpg", slide_7, (974, 609)),
    ("launcher_banner.jpg", launcher_banner, (994, 618)),
]


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for name, draw, size in PICTURES:
        img = draw()
        if img.size != size:
            raise ValueError(f"{name} is {img.size}, not {size}")
        data = jpeg_bytes(img)
        (OUT / name).write_bytes(data)
        print(f"{OUT / name}: {len(data)} bytes")
    data = icon_bytes(default_icon())
    (OUT / "default_icon.ico").write_bytes(data)
    print(f"{OUT / 'default_icon.ico'}: {len(data)} bytes")


if __name__ == "__main__":
    main()
