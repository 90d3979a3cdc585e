#!/usr/bin/python3
"""The Windows installer and the portable zip, met as a person meets them.

In a Wine prefix of its own for each system language (Chinese, then
English), an earlier install is made silently first: the same installer in
the Chinese prefix, a 3.8-labelled build in the English one. The installer
is then gone through page by page with the keyboard: it asks in Chinese
on a page of its own whether the version found may be uninstalled, shows
every page in Chinese under the product's name, and on the last page starts the program. What it
leaves is checked: one Add/Remove Programs entry with name, publisher,
version, icon and size; lumaqi.exe where the entry says; the Start-menu
folder with the program and uninstall shortcuts and the desktop shortcut.
The uninstaller, gone through page by page too, takes all of it away.
Each page is saved as a screenshot. The zip holds lumaqi.exe alone.

usage: test_installer.py PACKAGE_DIR PACKAGE_NAME EARLIER_DIR EARLIER_NAME
Each directory holds NAME.exe (an installer); PACKAGE_DIR holds NAME.zip too.
"""

import glob
import os
import re
import struct
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop"))

import harness as h  # noqa: E402
import wine  # noqa: E402
from PIL import ImageChops  # noqa: E402

PRODUCT = "Lumaqi高效学习法"
PUBLISHER = "Lumaqi"
PROGRAM = "lumaqi.exe"
PE_HEADERS = 0x400
# The installer is a 64-bit program: it writes to the 64-bit registry. A
# 32-bit one would write under WOW6432Node, looked at too so that nothing is
# missed.
SOFTWARE_KEYS = (r"HKLM\Software", r"HKLM\Software\WOW6432Node")
UNINSTALL_ROOT = r"Microsoft\Windows\CurrentVersion\Uninstall"
UNINSTALL = UNINSTALL_ROOT + r"\Lumaqi"
INSTALL = r"Lumaqi\Lumaqi"
START_MENU_LINKS = [PRODUCT + ".lnk", "卸载 " + PRODUCT + ".lnk"]
DESKTOP_LINK = PRODUCT + ".lnk"
# (system language, what is installed before the installer is gone through)
LOCALES = (("zh_CN.UTF-8", "same"), ("en_US.UTF-8", "earlier"))
# Pixels that may differ between two looks at a page that has settled: a
# text caret blinking.
CARET_PIXELS = 60
QUIET = 1.0 * h.SLOWDOWN


def link_target(data):
    """The target path of a Shell Link (.lnk) file and its string data.
    The path comes from the item list, whose file items carry their long
    names in UTF-16; the LinkInfo's base path, which Wine writes in the
    system's ANSI code page only, is the fallback."""
    if len(data) < 0x4C or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    offset = 0x4C
    target = None
    if flags & 0x01:  # HasLinkTargetIDList
        size = struct.unpack_from("<H", data, offset)[0]
        target = _item_list_path(data[offset + 2:offset + 2 + size])
        offset += 2 + size
    if flags & 0x02:  # HasLinkInfo
        size, header, info_flags, _, base, _, suffix = struct.unpack_from("<7I", data, offset)
        if info_flags & 0x01 and not target:
            if header >= 0x24:
                base_w, suffix_w = struct.unpack_from("<2I", data, offset + 0x1C)
                target = _wide_z(data, offset + base_w) + _wide_z(data, offset + suffix_w)
            else:
                target = _ansi_z(data, offset + base) + _ansi_z(data, offset + suffix)
        offset += size
    unicode = bool(flags & 0x80)
    strings = {}
    for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "working"),
                      (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, offset)[0]
            width = 2 if unicode else 1
            raw = data[offset + 2:offset + 2 + count * width]
            strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            offset += 2 + count * width
    return target, strings


def _item_list_path(items):
    """A file-system path from a shell item list: the drive item, then one
    file entry item per folder and the file. A file entry's UTF-16 long name
    ends just before the item's last word (the offset of its extension
    block); it is read backwards up to the first NUL or control unit."""
    parts, offset = [], 0
    while offset + 2 <= len(items):
        size = struct.unpack_from("<H", items, offset)[0]
        if size == 0:
            break
        item = items[offset:offset + size]
        kind = item[2] & 0x70 if len(item) > 2 else 0
        if item[2:3] in (b"\x2f", b"\x23"):
            parts.append(item[3:item.index(b"\0", 3)].decode("latin-1").rstrip("\\"))
        elif kind == 0x30 and size > 6 and item[-4:-2] == b"\0\0":
            end = start = size - 4
            while start >= 2 and struct.unpack_from("<H", item, start - 2)[0] >= 0x20:
                start -= 2
            parts.append(item[start:end].decode("utf-16-le"))
        offset += size
    return "\\".join(parts) if len(parts) > 1 else None


