#!/usr/bin/python3
"""The Windows build run under Wine on the private X session of the desktop tests.

A WineDesktop is a harness.Desktop with a Wine prefix of its own in the same
temporary folder (and the same private home, so Wine's menu and desktop
integration writes nothing into the real one). Before anything runs, the
prefix is told to draw Windows frames itself, as Windows does, to link the
title-bar and dialog fonts to a CJK font, to hand web and mail addresses to
the desktop's recording browser (never to the machine's desktop), and to
print a crash rather than show Wine's crash dialog. Leaving it ends that prefix's wineserver, and
only that one, and waits for it before the folder goes.
"""

import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop"))

import harness as h  # noqa: E402
from PIL import Image, ImageChops, ImageDraw, ImageFont, ImageStat  # noqa: E402

WINE = "wine"
# The CJK font that fontconfig offers; Wine loads the system's fonts and finds
# a linked font by its file name among them.
CJK_LINK = "NotoSansCJK-Regular.ttc,Noto Sans CJK SC"
WINE_FONTS = "/usr/share/wine/fonts"
# The faces Wine draws title bars, its own boxes and dialogs with, and the
# ones Qt picks for the message box and widgets.
LINKED_FACES = ("Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif",
                "Segoe UI", "MS Sans Serif", "SimSun", "Arial")
# Wine draws the frame of a fixed-size captioned window itself, inside the X
# window: with its default metrics, a 3-pixel frame and an edge of 1 on each
# side, and a 19-pixel caption above. (left, top, right, bottom)
FRAME_INSETS = (4, 23, 4, 4)
# No .NET or Gecko download dialogs at prefix creation, no menu entries
# written for what gets installed.
DLL_OVERRIDES = "mscoree=;mshtml=;winemenubuilder.exe=d"
# Windows' double-click time unless the user changed it (the prefix's
# HKCU\Control Panel\Mouse DoubleClickSpeed): Qt on Windows goes by it.
WINDOWS_DOUBLE_CLICK_INTERVAL = 0.5


def reg_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def _reg_unquote(text):
    return re.sub(r"\\(.)", r"\1", text[1:-1])


def reg_multi_string(items):
    """A REG_MULTI_SZ value as a version 5 .reg file writes it: hex(7) of UTF-16LE."""
    data = "".join(item + "\0" for item in items).encode("utf-16-le") + b"\0\0"
    return "hex(7):" + ",".join(f"{b:02x}" for b in data)


