#!/usr/bin/python3
"""The program under the limits a locked-down account or a long session puts
on a process: few threads, little address space, few file handles.

usage: test_limits.py PROGRAM [SANITIZED]
Each row starts the program under one limit and drives it as a person would.
What counts is one of two ends: its windows show within the usual deadline,
the menu page drawn as in a normal run (a face that could not be loaded would
draw its characters as empty boxes), and answer (Return on the notice, Esc on
the launcher ends it with 0), or the
report of exhausted memory, in its box 错误 (Return ends it with -1), or on the
error output with -1 where no window can show at all (no thread left for Qt's
reader of X11 events or for its D-Bus connections). A window that stays black
and deaf is neither: the row fails with every thread's backtrace.

The file-handle row keeps the browser running that each press of 在线订购
starts, and presses a hundred times: afterwards the program holds the handles
and has the children it had before the presses.

The limits apply to a user of its own (a thread limit is not enforced for
root): when run as root, the program runs as a uid that has no other process,
with its desktop's folders handed over to it. A sanitized build reserves far
more address space than it uses, so its address-space rows are skipped.
Screenshots go to ./screenshots/limits under the working directory.
"""

import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import screen as s  # noqa: E402

MiB = 1024 * 1024
ERROR_TITLE = "错误"
# With the size asked for, or, where it is not known, without it.
REPORT = re.compile(r"运行时出错!\r?\n\r?\n错误信息：分配 ([1-9]\d*) 字节内存失败!|"
                    r"运行时出错!\r?\n\r?\n错误信息：分配内存失败!")
CLICKS = 100
NOFILE = 64


def free_uid():
    """A uid that owns no process (and no file in the desktop's folder)."""
    used = set()
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                used.add(os.stat(f"/proc/{entry}").st_uid)
            except OSError:
                pass
    # At random: another run of this test beside this one takes its own.
    for uid in random.sample(range(47000, 57000), 200):
        if uid not in used:
            return uid
    raise h.HarnessError("no free uid")


