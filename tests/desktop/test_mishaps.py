#!/usr/bin/python3
"""What a person's machine may do to the program, and how each ends.

usage: test_mishaps.py PROGRAM REFUSE_ALLOCATIONS BREAK_X11 [SANITIZED]

- fonts: the font cache lists a Chinese font whose file this user cannot
  read (root without the rights to override file modes, the file another
  user's, mode 0600). With another readable font that has the characters
  the program goes on to its notice; with none, the report box names the
  file and the cause. Never the report of exhausted memory.
- X connection: once the launcher is up, libxcb (a preloaded answer) says
  the connection was closed for want of memory: the report on the error
  output and -1, not Qt's exit 1.
- launcher destroyed: another program destroys the launcher's window while
  it loads (xdotool windowclose): the program ends at once, as closing the
  launcher ends it, with 0.
- allocations refused from the Nth call on (a preloaded allocator), for
  N where the font configuration is being loaded: the report of exhausted
  memory and -1, never a program that goes on for ever without a window.
A sanitized build owns the allocator and cannot have it replaced: the
allocation rows are skipped there.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import screen as s  # noqa: E402
import session_bus  # noqa: E402

ERROR_TITLE = "错误"
FONTS = "/usr/share/fonts"
SANS_CJK = FONTS + "/opentype/noto/NotoSansCJK-Regular.ttc"
SANS_CJK_MEDIUM = FONTS + "/opentype/noto/NotoSansCJK-Medium.ttc"
LATIN = FONTS + "/truetype/dejavu/DejaVuSans.ttf"
# Where the font configuration is loaded with these allocators: early in
# reading fonts.conf, in one of the files it includes, and late.
REFUSED_FROM = (300, 1000, 10000)
REPORT_UNKNOWN_SIZE = "运行时出错!\r\n\r\n错误信息：分配内存失败!\r\n"
NOBODY = 65534


class MishapsTest:
    def __init__(self, desktop, bus, checks, shots, binary, refuse, break_x11, sanitized):
        self.d = desktop
        self.bus = bus
        self.c = checks
        self.shots = shots
        self.binary = binary
        self.refuse = refuse
        self.break_x11 = break_x11
        self.sanitized = sanitized
        self.program = None

    def env(self, accessible=False, **extra):
        """The program's variables; `accessible`: readable over AT-SPI."""
        env = dict(extra)
        if accessible:
            env.update(self.bus.environment(), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        if self.sanitized and "LD_PRELOAD" in env:
            options = os.environ.get("ASAN_OPTIONS", "")
            env["ASAN_OPTIONS"] = ":".join(filter(None, [options, "verify_asan_link_order=0"]))
        return env

    def end(self):
        if self.program and self.program.running():
            self.d.end_program(self.program)
        self.program = None

    # ---- fonts -----------------------------------------------------------

    def font_folder(self, name, readable, unreadable):
        """A font configuration of its own, its cache made while every file
        could be read, then the unreadable ones given to another user."""
        root = os.path.join(self.d.folder, "fonts-" + name)
        files = os.path.join(root, "files")
        os.makedirs(files)
        for path in readable + unreadable:
            shutil.copy(path, files)
        config = os.path.join(root, "fonts.conf")
        with open(config, "w") as f:
            # The system's rules (which family a name prefers), none of its fonts.
            f.write(f'<?xml version="1.0"?>\n<fontconfig><dir>{files}</dir>'
                    f'<cachedir>{root}/cache</cachedir>'
                    '<include ignore_missing="yes">/etc/fonts/conf.d</include></fontconfig>\n')
        subprocess.run(["fc-cache", "-f"], env=dict(os.environ, FONTCONFIG_FILE=config),
                       check=True, stdout=subprocess.DEVNULL, timeout=h.EVENTUALLY)
        for path in unreadable:
            copy = os.path.join(files, os.path.basename(path))
            os.chown(copy, NOBODY, NOBODY)
            os.chmod(copy, 0o600)
        return config, files

    def without_override(self, name):
        """The program started as root without the rights that read any file."""
        wrapper = os.path.join(self.d.folder, name)
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nexec setpriv --bounding-set=-dac_override,-dac_read_search "
                    f"--inh-caps=-dac_override,-dac_read_search '{self.binary}'\n")
        os.chmod(wrapper, 0o755)
        return wrapper

    def unreadable_font_with_another(self):
        c, d = self.c, self.d
        config, _ = self.font_folder("another", [SANS_CJK_MEDIUM, LATIN], [SANS_CJK])
        self.program = d.launch(self.without_override("no-override-1"),
                                extra_env=self.env(FONTCONFIG_FILE=config))
        seen = h.wait_until(lambda: d.find_window(h.NOTICE_TITLE, pid=self.program.pid) or
                            d.find_window(ERROR_TITLE, pid=self.program.pid) or
                            not self.program.running(), h.EVENTUALLY, "the notice")
        c.check(self.program.running() and d.find_window(ERROR_TITLE, pid=self.program.pid) is None,
                "fonts, another readable: no report", self.program.log())
        if self.program.running():
            h.save_screenshot(self.shots, "unreadable-font-another.png", d.screenshot())
            c.check(d.find_window(h.NOTICE_TITLE, pid=self.program.pid) == seen,
                    "fonts, another readable: the notice shows")
        self.end()

    def unreadable_font_alone(self):
        c, d = self.c, self.d
        config, files = self.font_folder("alone", [LATIN], [SANS_CJK])
        self.program = d.launch(self.without_override("no-override-2"),
                                extra_env=self.env(accessible=True, FONTCONFIG_FILE=config))
        box = h.wait_until(lambda: d.find_window(ERROR_TITLE, pid=self.program.pid) or
                           not self.program.running(), h.EVENTUALLY, "the report box")
        c.check(self.program.running(), "fonts, none readable: the report box appears",
                self.program.log())
        if self.program.running():
            h.save_screenshot(self.shots, "unreadable-font-alone.png", d.screenshot())
            expected = ("运行时出错!\r\n\r\n错误信息：无法读取字体文件 "
                        f"{files}/NotoSansCJK-Regular.ttc：没有读取权限，程序不能显示文字\r\n")
            texts = self.bus.window_texts(self.program.pid, ERROR_TITLE)
            c.check(expected in texts, "fonts, none readable: the box names the file and the cause",
                    repr(texts))
            d.wait_active(box, timeout=h.EVENTUALLY)
            d.key("Return")
        c.equal(self.program.wait_exit(), 255, "fonts, none readable: exit code -1 (255)")
        self.program = None

    # ---- the X connection and the launcher -----------------------------------

    def x_connection_out_of_memory(self):
        c, d = self.c, self.d
        when = os.path.join(self.d.folder, "break-x11-now")
        self.program, launcher = s.past_the_notice(
            d, self.binary, extra_env=self.env(LD_PRELOAD=self.break_x11, BREAK_X11_WHEN=when))
        open(when, "w").close()
        # The next events the program reads: the launcher's loading steps.
        code = self.program.wait_exit()
        log = self.program.log()
        c.equal(code, 255, "X connection closed for want of memory: exit code -1 (255)")
        c.check(REPORT_UNKNOWN_SIZE in log.replace("\n", "\r\n").replace("\r\r", "\r"),
                "X connection closed for want of memory: the report on the error output", log)
        self.program = None

    def launcher_destroyed(self):
        c, d = self.c, self.d
        self.program, launcher = s.past_the_notice(d, self.binary, extra_env=self.env())
        d.tool(["xdotool", "windowclose", str(launcher)])
        try:
            code = self.program.wait_exit()
        except h.HarnessError as error:
            c.fatal("launcher destroyed: the program ends", error)
            self.end()
            return
        c.equal(code, 0, "launcher destroyed: the program ends with 0, as when it is closed")
        self.program = None

    # ---- allocations refused -------------------------------------------------

    def allocations_refused(self, n):
        c, d = self.c, self.d
        self.program = d.launch(self.binary, extra_env=self.env(
            LD_PRELOAD=self.refuse, REFUSE_ALLOCATIONS_FROM=str(n)))
        try:
            code = self.program.wait_exit()
        except h.HarnessError as error:
            c.fatal(f"allocations refused from call {n}: the program ends", error)
            print(h.backtraces(self.program.pid), flush=True)
            self.end()
            return
        log = self.program.log()
        c.equal(code, 255, f"allocations refused from call {n}: exit code -1 (255)")
        c.check("分配内存失败!" in log and "分配 0 字节" not in log,
                f"allocations refused from call {n}: the report, of a size not known", log)
        self.program = None

    def run(self):
        # First: ending a program ends the accessibility bus it started.
        self.unreadable_font_alone()
        self.unreadable_font_with_another()
        self.x_connection_out_of_memory()
        self.launcher_destroyed()
        if self.sanitized:
            print("SKIP the allocation rows: a sanitized build owns the allocator", flush=True)
            return
        for n in REFUSED_FROM:
            self.allocations_refused(n)


def main():
    binary, refuse, break_x11 = (os.path.abspath(p) for p in sys.argv[1:4])
    sanitized = len(sys.argv) > 4 and sys.argv[4].upper() in ("ON", "1", "TRUE", "YES")
    shots = os.path.join(os.getcwd(), "screenshots", "mishaps")
    os.makedirs(shots, exist_ok=True)
    checks = h.Checks("test_mishaps")
    try:
        with h.Desktop() as desktop, session_bus.AccessibilityBus(desktop) as bus:
            test = MishapsTest(desktop, bus, checks, shots, binary, refuse, break_x11, sanitized)
            try:
                test.run()
            except Exception as error:
                h.report_stop(checks, "the mishaps run", error, desktop, test, shots)
    except Exception as error:
        checks.fatal("the desktop could not be set up", f"{type(error).__name__}: {error}")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