class WineDesktop(h.Desktop):
    """A private X session with a fresh Wine prefix: use as a context manager."""

    def start(self):
        super().start()
        self.double_click_interval = WINDOWS_DOUBLE_CLICK_INTERVAL
        self.prefix = os.path.join(self.folder, "wineprefix")
        self.env.update({
            "WINEPREFIX": self.prefix,
            "WINEARCH": "win64",
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": DLL_OVERRIDES,
        })
        self._wine_started = True
        self.wine_tool(["wineboot", "-i"], timeout=10 * h.EVENTUALLY)
        self.wine_tool(["wineserver", "-w"], timeout=10 * h.EVENTUALLY)
        self._configure()

    def stop(self):
        if getattr(self, "_wine_started", False):
            self._wine_started = False
            # This prefix's server only: the environment names it.
            for argv in (["wineserver", "-k"], ["wineserver", "-w"]):
                try:
                    subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=h.EVENTUALLY)
                except subprocess.TimeoutExpired:
                    pass
        super().stop()

    def _settle_settings(self):
        # A Windows program goes by the prefix's settings, never XSETTINGS.
        super()._settle_settings()
        self.double_click_interval = WINDOWS_DOUBLE_CLICK_INTERVAL

    # The X window of a Windows window is its whole outer rectangle; the
    # client area, where the program draws, lies inside Wine's own frame.
    def client_geometry(self, window):
        x, y, w, h_ = self.outer_geometry(window)
        left, top, right, bottom = FRAME_INSETS
        return x + left, y + top, w - left - right, h_ - top - bottom

    def outer_geometry(self, window):
        return super().client_geometry(window)

    def frame_geometry(self, window):
        return self.outer_geometry(self.frame(window))

    def wine_tool(self, argv, timeout=h.EVENTUALLY, check=True):
        """Runs a Wine command in this prefix and returns its output."""
        return self.tool(argv, check=check, timeout=timeout)

    def _configure(self):
        # Debian's Wine looks for its own fonts beside its libraries, not
        # where fonts-wine puts them; without Marlett the caption buttons show
        # letters. Its Tahoma stays out: with it in place the title bars draw
        # Chinese as boxes despite the link below, while the face Wine
        # substitutes for a missing Tahoma takes the link.
        marlett = os.path.join(WINE_FONTS, "marlett.ttf")
        if os.path.exists(marlett):
            os.symlink(marlett, os.path.join(self.prefix, "drive_c", "windows", "Fonts",
                                             "marlett.ttf"))
        recorder = os.path.join(self.bin_dir, "recording-browser")
        lines = [
            "Windows Registry Editor Version 5.00",
            "",
            r"[HKEY_CURRENT_USER\Software\Wine\X11 Driver]",
            '"Decorated"="N"',
            "",
            r"[HKEY_CURRENT_USER\Software\Wine\WineBrowser]",
            f'"Browsers"={reg_string(recorder)}',
            f'"Mailers"={reg_string(recorder)}',
            "",
            # A crash prints its backtrace to the program's output; no crash
            # dialog waits on the screen for someone to close it.
            r"[HKEY_CURRENT_USER\Software\Wine\WineDbg]",
            '"ShowCrashDialog"=dword:00000000',
            "",
            r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]",
        ]
        lines += [f"{reg_string(face)}={reg_multi_string([CJK_LINK])}" for face in LINKED_FACES]
        path = os.path.join(self.folder, "settings.reg")
        with open(path, "w", encoding="utf-16", newline="") as f:
            f.write("\r\n".join(lines) + "\r\n")
        self.wine_tool([WINE, "regedit", "/S", self.windows_path(path)])
        self.wine_tool(["wineserver", "-w"], timeout=10 * h.EVENTUALLY)

    def windows_path(self, unix_path):
        return self.wine_tool(["winepath", "-w", unix_path]).strip()

    def unix_path(self, windows_path):
        return self.wine_tool(["winepath", "-u", windows_path]).strip()

    def reg_query(self, key, value=None):
        """The data of one registry value as `reg query` prints it (value "": the
        default one; None: the whole key's listing), or None when it is not set."""
        argv = [WINE, "reg", "query", key]
        if value is not None:
            argv += ["/ve"] if value == "" else ["/v", value]
        result = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=h.EVENTUALLY)
        out = result.stdout.decode("utf-8", errors="replace")
        if result.returncode != 0:
            return None
        if value is None:
            return out
        name = value or "(Default)"
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0].lower() == name.lower() and \
                    parts[1].startswith("REG_"):
                return parts[2] if len(parts) == 3 else ""
        return None

    def reg_export(self, key):
        """{key: {value name: data}} of a key and all its subkeys, read from
        `reg export`, which writes UTF-16 whatever the system's code page
        (`reg query` prints in it). Strings as text, DWORDs as ints, other
        types as their .reg notation; {} when the key is not there."""
        path = os.path.join(self.folder, "export.reg")
        if os.path.exists(path):
            os.unlink(path)
        result = subprocess.run([WINE, "reg", "export", key, self.windows_path(path), "/y"],
                                env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=h.EVENTUALLY)
        if result.returncode != 0 or not os.path.exists(path):
            return {}
        with open(path, encoding="utf-16") as f:
            text = f.read()
        keys, current = {}, None
        for line in text.replace("\\\n", "").splitlines():
            if line.startswith("[") and line.endswith("]"):
                current = keys.setdefault(line[1:-1], {})
                continue
            match = re.match(r'^(@|"(?:[^"\\]|\\.)*")=(.*)$', line)
            if current is None or not match:
                continue
            name = "" if match.group(1) == "@" else _reg_unquote(match.group(1))
            data = match.group(2)
            if data.startswith('"'):
                current[name] = _reg_unquote(data)
            elif data.startswith("dword:"):
                current[name] = int(data[6:], 16)
            else:
                current[name] = data
        return keys

    def launch(self, binary, log_name="program.log", extra_env=None, args=()):
        """Starts a Windows program under Wine. The Wine loader becomes the
        program's process, so its pid is the one on the program's windows and
        its exit code is the program's."""
        log_path = os.path.join(self.folder, log_name)
        env = dict(self.env, **(extra_env or {}))
        with open(log_path, "w") as log:
            process = subprocess.Popen([WINE, binary, *args], env=env, cwd=self.home,
                                       stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        program = h.Program(process, time.monotonic(), log_path)
        self._programs.append(program)
        return program


def run_wine_test(name, what, make_test, binary, options=None):
    """harness.run_desktop_test on a desktop with a Wine prefix."""
    return h.run_desktop_test(name, what, make_test, binary, options=options,
                              kind=WineDesktop)


# --- reading a button's caption -------------------------------------------
# Qt's widgets are not native windows, and Windows accessibility cannot be
# read from here: a caption is read from the pixels, by matching the drawn
# glyphs against each text a box could show, drawn in the CJK font.

OK, YES, NO = "确定", "是", "否"
CAPTIONS = (OK, YES, NO, "取消", "OK", "Yes", "No", "Cancel", "\u25a1\u25a1", "\u25a1")
CJK_FONT = ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2)
_NORMAL = (48, 24)