def open_handles(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


class LimitsTest:
    def __init__(self, desktop, checks, shots, sanitized):
        self.d = desktop
        self.c = checks
        self.shots = shots
        self.sanitized = sanitized
        self.program = None
        self.uid = None
        self.menu_reference = None  # the launcher's client area, menu page up

    def hand_over(self):
        """Runs the program as a user of its own, with its folders and the
        display's cookie handed over."""
        if os.geteuid() != 0:
            return
        self.uid = free_uid()
        d = self.d
        os.chmod(d.folder, 0o711)
        for path in (d.home, d.config_home, d.data_home, d.cache_home, d.state_home,
                     d.runtime_dir, d.auth_file, d.recorder_file, d.folder + "/data/applications"):
            os.chown(path, self.uid, self.uid)
        for root, dirs, files in os.walk(d.folder):
            for name in dirs + files:
                path = os.path.join(root, name)
                if path.startswith((d.home, d.config_home, d.data_home, d.runtime_dir)):
                    os.chown(path, self.uid, self.uid)
        open(d.browser_pids_file, "a").close()
        os.chown(d.browser_pids_file, self.uid, self.uid)

    def launch(self, binary, limit, row):
        argv = ["prlimit", limit]
        if self.uid is not None:
            argv += ["setpriv", f"--reuid={self.uid}", f"--regid={self.uid}", "--clear-groups"]
        wrapper = os.path.join(self.d.folder, f"run-{row}")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nexec " + " ".join(argv) + f" '{binary}'\n")
        os.chmod(wrapper, 0o755)
        return self.d.launch(wrapper, log_name=f"{row}.log")

    def first_of(self, title, what):
        """Waits for the window titled title, the report box, or the end of
        the program; says which (the window, ERROR_TITLE or "exit")."""
        d, p = self.d, self.program

        def seen():
            if d.find_window(ERROR_TITLE, pid=p.pid):
                return ERROR_TITLE
            if d.find_window(title, pid=p.pid):
                return title
            return "exit" if not p.running() else None

        found = h.poll(seen, h.EVENTUALLY)
        if not found:
            d.show_stall(p.pid)
            raise h.HarnessError(f"{what}: no window, no report and no end within "
                                 f"{h.EVENTUALLY:.0f} s")
        return found

    def ends_in_report(self, row, found):
        """The report, in its box or on the error output, and exit -1."""
        d, c, p = self.d, self.c, self.program
        if found == ERROR_TITLE:
            box = d.find_window(ERROR_TITLE, pid=p.pid)
            h.save_screenshot(self.shots, f"{row}-report.png", d.screenshot())
            d.wait_active(box)
            d.key("Return")
            c.equal(p.wait_exit(), 255, f"{row}: the 错误 box, then exit code -1")
            return
        code = p.wait_exit()
        log = p.log()
        # Or the system's loader could not map the libraries: no code of the
        # program (or of Qt) has run.
        refused = code == 127 and "error while loading shared libraries" in log
        c.check(refused or (code == 255 and REPORT.search(log) is not None),
                f"{row}: no window can show; the report on the error output and exit -1, "
                "or the loader refuses the program before it runs (exit 127)",
                f"exit {code}, output {log[-800:]!r}")

    def row(self, binary, name, limit, clicks=False):
        d, c = self.d, self.c
        self.program = p = self.launch(binary, limit, name)
        try:
            found = self.first_of(h.NOTICE_TITLE, name)
            if found != h.NOTICE_TITLE:
                self.ends_in_report(name, found)
                return
            notice = d.find_window(h.NOTICE_TITLE, pid=p.pid)
            d.wait_active(notice)
            d.key("Return")
            found = self.first_of(h.LAUNCHER_TITLE, name)
            if found != h.LAUNCHER_TITLE:
                self.ends_in_report(name, found)
                return
            launcher = d.find_window(h.LAUNCHER_TITLE, pid=p.pid)
            # The loading page over: the menu, or the report over it (the
            # menu's page needs memory of its own).
            def menu_or_end():
                if d.find_window(ERROR_TITLE, pid=p.pid) or not p.running():
                    return True
                try:
                    return not s.shows_loading_page(
                        d.screenshot(box=d.client_geometry(launcher)))
                except h.HarnessError:
                    return not p.running()  # the launcher gone with the program

            if not h.poll(menu_or_end, h.EVENTUALLY, interval=0.2):
                d.show_stall(p.pid)
                raise h.HarnessError(f"{name}: the menu page did not come")
            if d.find_window(ERROR_TITLE, pid=p.pid) or not p.running():
                self.ends_in_report(name, ERROR_TITLE if p.running() else "exit")
                return
            menu = self.settled_menu(launcher)
            if menu is None:
                self.ends_in_report(name, ERROR_TITLE if p.running() else "exit")
                return
            error, x, y = s.worst_tile(menu, self.menu_reference)
            if error > s.UNSCALED_TILE_TOLERANCE:
                h.save_screenshot(self.shots, f"{name}-menu.png", menu)
            c.check(error <= s.UNSCALED_TILE_TOLERANCE,
                    f"{name}: the menu page drawn as in a normal run, every text in its face",
                    f"the 16-pixel tile at ({x}, {y}) is off by {error:.1f}")
            if clicks:
                self.press_order(name, launcher)
            d.wait_active(launcher)
            d.key("Escape")
            try:
                code = p.wait_exit()
            except h.HarnessError:
                h.save_screenshot(self.shots, f"{name}-deaf.png", d.screenshot())
                d.show_stall(p.pid)
                raise
            log = p.log()
            reported = code == 255 and REPORT.search(log) is not None
            c.check(code == 0 or reported,
                    f"{name}: the windows show and answer and Esc ends the program with 0, or "
                    "the report on the error output and exit -1",
                    f"exit {code}, output {log[-800:]!r}")
        finally:
            d.end_program(p)
            d.end_browsers()

    def settled_menu(self, launcher):
        """The launcher's client area once two screenshots in a row agree (the
        menu page painted); None when the report came or the program ended
        first."""
        d, p = self.d, self.program
        previous = [None]

        def settled():
            if d.find_window(ERROR_TITLE, pid=p.pid) or not p.running():
                return "ended"
            try:
                shot = d.screenshot(box=d.client_geometry(launcher))
            except h.HarnessError:
                return "ended" if not p.running() else None
            same = previous[0] is not None and s.worst_tile(shot, previous[0])[0] == 0
            previous[0] = shot
            return shot if same else None

        found = h.poll(settled, h.EVENTUALLY, interval=0.2)
        if found is None:
            d.show_stall(p.pid)
            raise h.HarnessError("the menu page never settled")
        return None if isinstance(found, str) else found

    def press_order(self, name, launcher):
        """A hundred presses of 在线订购 in the preview, each starting a
        browser that stays."""
        d, c, p = self.d, self.c, self.program
        d.wait_active(launcher)
        x, y, w, hh = s.MENU_BUTTONS["算得快"]
        d.click(launcher, x + w // 2, y + hh // 2)
        preview = d.wait_window(h.PREVIEW_TITLE, pid=p.pid)
        d.wait_active(preview)
        handles, kids = open_handles(p.pid), h.children(p.pid)
        recorded = len(d.recorded())
        x, y, w, hh = s.ORDER_BUTTON
        for n in range(CLICKS):
            d.click(preview, x + w // 2, y + hh // 2)
            d.wait_recorded(recorded + n + 1)
        after_handles = h.poll(lambda: (lambda k: k if k <= handles else None)(
            open_handles(p.pid)), 5) or open_handles(p.pid)
        after_kids = h.children(p.pid)
        print(f"     {name}: before the presses {handles} handles, {len(kids)} children; "
              f"after {CLICKS}: {after_handles} handles, {len(after_kids)} children "
              f"{after_kids[:5]}", flush=True)
        c.equal(len(d.recorded()) - recorded, CLICKS,
                f"{name}: each of {CLICKS} presses starts the browser")
        c.check(after_handles <= handles, f"{name}: no handle kept for the browsers still running",
                f"{handles} before, {after_handles} after")
        c.equal(len(after_kids), len(kids), f"{name}: no child kept for them, no zombie")
        d.key("Escape")
        h.wait_until(lambda: not d.is_viewable(preview), h.EVENTUALLY, "Esc to close the preview")

    def normal_size(self, binary):
        """The address space of a normal run with its menu up, in MiB; its menu
        page is kept as the reference."""
        d = self.d
        self.program = p = self.launch(binary, "--as=unlimited", "normal")
        try:
            notice = d.wait_window(h.NOTICE_TITLE, pid=p.pid)
            d.wait_active(notice)
            d.key("Return")
            launcher = d.wait_window(h.LAUNCHER_TITLE, pid=p.pid)
            s.wait_menu(d, launcher)
            self.menu_reference = self.settled_menu(launcher)
            if self.menu_reference is None:
                raise h.HarnessError("the normal run ended before its menu page settled")
            return p.vm_size() // MiB
        finally:
            d.end_program(p)

    def run(self, binary):
        self.hand_over()
        rows = []
        if self.uid is not None:
            # No thread beside the first (with 1 the kernel refuses the program
            # itself: its user would have two processes), then a few.
            rows += [(f"nproc={n}", f"--nproc={n}") for n in (2, 3, 4, 5, 6, 8)]
        else:
            print("SKIP the thread rows: they need a user of their own (run as root)", flush=True)
        # Also the menu page the other rows' must look like.
        normal = self.normal_size(binary)
        if not self.sanitized:
            print(f"     a normal run's address space: {normal} MiB", flush=True)
            rows += [(f"as={m}MiB", f"--as={m * MiB}") for m in range(64, normal + 16, 8)]
        rows.append((f"nofile={NOFILE}", f"--nofile={NOFILE}"))
        for name, limit in rows:
            # A row that stalls is told (with its backtraces) and the next
            # one still runs.
            try:
                self.row(binary, name, limit, clicks=name.startswith("nofile"))
            except h.HarnessError as error:
                self.c.fatal(name, error)


def main():
    binary = os.path.abspath(sys.argv[1])
    sanitized = len(sys.argv) > 2 and sys.argv[2].upper() in ("ON", "1", "TRUE", "YES")
    return h.run_desktop_test(
        "test_limits", "limits",
        lambda desktop, checks, shots: LimitsTest(desktop, checks, shots, sanitized),
        binary, options={"browser_stays": True})


if __name__ == "__main__":
    sys.exit(main())