def _ansi_z(data, start):
    return data[start:data.index(b"\0", start)].decode("latin-1")


def _wide_z(data, start):
    end = start
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[start:end].decode("utf-16-le")


def package_version(name):
    match = re.match(r"lumaqi-([0-9.]+)-win64$", name)
    if not match:
        raise SystemExit(f"cannot tell the version from the package name {name!r}")
    return match.group(1)


class LocaleWineDesktop(wine.WineDesktop):
    """A Wine session whose system language is the given locale, made with
    localedef into the session's folder (the machine need not have it)."""

    locale = "C.UTF-8"

    def _make_environment(self):
        super()._make_environment()
        folder = os.path.join(self.folder, "locales")
        os.makedirs(folder)
        language, charset = self.locale.split(".")
        h._run(["localedef", "-i", language, "-f", charset,
                os.path.join(folder, self.locale)])
        self.env.update({"LOCPATH": folder, "LANG": self.locale, "LC_ALL": self.locale})


class InstallerTest:
    def __init__(self, desktop, checks, shots, folder, name, earlier_folder, earlier_name,
                 before):
        self.d = desktop
        self.c = checks
        self.shots = shots
        self.installer = os.path.join(folder, name + ".exe")
        self.archive = os.path.join(folder, name + ".zip")
        self.version = package_version(name)
        self.earlier = os.path.join(earlier_folder, earlier_name + ".exe")
        self.earlier_version = package_version(earlier_name)
        self.before = before
        self.title = f"{PRODUCT} {self.version} 安装"
        self.uninstaller_title = f"{PRODUCT} {self.version} 卸载"

    # --- what is installed -----------------------------------------------

    def entries(self, key):
        """{subkey: values} under HKLM\\Software\\<key> (and WOW6432Node)."""
        found = {}
        for root in SOFTWARE_KEYS:
            found.update(self.d.reg_export(rf"{root}\{key}"))
        return found

    def values(self, key):
        """The values of one key under HKLM\\Software, or None when it is not there."""
        for full, values in self.entries(key).items():
            if full.lower().endswith("\\" + key.lower()):
                return values
        return None

    def product_entries(self):
        """The Add/Remove Programs entries that name this product: {key: values}."""
        return {key: values for key, values in self.entries(UNINSTALL_ROOT).items()
                if "Lumaqi" in str(values.get("DisplayName", ""))}

    def entry_names(self):
        return sorted(values["DisplayName"] for values in self.product_entries().values())

    def drive_c(self, *parts):
        return os.path.join(self.d.prefix, "drive_c", *parts)

    def start_menu_links(self):
        menus = [self.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")]
        menus += glob.glob(self.drive_c("users", "*", "AppData", "Roaming", "Microsoft",
                                        "Windows", "Start Menu", "Programs"))
        return sorted(p for menu in menus
                      for p in glob.glob(os.path.join(menu, "**", "*.lnk"), recursive=True))

    def desktop_links(self):
        found = set()
        for desktop in glob.glob(self.drive_c("users", "*", "Desktop")) + \
                [os.path.join(self.d.home, "Desktop")]:
            found.update(os.path.realpath(p) for p in glob.glob(os.path.join(desktop, "*.lnk")))
        return sorted(found)

    # --- looking at a window ---------------------------------------------

    def window_image(self, window):
        return self.d.screenshot(box=self.d.outer_geometry(window))

    def settled(self, window, unlike=None, what="the page"):
        """The window's picture once it differs from unlike (when given) and
        has stayed the same for a while."""
        def same(a, b):
            if a is None or b is None or a.size != b.size:
                return False
            difference = ImageChops.difference(a, b).convert("L").point(lambda v: v > 24 and 255)
            return sum(1 for v in difference.getdata() if v) <= CARET_PIXELS

        state = {"last": None, "since": time.monotonic()}

        def look():
            image = self.window_image(window)
            if not same(image, state["last"]):
                state["last"], state["since"] = image, time.monotonic()
                return None
            if unlike is not None and same(image, unlike):
                return None
            return image if time.monotonic() - state["since"] >= QUIET else None

        return h.wait_until(look, 2 * h.EVENTUALLY, f"{what} to be drawn and settle",
                            interval=0.2)

    def save(self, name, image):
        h.save_screenshot(self.shots, name, image)

    def window_titled(self, title, other_than=()):
        def found():
            for window, _, name in self.d.clients():
                # MUI adds a blank page subtitle to the caption of inner pages.
                if name.rstrip() == title and window not in other_than and \
                        self.d.is_viewable(window):
                    return window
            return None
        return h.wait_until(found, 2 * h.EVENTUALLY, f"a window titled {title!r}")

    def go_through(self, window, pages, prefix, last_key="Return"):
        """Saves each page of a wizard as prefix-N-name.png, pressing Return
        (the page's default button) to go on; before(page) waits for what a
        page must finish first."""
        image = None
        for number, (name, wait_for) in enumerate(pages, 1):
            if wait_for:
                wait_for()
            image = self.settled(window, unlike=image, what=f"the {name} page")
            self.c.equal(self.d.tool(["xdotool", "getwindowname", str(window)]).rstrip(),
                         self.title if prefix == "installer" else self.uninstaller_title,
                         f"the {prefix}'s {name} page is titled with the product's name")
            self.save(f"{prefix}-{number}-{name}.png", image)
            self.d.key(last_key if number == len(pages) else "Return")

    # --- the run ---------------------------------------------------------

    def run(self, _binary=None):
        if self.before == "same":
            self.portable_zip()
            self.silent_install(self.installer, self.version)
        else:
            self.silent_install(self.earlier, self.earlier_version)
        self.install_by_hand()
        installed = self.check_installed()
        self.uninstall_by_hand(installed)
        self.check_removed(installed)

    def portable_zip(self):
        with zipfile.ZipFile(self.archive) as archive:
            names = archive.namelist()
            self.c.equal(names, [PROGRAM], "the zip holds lumaqi.exe alone")
            if names == [PROGRAM]:
                self.c.equal(archive.read(PROGRAM)[:2], b"MZ",
                             "the zip's lumaqi.exe is a Windows executable")

    def silent_install(self, installer, version):
        d, c = self.d, self.c
        program = d.launch(installer, log_name=f"install-{version}.log", args=["/S"])
        c.equal(program.wait_exit(2 * h.EVENTUALLY), 0,
                f"the silent installer of {version} ends with 0")
        c.equal(self.entry_names(), [f"{PRODUCT} {version}"],
                f"{version} is listed in Add/Remove Programs")

    def install_by_hand(self):
        d, c = self.d, self.c
        # The earlier install left an uninstaller and an entry too: the new
        # ones are those written from now on, once the earlier version has
        # taken its own away.
        since = time.time() - 1
        d.launch(self.installer, log_name="install.log")
        wizard = self.window_titled(self.title)
        uninstaller = self.drive_c("Program Files", PRODUCT, "uninstall.exe")

        def written():
            try:
                fresh = os.path.getmtime(uninstaller) >= since
            except OSError:
                return False
            return fresh and "EstimatedSize" in (self.values(UNINSTALL) or {})

        def files_written():
            h.wait_until(written, 4 * h.EVENTUALLY,
                         "the installer to write the program and its entry")

        self.go_through(wizard, [("welcome", None), ("earlier-version", None),
                                 ("components", None), ("directory", None),
                                 ("installing", files_written), ("finish", None)], "installer")
        d.wait_window_gone(wizard, 2 * h.EVENTUALLY)
        # "运行 Lumaqi高效学习法" was ticked: the program comes up, with its
        # notice first; it is ended in this prefix only.
        titles = (h.NOTICE_TITLE, h.LAUNCHER_TITLE)

        def started():
            return [w for w, _, name in d.clients() if name in titles]

        c.check(h.poll(started, 2 * h.EVENTUALLY), "the finish page starts the program",
                f"windows {d.clients()}")
        d.wine_tool([wine.WINE, "taskkill", "/f", "/im", PROGRAM], check=False)
        h.wait_until(lambda: not started(), h.EVENTUALLY, "the started program to end")

    def check_installed(self):
        d, c = self.d, self.c
        c.equal(self.entry_names(), [f"{PRODUCT} {self.version}"],
                "one Add/Remove Programs entry, named with the product and its version")
        folder = (self.values(INSTALL) or {}).get("")
        c.equal(folder, rf"C:\Program Files\{PRODUCT}",
                "the program goes to Program Files under the product's name")
        values = self.values(UNINSTALL) or {}
        values = {name: values.get(name) for name in
                  ("DisplayVersion", "Publisher", "DisplayIcon", "UninstallString",
                   "InstallLocation", "EstimatedSize")}
        c.equal(values["DisplayVersion"], self.version, "the entry shows the version")
        c.equal(values["Publisher"], PUBLISHER, "the entry shows the publisher")
        c.equal(values["InstallLocation"], folder, "the entry says where the program is")
        c.equal(values["DisplayIcon"], rf"{folder}\{PROGRAM}",
                "the entry shows the program's icon")
        exe = d.unix_path(rf"{folder}\{PROGRAM}") if folder else ""
        size = values["EstimatedSize"] or 0
        exe_size = os.path.getsize(exe) if os.path.isfile(exe) else 0
        c.check(exe_size and abs(size - exe_size / 1024) < 200,
                "the entry shows the size of what is installed",
                f"{size} KB for a {exe_size}-byte lumaqi.exe")
        uninstaller = (values["UninstallString"] or "").strip('"')
        c.check(uninstaller.lower().endswith(r"\uninstall.exe") and
                os.path.isfile(d.unix_path(uninstaller)),
                "the entry's uninstaller is there", repr(uninstaller))
        c.check(os.path.isfile(exe), f"lumaqi.exe is installed in {folder}", exe)
        if os.path.isfile(exe):
            with zipfile.ZipFile(self.archive) as archive:
                # Each package strips its own copy, which stamps the time
                # into the PE headers; the rest is the program.
                installed, zipped = open(exe, "rb").read(), archive.read(PROGRAM)
                c.check(len(installed) == len(zipped) and
                        installed[PE_HEADERS:] == zipped[PE_HEADERS:],
                        "the installed lumaqi.exe is the one in the zip")
        folder_files = sorted(os.listdir(d.unix_path(folder))) if folder else []
        c.equal(folder_files, [PROGRAM, "uninstall.exe"],
                "the program's folder holds lumaqi.exe and the uninstaller alone")

        menu = self.start_menu_links()
        c.equal([os.path.relpath(p, os.path.dirname(os.path.dirname(p))) for p in menu],
                [os.path.join(PRODUCT, name) for name in sorted(START_MENU_LINKS)],
                "the Start menu has the folder Lumaqi高效学习法 with the program and "
                "卸载 Lumaqi高效学习法")
        desktop = self.desktop_links()
        c.equal([os.path.basename(p) for p in desktop], [DESKTOP_LINK],
                "the desktop has the shortcut Lumaqi高效学习法")
        expected = {PRODUCT + ".lnk": exe, "卸载 " + PRODUCT + ".lnk":
                    d.unix_path(uninstaller) if uninstaller else None}
        for link in menu + desktop:
            name = os.path.basename(link)
            with open(link, "rb") as f:
                target, strings = link_target(f.read())
            want = expected.get(name)
            c.check(target and want and
                    os.path.realpath(d.unix_path(target)) == os.path.realpath(want),
                    f"the shortcut {name} points at {os.path.basename(want or '?')}",
                    f"target {target!r}, strings {strings}")
            icon = strings.get("icon", "")
            # No icon of its own: Explorer shows the target's.
            c.check(not icon or icon.lower().endswith(os.path.basename(want or "").lower()),
                    f"the shortcut {name} shows its target's icon", f"icon {icon!r}")
        return folder, exe, uninstaller

    def uninstall_by_hand(self, installed):
        d = self.d
        folder, _, uninstaller = installed
        if not uninstaller:
            return
        d.launch(uninstaller, log_name="uninstall.log")
        # The uninstaller copies itself away and runs from there.
        window = self.window_titled(self.uninstaller_title)

        def files_removed():
            h.wait_until(lambda: not os.path.exists(d.unix_path(folder)), 4 * h.EVENTUALLY,
                         "the uninstaller to remove the program's folder")

        self.go_through(window, [("confirm", None), ("uninstalling", files_removed),
                                 ("finish", None)], "uninstaller")
        d.wait_window_gone(window, 2 * h.EVENTUALLY)

    def check_removed(self, installed):
        c = self.c
        folder, exe, _ = installed
        c.check(folder and not os.path.exists(self.d.unix_path(folder)),
                f"uninstalling removes {folder}")
        c.check(not os.path.exists(exe), "uninstalling removes lumaqi.exe")
        c.equal(self.start_menu_links(), [], "uninstalling removes the Start-menu shortcuts")
        c.check(not glob.glob(self.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu",
                                           "Programs", PRODUCT)),
                "uninstalling removes the Start-menu folder")
        c.equal(self.desktop_links(), [], "uninstalling removes the desktop shortcut")
        c.equal(self.entry_names(), [], "uninstalling removes the Add/Remove Programs entry")
        c.equal(self.values(INSTALL), None, "uninstalling removes the install location key")


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    folder, name = os.path.abspath(sys.argv[1]), sys.argv[2]
    earlier_folder, earlier_name = os.path.abspath(sys.argv[3]), sys.argv[4]
    result = 0
    for locale, before in LOCALES:
        kind = type(f"Wine_{locale}", (LocaleWineDesktop,), {"locale": locale})
        result |= h.run_desktop_test(
            f"test_installer ({locale})", f"wine-installer-{locale.split('.')[0]}",
            lambda desktop, checks, shots: InstallerTest(desktop, checks, shots, folder, name,
                                                         earlier_folder, earlier_name, before),
            None, kind=kind)
    return result


if __name__ == "__main__":
    sys.exit(main())
