#!/usr/bin/python3
"""The Windows installer and the portable zip, met as a person meets them,
in both of the installer's modes: for the person who installs (the default,
asking for nothing) and for all users (through a copy of itself started
with "runas").

In a Wine prefix of its own for each system language (Chinese, then
English), copies are installed, upgraded and removed in the order below,
silently (/S, /S /ALLUSERS, /D=) or page by page with the keyboard, and
after each step what each mode holds is checked: its Add/Remove Programs
entry (HKCU or HKLM) with name, publisher, version, icon, size and
uninstaller; lumaqi.exe where the entry says; the Start-menu folder with
the program and uninstall shortcuts and the desktop shortcut, in the
person's own folders or the common ones. When the other mode's copy is
there, the installer says so on a page of its own and removes it, or
leaves it when asked, and then two entries remain. Each mode's uninstaller
takes away its own and nothing else. Every page is saved as a screenshot.

Wine gives every process an administrator's token and never prompts: what
can be seen of the elevation is that the copy started with "runas" runs
(its command line, in this prefix) and what it writes.

usage: test_installer.py PACKAGE_DIR PACKAGE_NAME EARLIER_DIR EARLIER_NAME
Each directory holds NAME.exe (an installer); PACKAGE_DIR holds NAME.zip too.
"""

import glob
import os
import re
import struct
import sys
import threading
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
UNINSTALLER = "uninstall.exe"
PE_HEADERS = 0x400
# Where each mode writes its entry. The installer is a 64-bit program: it
# writes to the 64-bit registry. A 32-bit one would write under
# WOW6432Node, looked at too so that nothing is missed.
ROOTS = {"user": (r"HKCU\Software",),
         "all": (r"HKLM\Software", r"HKLM\Software\WOW6432Node")}
UNINSTALL_ROOT = r"Microsoft\Windows\CurrentVersion\Uninstall"
UNINSTALL = UNINSTALL_ROOT + r"\Lumaqi"
INSTALL = r"Lumaqi\Lumaqi"
START_MENU_LINKS = [PRODUCT + ".lnk", "卸载 " + PRODUCT + ".lnk"]
DESKTOP_LINK = PRODUCT + ".lnk"
LOCALES = ("zh_CN.UTF-8", "en_US.UTF-8")
# Pixels that may differ between two looks at a page that has settled: a
# text caret blinking.
CARET_PIXELS = 60
QUIET = 1.0 * h.SLOWDOWN
# Folders given with /D=.
OWN_FOLDER = r"C:\学习\个人\Lumaqi"
SHARED_FOLDER = r"C:\学习\全体\Lumaqi"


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


class ElevatedWatch:
    """The command lines of this prefix's processes started for an
    administrator's part (their arguments carry /ELEVATED), seen while the
    watch runs: read from /proc, where Wine shows a program's Windows
    command line."""

    def __init__(self, prefix):
        self.marker = f"WINEPREFIX={prefix}".encode()
        self.seen = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._watch, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()

    def _watch(self):
        while not self._stop.is_set():
            for pid in os.listdir("/proc"):
                if not pid.isdigit():
                    continue
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        line = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
                    if "/ELEVATED" not in line.upper() or line in self.seen:
                        continue
                    with open(f"/proc/{pid}/environ", "rb") as f:
                        if self.marker not in f.read().split(b"\0"):
                            continue
                except OSError:
                    continue
                self.seen.append(line)
            self._stop.wait(0.05)