def _ink(image, threshold=170):
    gray = image.convert("L")
    return gray.point(lambda v: 255 if v < threshold else 0)


def _components(mask):
    """Connected groups of ink pixels as lists of (x, y)."""
    width, height = mask.size
    data = mask.load()
    seen = set()
    groups = []
    for y in range(height):
        for x in range(width):
            if not data[x, y] or (x, y) in seen:
                continue
            group, todo = [], [(x, y)]
            seen.add((x, y))
            while todo:
                px, py = todo.pop()
                group.append((px, py))
                for nx in (px - 1, px, px + 1):
                    for ny in (py - 1, py, py + 1):
                        if 0 <= nx < width and 0 <= ny < height and data[nx, ny] and \
                                (nx, ny) not in seen:
                            seen.add((nx, ny))
                            todo.append((nx, ny))
            groups.append(group)
    return groups


def _normalised(pixels):
    xs = [p[0] for p in pixels]
    ys = [p[1] for p in pixels]
    x0, y0 = min(xs), min(ys)
    size = (max(xs) - x0 + 1, max(ys) - y0 + 1)
    image = Image.new("L", size, 0)
    for x, y in pixels:
        image.putpixel((x - x0, y - y0), 255)
    return image.resize(_NORMAL, Image.BILINEAR), size[0] / size[1]


_rendered = {}


def _reference(text):
    if text not in _rendered:
        font = ImageFont.truetype(CJK_FONT[0], 48, index=CJK_FONT[1])
        image = Image.new("L", (48 * (len(text) + 1), 96), 255)
        ImageDraw.Draw(image).text((10, 10), text, font=font, fill=0)
        mask = _ink(image, 128)
        pixels = [(x, y) for y in range(mask.height) for x in range(mask.width)
                  if mask.getpixel((x, y))]
        _rendered[text] = _normalised(pixels)
    return _rendered[text]


def read_caption(pixels):
    """The text of CAPTIONS that these ink pixels look most like."""
    drawn, aspect = _normalised(pixels)

    def distance(text):
        expected, expected_aspect = _reference(text)
        shape = ImageStat.Stat(ImageChops.difference(drawn, expected)).mean[0] / 255
        return shape + abs(aspect - expected_aspect) / max(aspect, expected_aspect)

    return min(CAPTIONS, key=distance)


def read_buttons(client):
    """The captions of the buttons in the lower half of a box's client area,
    from left to right. Glyph strokes are the small dark groups of pixels;
    button edges and focus rectangles are long thin lines or single dots."""
    lower = client.crop((0, client.height // 2, client.width, client.height))
    glyphs = []
    for group in _components(_ink(lower)):
        xs = [p[0] for p in group]
        ys = [p[1] for p in group]
        if len(group) >= 4 and max(xs) - min(xs) < 24 and max(ys) - min(ys) < 24:
            glyphs.append(group)
    glyphs.sort(key=lambda g: min(p[0] for p in g))
    runs = []
    for group in glyphs:
        left = min(p[0] for p in group)
        if runs and left - max(p[0] for p in runs[-1]) <= 12:
            runs[-1].extend(group)
        else:
            runs.append(list(group))
    return [read_caption(run) for run in runs]
