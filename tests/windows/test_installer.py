#!/usr/bin/python3
"""The Windows installer and the portable zip: the installer run silently
under Wine puts lumaqi.exe where it says, with a Start-menu shortcut to it
and an uninstaller listed in Add/Remove Programs; the uninstaller run
silently takes all of it away again. The zip holds lumaqi.exe alone.

usage: test_installer.py PACKAGE_DIR PACKAGE_NAME
PACKAGE_DIR holds PACKAGE_NAME.exe (the installer) and PACKAGE_NAME.zip.
"""

import glob
import os
import struct
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop"))

import harness as h  # noqa: E402
import wine  # noqa: E402

PROGRAM = "lumaqi.exe"
PE_HEADERS = 0x400
# The installer is a 32-bit program: what it writes under HKLM\Software a
# 64-bit reader finds under WOW6432Node.
SOFTWARE_KEYS = (r"HKLM\Software\WOW6432Node", r"HKLM\Software")
UNINSTALL = r"Microsoft\Windows\CurrentVersion\Uninstall\Lumaqi"


def link_target(data):
    """The target path of a Shell Link (.lnk) file: its LinkInfo's local
    base path with the common suffix, else its relative path string."""
    if len(data) < 0x4C or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    offset = 0x4C
    if flags & 0x01:  # HasLinkTargetIDList
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    target = None
    if flags & 0x02:  # HasLinkInfo
        size, header, info_flags, _, base, _, suffix = struct.unpack_from("<7I", data, offset)
        if info_flags & 0x01:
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


def _ansi_z(data, start):
    return data[start:data.index(b"\0", start)].decode("latin-1")


def _wide_z(data, start):
    end = start
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[start:end].decode("utf-16-le")


class InstallerTest:
    def __init__(self, desktop, checks, folder, name):
        self.d = desktop
        self.c = checks
        self.installer = os.path.join(folder, name + ".exe")
        self.archive = os.path.join(folder, name + ".zip")

    def registry(self, key, value=None):
        for root in SOFTWARE_KEYS:
            found = self.d.reg_query(rf"{root}\{key}", value)
            if found is not None:
                return found
        return None

    def shortcuts(self):
        menus = [os.path.join(self.d.prefix, "drive_c", "ProgramData", "Microsoft", "Windows",
                              "Start Menu", "Programs")]
        menus += glob.glob(os.path.join(self.d.prefix, "drive_c", "users", "*", "AppData",
                                        "Roaming", "Microsoft", "Windows", "Start Menu",
                                        "Programs"))
        return sorted(p for menu in menus
                      for p in glob.glob(os.path.join(menu, "**", "*.lnk"), recursive=True))

    def run(self, _binary=None):
        self.portable_zip()
        installed = self.install()
        self.uninstall(installed)

    def portable_zip(self):
        with zipfile.ZipFile(self.archive) as archive:
            names = archive.namelist()
            self.c.equal(names, [PROGRAM], "the zip holds lumaqi.exe alone")
            if names == [PROGRAM]:
                self.c.equal(archive.read(PROGRAM)[:2], b"MZ",
                             "the zip's lumaqi.exe is a Windows executable")

    def install(self):
        d, c = self.d, self.c
        program = d.launch(self.installer, log_name="install.log", args=["/S"])
        c.equal(program.wait_exit(), 0, "the silent installer ends with 0")
        folder = self.registry(r"Lumaqi\Lumaqi", "")
        uninstall_string = self.registry(UNINSTALL, "UninstallString")
        c.check(folder, "the installer records where it installed", f"{folder!r}")
        c.check(uninstall_string, "the uninstaller is listed in Add/Remove Programs")
        c.check(self.registry(UNINSTALL, "DisplayName"), "the listing has a name")
        icon = self.registry(UNINSTALL, "DisplayIcon") or ""
        c.check(icon.lower().endswith(PROGRAM), "the listing shows the program's icon",
                f"DisplayIcon {icon!r}")
        if not folder:
            return None
        exe = d.unix_path(folder.rstrip("\\") + "\\" + PROGRAM)
        c.check(os.path.isfile(exe), f"lumaqi.exe is installed in {folder}", exe)
        if os.path.isfile(exe):
            with zipfile.ZipFile(self.archive) as archive:
                # Each package strips its own copy, which stamps the time
                # into the PE headers; the rest is the program.
                installed, zipped = open(exe, "rb").read(), archive.read(PROGRAM)
                c.check(len(installed) == len(zipped) and
                        installed[PE_HEADERS:] == zipped[PE_HEADERS:],
                        "the installed lumaqi.exe is the one in the zip")
        links = {os.path.basename(p): p for p in self.shortcuts()}
        c.equal(sorted(links), ["Lumaqi.lnk", "Uninstall.lnk"],
                "the Start menu has the shortcuts Lumaqi and Uninstall")
        expected = {"Lumaqi.lnk": exe,
                    "Uninstall.lnk": d.unix_path(uninstall_string.strip('"'))
                    if uninstall_string else None}
        for name, link in links.items():
            with open(link, "rb") as f:
                target, strings = link_target(f.read())
            c.check(target and expected.get(name) and os.path.realpath(d.unix_path(target)) ==
                    os.path.realpath(expected[name]),
                    f"the shortcut {name} points at {os.path.basename(expected.get(name) or '?')}",
                    f"target {target!r}, strings {strings}")
        if "Lumaqi.lnk" in links:
            with open(links["Lumaqi.lnk"], "rb") as f:
                icon_location = link_target(f.read())[1].get("icon", "")
            # No icon of its own: Explorer shows the target's, the program icon.
            c.check(not icon_location or icon_location.lower().endswith(PROGRAM),
                    "the shortcut shows the program's own icon", f"icon {icon_location!r}")
        links = list(links.values())
        return folder, exe, links, uninstall_string

    def uninstall(self, installed):
        d, c = self.d, self.c
        if not installed:
            return
        folder, exe, links, uninstall_string = installed
        uninstaller = uninstall_string.strip('"')
        c.check(os.path.isfile(d.unix_path(uninstaller)), "the uninstaller is there",
                uninstaller)
        # The uninstaller copies itself away and runs from there, so the one
        # started ends at once: what counts is what is left afterwards.
        program = d.launch(uninstaller, log_name="uninstall.log", args=["/S"])
        c.equal(program.wait_exit(), 0, "the silent uninstaller ends with 0")
        gone = h.poll(lambda: not os.path.exists(d.unix_path(folder)), h.EVENTUALLY)
        c.check(gone, f"uninstalling removes {folder}")
        c.check(not os.path.exists(exe), "uninstalling removes lumaqi.exe")
        c.equal(self.shortcuts(), [], "uninstalling removes the Start-menu shortcut")
        c.check(self.registry(UNINSTALL) is None,
                "uninstalling removes the Add/Remove Programs entry")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    folder, name = os.path.abspath(sys.argv[1]), sys.argv[2]
    return wine.run_wine_test(
        "test_installer", "wine-installer",
        lambda desktop, checks, shots: InstallerTest(desktop, checks, folder, name), None)


if __name__ == "__main__":
    sys.exit(main())
