#!/usr/bin/python3
"""The installer and the uninstaller when a person's machine gets in the way,
in a Chinese Wine prefix of its own:

- the program's folder deleted by hand, then the installer run again, per
  user and for all users: it installs, replacing the stale entry;
- a folder that cannot take the program (/D= naming a file, a read-only
  drive, a drive too full for it, each a small tmpfs mapped as a drive
  letter): the silent install ends with a non-zero code and writes no entry,
  no shortcut and no file; the folder page keeps its page and says why;
- uninstalling while the program runs: silently it fails with a non-zero
  code and removes nothing; by the pages it asks to close the program,
  tries again, and goes on once it is closed.
New pages are saved as screenshots.

usage: test_installer_mishaps.py PACKAGE_DIR PACKAGE_NAME
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop"))

import harness as h  # noqa: E402
import test_installer as t  # noqa: E402
import wine  # noqa: E402


class Mounts:
    """tmpfs mounts made for the drives of the test, unmounted at the end."""

    def __init__(self):
        self.points = []

    def tmpfs(self, point, options):
        os.makedirs(point)
        subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", point], check=True,
                       timeout=h.EVENTUALLY)
        self.points.append(point)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for point in reversed(self.points):
            subprocess.run(["umount", "-l", point], timeout=h.EVENTUALLY)


class MishapsTest(t.InstallerTest):
    def __init__(self, desktop, checks, shots, folder, name, mounts):
        super().__init__(desktop, checks, shots, folder, name, folder, name, "zh_CN.UTF-8")
        self.mounts = mounts

    def install(self, args, what):
        program = self.d.launch(self.installer, log_name="install.log", args=args)
        return program.wait_exit(4 * h.EVENTUALLY)

    def drive(self, letter, options):
        """A drive letter of the prefix on a tmpfs of its own."""
        point = os.path.join(self.d.folder, f"drive-{letter}")
        self.mounts.tmpfs(point, options)
        os.symlink(point, os.path.join(self.d.prefix, "dosdevices", f"{letter}:"))
        return point

    def uninstall_silently(self, scope):
        """Its exit code: run in place (_?=), as the installer runs an
        earlier copy's, it is the uninstall's own; started plainly it hands
        the work to a copy of itself and ends at once."""
        folder = (self.values(scope, t.INSTALL) or {}).get("")
        program = self.d.launch(self.d.unix_path(rf"{folder}\{t.UNINSTALLER}"),
                                log_name="uninstall.log", args=["/S", f"_?={folder}"])
        code = program.wait_exit(4 * h.EVENTUALLY)
        if code == 0:
            # In place it leaves itself and its folder.
            subprocess.run(["rm", "-rf", self.d.unix_path(folder)], check=True)
        return code

    # --- the folder deleted by hand --------------------------------------

    def folder_deleted(self, scope, args):
        c, d = self.c, self.d
        who = "per user" if scope == "user" else "for all users"
        folder = self.default_folder(scope)
        c.equal(self.install(args, who), 0, f"{' '.join(args)}: installs {who}")
        subprocess.run(["rm", "-rf", d.unix_path(folder)], check=True)
        c.equal(self.install(args, who), 0,
                f"{who}, the folder deleted by hand: installing again ends with 0")
        self.check_copy(scope, self.version, folder, f"{who}, installed again")
        c.equal(self.uninstall_silently(scope), 0, f"{who}: the silent uninstall ends with 0")
        self.check_absent(scope, f"{who}: uninstalled", folder)

    # --- folders that cannot take the program -----------------------------

    def cannot_take(self, target, what, unix_target):
        c = self.c
        before = sorted(os.listdir(os.path.dirname(unix_target)))
        code = self.install(["/S", f"/D={target}"], what)
        c.check(code != 0, f"{what}: the silent install ends with a non-zero code", f"code {code}")
        self.check_absent("user", what)
        c.equal(sorted(os.listdir(os.path.dirname(unix_target))), before,
                f"{what}: nothing is left where it would have gone")

    def folder_page(self, target, prefix, too_small=False):
        """The folder page given the target: it stays, with the reason. On a
        drive too small for the program the page itself shows the space
        needed and left, and its install button cannot be pressed."""
        d = self.d
        d.launch(self.installer, log_name=f"{prefix}.log")
        wizard = self.window_titled(self.title)
        image = None
        for page in ("welcome", "mode", "components"):
            image = self.settled(wizard, unlike=image, what=f"the {page} page")
            d.key("alt+n")
        image = self.settled(wizard, unlike=image, what="the directory page")
        # The folder's field has the focus: its text replaced.
        d.key("ctrl+a")
        d.tool(["xdotool", "type", "--delay", "20", target])
        image = self.settled(wizard, unlike=image, what="the typed folder")
        if not too_small:
            d.key("Return")  # 安装(I), the page's default button
            image = self.settled(wizard, unlike=image, what="the directory page with the reason")
        h.save_screenshot(self.shots, f"{prefix}.png", image)
        d.key("Escape")
        # Cancelling asks whether to quit, in the wizard's own words.
        h.poll(lambda: not d.is_viewable(wizard), 2 * h.EVENTUALLY)
        if d.is_viewable(wizard):
            d.key("Return")
        d.wait_window_gone(wizard, 2 * h.EVENTUALLY)

    def unusable_folders(self):
        d = self.d
        file = os.path.join(d.prefix, "drive_c", "学习")
        os.makedirs(file, exist_ok=True)
        named = os.path.join(file, "Lumaqi")
        with open(named, "w") as f:
            f.write("a file of the person's own\n")
        self.cannot_take(r"C:\学习\Lumaqi", "/D= naming a file", named)
        self.c.equal(open(named).read(), "a file of the person's own\n",
                     "/D= naming a file: the file is as it was")
        # Room enough for the program: only the writing fails.
        self.drive("r", "ro,size=64m")
        self.cannot_take(r"R:\Lumaqi", "a read-only drive",
                         os.path.join(d.folder, "drive-r", "Lumaqi"))
        self.drive("t", "size=2m")
        self.cannot_take(r"T:\Lumaqi", "a full 2 MB drive",
                         os.path.join(d.folder, "drive-t", "Lumaqi"))
        self.folder_page(r"R:\Lumaqi", "installer-read-only-folder")
        self.folder_page(r"T:\Lumaqi", "installer-full-drive", too_small=True)
        self.check_absent("user", "the folder page kept")

    # --- uninstalling while the program runs ------------------------------

    def program_running(self):
        c, d = self.c, self.d
        folder = self.default_folder("user")
        c.equal(self.install(["/S"], "per user"), 0, "/S: installs per user")
        program = d.launch(d.unix_path(rf"{folder}\{t.PROGRAM}"), log_name="program.log")
        d.wait_window(h.NOTICE_TITLE, pid=program.pid, timeout=4 * h.EVENTUALLY)
        code = self.uninstall_silently("user")
        c.check(code != 0, "the program running: the silent uninstall ends with a non-zero code",
                f"code {code}")
        self.check_copy("user", self.version, folder, "the program running: nothing removed")
        # By the pages: the page asks to close it; retrying while it runs
        # keeps the page.
        d.launch(d.unix_path(rf"{folder}\{t.UNINSTALLER}"), log_name="uninstaller.log")
        window = self.window_titled(self.uninstaller_title)
        image = self.settled(window, what="the page about the running program")
        h.save_screenshot(self.shots, "uninstaller-running.png", image)
        d.key("Return")
        image = self.settled(window, unlike=image, what="the page after retrying")
        h.save_screenshot(self.shots, "uninstaller-still-running.png", image)
        self.check_copy("user", self.version, folder, "retrying while it runs: nothing removed")
        d.wine_tool([wine.WINE, "taskkill", "/f", "/im", t.PROGRAM], check=False)
        program.wait_exit(2 * h.EVENTUALLY)

        def files_removed():
            h.wait_until(lambda: not os.path.exists(d.unix_path(folder)), 4 * h.EVENTUALLY,
                         "the uninstaller to remove the program's folder")

        self.go_through(window, self.uninstaller_title,
                        [("running-closed", None, ()), ("confirm", None, ()),
                         ("uninstalling", files_removed, ()), ("finish", None, ())],
                        "uninstaller-closed")
        d.wait_window_gone(window, 2 * h.EVENTUALLY)
        self.check_absent("user", "closed, then uninstalled", folder)

    def run(self, _binary=None):
        self.folder_deleted("user", ["/S"])
        self.folder_deleted("all", ["/S", "/ALLUSERS"])
        self.unusable_folders()
        self.program_running()


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    folder, name = os.path.abspath(sys.argv[1]), sys.argv[2]
    kind = type("Wine_zh_CN", (t.LocaleWineDesktop,), {"locale": "zh_CN.UTF-8"})
    with Mounts() as mounts:
        return h.run_desktop_test(
            "test_installer_mishaps", "wine-installer-mishaps",
            lambda desktop, checks, shots: MishapsTest(desktop, checks, shots, folder, name,
                                                       mounts),
            None, kind=kind)


if __name__ == "__main__":
    sys.exit(main())