class InstallerTest:
    def __init__(self, desktop, checks, shots, folder, name, earlier_folder, earlier_name,
                 locale):
        self.d = desktop
        self.c = checks
        self.shots = shots
        self.installer = os.path.join(folder, name + ".exe")
        self.archive = os.path.join(folder, name + ".zip")
        self.version = package_version(name)
        self.earlier = os.path.join(earlier_folder, earlier_name + ".exe")
        self.earlier_version = package_version(earlier_name)
        self.locale = locale
        self.title = f"{PRODUCT} {self.version} 安装"
        self.uninstaller_title = f"{PRODUCT} {self.version} 卸载"

    # --- what is installed -----------------------------------------------

    def entries(self, scope, key):
        """{subkey: values} under the mode's Software\\<key>."""
        found = {}
        for root in ROOTS[scope]:
            found.update(self.d.reg_export(rf"{root}\{key}"))
        return found

    def values(self, scope, key):
        """The values of one key of the mode, or None when it is not there."""
        for full, values in self.entries(scope, key).items():
            if full.lower().endswith("\\" + key.lower()):
                return values
        return None

    def entry_names(self, scope):
        """The names of the Add/Remove Programs entries of the mode that name this product."""
        return sorted(values["DisplayName"] for values in
                      self.entries(scope, UNINSTALL_ROOT).values()
                      if "Lumaqi" in str(values.get("DisplayName", "")))

    def drive_c(self, *parts):
        return os.path.join(self.d.prefix, "drive_c", *parts)

    def own_profiles(self):
        return [p for p in glob.glob(self.drive_c("users", "*"))
                if os.path.basename(p).lower() != "public"]

    def default_folder(self, scope):
        if scope == "all":
            return rf"C:\Program Files\{PRODUCT}"
        profile = os.path.basename(self.own_profiles()[0])
        return rf"C:\users\{profile}\AppData\Local\Programs\{PRODUCT}"

    def start_menu_links(self, scope):
        if scope == "all":
            menus = [self.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")]
        else:
            menus = [os.path.join(p, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                                  "Programs") for p in self.own_profiles()]
        return sorted(p for menu in menus
                      for p in glob.glob(os.path.join(menu, "**", "*.lnk"), recursive=True))

    def desktop_links(self, scope):
        if scope == "all":
            desktops = [self.drive_c("users", "Public", "Desktop")]
        else:
            desktops = [os.path.join(p, "Desktop") for p in self.own_profiles()]
            desktops.append(os.path.join(self.d.home, "Desktop"))
        found = set()
        for desktop in desktops:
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

    def window_titled(self, title, other_than=()):
        def found():
            for window, _, name in self.d.clients():
                # MUI adds a blank page subtitle to the caption of inner pages.
                if name.rstrip() == title and window not in other_than and \
                        self.d.is_viewable(window):
                    return window
            return None
        return h.wait_until(found, 2 * h.EVENTUALLY, f"a window titled {title!r}")

    def go_through(self, window, title, pages, prefix):
        """Saves each page of a wizard as prefix-N-name.png and presses Return
        (the page's default button) to go on. A page is (name, wait_for,
        keys): wait_for() waits for what the page must finish first; keys
        are pressed before the page is looked at, to choose on it."""
        image = None
        for number, (name, wait_for, keys) in enumerate(pages, 1):
            if wait_for:
                wait_for()
            if keys:
                self.settled(window, unlike=image, what=f"the {name} page")
                for key in keys:
                    self.d.key(key)
            image = self.settled(window, unlike=image, what=f"the {name} page")
            self.c.equal(self.d.tool(["xdotool", "getwindowname", str(window)]).rstrip(), title,
                         f"{prefix}: the {name} page is titled with the product's name")
            h.save_screenshot(self.shots, f"{prefix}-{number}-{name}.png", image)
            self.d.key("Return")

    # --- the run ---------------------------------------------------------

    def run(self, _binary=None):
        if self.locale.startswith("zh"):
            self.portable_zip()
            # Per user, into a folder of one's choosing, an earlier version.
            self.silent(self.earlier, ["/S", f"/D={OWN_FOLDER}"], "an earlier version per user")
            self.check_copy("user", self.earlier_version, OWN_FOLDER, "/S /D=")
            self.check_absent("all", "/S installs for the person alone")
            # Upgraded by hand: one entry, in the same folder.
            self.by_hand("installer-own", [("welcome", None, ()), ("mode", None, ()),
                                           ("earlier-version", None, ())], "user", OWN_FOLDER)
            self.check_copy("user", self.version, OWN_FOLDER, "upgrading per user by hand")
            self.check_absent("all", "upgrading per user")
            # For all users by hand: the person's copy goes first (no
            # administrator needed for that), the rest through "runas".
            with ElevatedWatch(self.d.prefix) as watch:
                self.by_hand("installer-all", [("welcome", None, ()),
                                               ("mode", None, ("alt+a",)),
                                               ("other-copy", None, ())],
                             "all", self.default_folder("all"))
            self.check_elevated(watch, "/S /ALLUSERS /ELEVATED", "installing for all users")
            self.check_copy("all", self.version, self.default_folder("all"),
                            "installing for all users by hand")
            self.check_absent("user", "the person's copy removed first", OWN_FOLDER)
            with ElevatedWatch(self.d.prefix) as watch:
                self.uninstall_by_hand("all", "uninstaller-all")
            self.check_elevated(watch, "/ELEVATED _?=", "uninstalling for all users")
            self.check_absent("all", "uninstalling for all users by hand",
                              self.default_folder("all"))
            self.check_absent("user", "uninstalling for all users by hand")
        else:
            self.silent(self.earlier, ["/S", "/ALLUSERS"], "an earlier version for all users")
            self.check_copy("all", self.earlier_version, self.default_folder("all"),
                            "/S /ALLUSERS")
            with ElevatedWatch(self.d.prefix) as watch:
                self.silent(self.installer, ["/S", "/ALLUSERS", f"/D={SHARED_FOLDER}"],
                            "an upgrade for all users into another folder")
            self.check_elevated(watch, "/S /ALLUSERS /ELEVATED", "/S /ALLUSERS")
            self.check_copy("all", self.version, SHARED_FOLDER, "upgrading with /S /ALLUSERS /D=")
            self.check_absent("user", "/S /ALLUSERS installs for all users alone")
            self.c.check(not os.path.exists(self.d.unix_path(self.default_folder("all"))),
                         "the upgrade took the earlier folder away")
            # Per user by hand, keeping the copy for all users.
            self.by_hand("installer-keep", [("welcome", None, ()), ("mode", None, ()),
                                            ("other-copy", None, ("alt+k",))],
                         "user", self.default_folder("user"))
            self.check_copy("user", self.version, self.default_folder("user"),
                            "installing per user beside the copy for all users")
            self.check_copy("all", self.version, SHARED_FOLDER, "the copy for all users kept")
            # The uninstaller for all users, quietly from its entry, started
            # unelevated: it takes its own only.
            quiet = (self.values("all", UNINSTALL) or {}).get("QuietUninstallString", "")
            self.c.equal(quiet, rf'"{SHARED_FOLDER}\{UNINSTALLER}" /S',
                         "the entry for all users has its quiet uninstaller")
            with ElevatedWatch(self.d.prefix) as watch:
                self.d.launch(self.d.unix_path(rf"{SHARED_FOLDER}\{UNINSTALLER}"),
                              log_name="uninstall-all.log", args=["/S"])
                h.wait_until(lambda: not self.entry_names("all") and not os.path.exists(
                    self.d.unix_path(SHARED_FOLDER)), 4 * h.EVENTUALLY,
                    "the uninstaller for all users to finish")
            self.check_elevated(watch, "/ELEVATED _?=", "uninstalling for all users")
            self.check_absent("all", "the quiet uninstaller for all users", SHARED_FOLDER)
            self.check_copy("user", self.version, self.default_folder("user"),
                            "the person's copy left by the uninstaller for all users")
            # Per user by hand again, removing the copy for all users.
            self.silent(self.installer, ["/S", "/ALLUSERS"], "for all users again")
            with ElevatedWatch(self.d.prefix) as watch:
                self.by_hand("installer-remove", [("welcome", None, ()), ("mode", None, ()),
                                                  ("other-copy", None, ()),
                                                  ("earlier-version", None, ())],
                             "user", self.default_folder("user"))
            self.check_elevated(watch, "/REMOVEALLUSERS", "removing the copy for all users")
            self.check_copy("user", self.version, self.default_folder("user"),
                            "installing per user over the person's copy")
            self.check_absent("all", "the copy for all users removed first",
                              self.default_folder("all"))
            self.uninstall_by_hand("user", "uninstaller-own")
            self.check_absent("user", "uninstalling per user by hand", self.default_folder("user"))
            self.check_absent("all", "uninstalling per user by hand")

    def portable_zip(self):
        with zipfile.ZipFile(self.archive) as archive:
            names = archive.namelist()
            self.c.equal(names, [PROGRAM], "the zip holds lumaqi.exe alone")
            if names == [PROGRAM]:
                self.c.equal(archive.read(PROGRAM)[:2], b"MZ",
                             "the zip's lumaqi.exe is a Windows executable")

    def silent(self, installer, args, what):
        program = self.d.launch(installer, log_name="install.log", args=args)
        self.c.equal(program.wait_exit(4 * h.EVENTUALLY), 0,
                     f"{' '.join(args)}: installing {what} ends with 0")

    def check_elevated(self, watch, arguments, what):
        self.c.check(any(arguments.upper() in line.upper() for line in watch.seen),
                     f"{what}: a copy started with \"runas\" does the administrator's part",
                     f"command lines seen: {watch.seen}")

    def by_hand(self, prefix, first_pages, scope, folder):
        """Goes through the installer with the keyboard: the pages given,
        then components, directory, installing and finish, whose ticked
        "运行 Lumaqi高效学习法" starts the program."""
        d, c = self.d, self.c
        since = time.time() - 1
        d.launch(self.installer, log_name=f"{prefix}.log")
        wizard = self.window_titled(self.title)
        uninstaller = d.unix_path(rf"{folder}\{UNINSTALLER}")

        def written():
            try:
                fresh = os.path.getmtime(uninstaller) >= since
            except OSError:
                return False
            return fresh and "EstimatedSize" in (self.values(scope, UNINSTALL) or {})

        def files_written():
            h.wait_until(written, 4 * h.EVENTUALLY,
                         "the installer to write the program and its entry")

        self.go_through(wizard, self.title, first_pages + [
            ("components", None, ()), ("directory", None, ()),
            ("installing", files_written, ()), ("finish", None, ())], prefix)
        d.wait_window_gone(wizard, 2 * h.EVENTUALLY)
        titles = (h.NOTICE_TITLE, h.LAUNCHER_TITLE)

        def started():
            return [w for w, _, name in d.clients() if name in titles]

        c.check(h.poll(started, 2 * h.EVENTUALLY), f"{prefix}: the finish page starts the program",
                f"windows {d.clients()}")
        d.wine_tool([wine.WINE, "taskkill", "/f", "/im", PROGRAM], check=False)
        h.wait_until(lambda: not started(), h.EVENTUALLY, "the started program to end")

    def check_copy(self, scope, version, folder, what):
        """One entry of the mode, for this version, with everything the
        entry shows; the program's folder; the shortcuts of the mode."""
        d, c = self.d, self.c
        who = "per user" if scope == "user" else "for all users"
        c.equal(self.entry_names(scope), [f"{PRODUCT} {version}"],
                f"{what}: one entry {who}, named with the product and its version")
        c.equal((self.values(scope, INSTALL) or {}).get(""), folder,
                f"{what}: the install location {who} is {folder}")
        values = self.values(scope, UNINSTALL) or {}
        expected = {
            "DisplayVersion": version, "Publisher": PUBLISHER, "InstallLocation": folder,
            "DisplayIcon": rf"{folder}\{PROGRAM}",
            "UninstallString": rf'"{folder}\{UNINSTALLER}"',
            "QuietUninstallString": rf'"{folder}\{UNINSTALLER}" /S',
            "URLInfoAbout": "https://www.example.com/", "NoModify": 1, "NoRepair": 1,
        }
        c.equal({name: values.get(name) for name in expected}, expected,
                f"{what}: the entry {who} shows version, publisher, place, icon and uninstaller")
        exe = d.unix_path(rf"{folder}\{PROGRAM}")
        size = values.get("EstimatedSize") or 0
        exe_size = os.path.getsize(exe) if os.path.isfile(exe) else 0
        c.check(exe_size and abs(size - exe_size / 1024) < 200,
                f"{what}: the entry shows the size of what is installed",
                f"{size} KB for a {exe_size}-byte lumaqi.exe")
        files = sorted(os.listdir(d.unix_path(folder))) if os.path.isdir(
            d.unix_path(folder)) else []
        c.equal(files, [PROGRAM, UNINSTALLER],
                f"{what}: {folder} holds lumaqi.exe and the uninstaller alone")
        if version == self.version and os.path.isfile(exe):
            with zipfile.ZipFile(self.archive) as archive:
                # Each package strips its own copy, which stamps the time
                # into the PE headers; the rest is the program.
                installed, zipped = open(exe, "rb").read(), archive.read(PROGRAM)
                c.check(len(installed) == len(zipped) and
                        installed[PE_HEADERS:] == zipped[PE_HEADERS:],
                        f"{what}: the installed lumaqi.exe is the one in the zip")
        menu = self.start_menu_links(scope)
        c.equal([os.path.relpath(p, os.path.dirname(os.path.dirname(p))) for p in menu],
                [os.path.join(PRODUCT, name) for name in sorted(START_MENU_LINKS)],
                f"{what}: the Start menu {who} has the folder Lumaqi高效学习法 with the program "
                "and 卸载 Lumaqi高效学习法")
        desktop = self.desktop_links(scope)
        c.equal([os.path.basename(p) for p in desktop], [DESKTOP_LINK],
                f"{what}: the desktop {who} has the shortcut Lumaqi高效学习法")
        targets = {PRODUCT + ".lnk": exe,
                   "卸载 " + PRODUCT + ".lnk": d.unix_path(rf"{folder}\{UNINSTALLER}")}
        for link in menu + desktop:
            name = os.path.basename(link)
            with open(link, "rb") as f:
                target, strings = link_target(f.read())
            want = targets.get(name)
            c.check(target and want and
                    os.path.realpath(d.unix_path(target)) == os.path.realpath(want),
                    f"{what}: the shortcut {name} {who} points at {os.path.basename(want or '?')}",
                    f"target {target!r}, strings {strings}")
            icon = strings.get("icon", "")
            # No icon of its own: Explorer shows the target's.
            c.check(not icon or icon.lower().endswith(os.path.basename(want or "").lower()),
                    f"{what}: the shortcut {name} shows its target's icon", f"icon {icon!r}")

    def check_absent(self, scope, what, folder=None):
        c = self.c
        who = "per user" if scope == "user" else "for all users"
        c.equal(self.entry_names(scope), [], f"{what}: no entry {who}")
        c.equal(self.values(scope, INSTALL), None, f"{what}: no install location {who}")
        c.equal(self.start_menu_links(scope), [], f"{what}: no Start-menu shortcut {who}")
        menu = self.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs") \
            if scope == "all" else None
        if menu:
            c.check(not os.path.exists(os.path.join(menu, PRODUCT)),
                    f"{what}: no Start-menu folder {who}")
        c.equal(self.desktop_links(scope), [], f"{what}: no desktop shortcut {who}")
        if folder:
            c.check(not os.path.exists(self.d.unix_path(folder)), f"{what}: {folder} is gone")

    def uninstall_by_hand(self, scope, prefix):
        d = self.d
        folder = (self.values(scope, INSTALL) or {}).get("")
        if not folder:
            self.c.check(False, f"{prefix}: there is a copy to uninstall")
            return
        d.launch(d.unix_path(rf"{folder}\{UNINSTALLER}"), log_name=f"{prefix}.log")
        # The uninstaller copies itself away and runs from there.
        window = self.window_titled(self.uninstaller_title)

        def files_removed():
            h.wait_until(lambda: not os.path.exists(d.unix_path(folder)), 4 * h.EVENTUALLY,
                         "the uninstaller to remove the program's folder")

        self.go_through(window, self.uninstaller_title,
                        [("confirm", None, ()), ("uninstalling", files_removed, ()),
                         ("finish", None, ())], prefix)
        d.wait_window_gone(window, 2 * h.EVENTUALLY)


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    folder, name = os.path.abspath(sys.argv[1]), sys.argv[2]
    earlier_folder, earlier_name = os.path.abspath(sys.argv[3]), sys.argv[4]
    result = 0
    for locale in LOCALES:
        kind = type(f"Wine_{locale}", (LocaleWineDesktop,), {"locale": locale})
        result |= h.run_desktop_test(
            f"test_installer ({locale})", f"wine-installer-{locale.split('.')[0]}",
            lambda desktop, checks, shots: InstallerTest(desktop, checks, shots, folder, name,
                                                         earlier_folder, earlier_name, locale),
            None, kind=kind)
    return result


if __name__ == "__main__":
    sys.exit(main())
