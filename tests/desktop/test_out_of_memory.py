#!/usr/bin/python3
"""Memory running out while the program runs: the allocation report, exit -1.

usage: test_out_of_memory.py PROGRAM [SANITIZED]
Once the menu is up, the program's address space is limited to what it uses
plus a little, and the preview is opened and closed until the limit is met.
Every opening keeps seven picture copies in the picture list, so the limit is
met within a bounded number of openings whatever the machine's load. Once the
report is up the limit is lifted again, so that reading the box over AT-SPI
(its text as the program shows it) cannot itself run out of memory. A
sanitized build (SANITIZED = ON) reserves far more address space than it uses
and cannot run under such a limit: the test is skipped there (77).
Screenshots go to ./screenshots/out-of-memory under the working directory.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import screen as s  # noqa: E402
import session_bus  # noqa: E402

# Above what an opening needs at once (a decoded slide, the preview's backing
# store), so the first openings succeed and the limit is met by the picture
# list's growth, about 1.2 MB an opening.
HEADROOM = 24 * 1024 * 1024
MAX_OPENINGS = 60
REPORT = re.compile(r"运行时出错!\r\n\r\n错误信息：分配 (\d+) 字节内存失败!\r\n")
ERROR_TITLE = "错误"


class OutOfMemoryTest:
    def __init__(self, desktop, bus, checks, shots):
        self.d = desktop
        self.bus = bus
        self.c = checks
        self.shots = shots
        self.program = None

    def run(self, binary):
        d, c = self.d, self.c
        self.program, launcher = s.past_the_notice(d, binary, extra_env=dict(
            self.bus.environment(), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
        s.wait_menu(d, launcher)

        limit = self.program.vm_size() + HEADROOM
        self.program.limit_address_space(limit)
        print(f"     address space limited to {limit} bytes", flush=True)

        box = None
        openings = 0
        x, y, w, hh = s.MENU_BUTTONS["读得快"]
        while box is None and openings < MAX_OPENINGS and self.program.running():
            d.wait_active(launcher, timeout=h.EVENTUALLY)
            d.click(launcher, x + w // 2, y + hh // 2)
            openings += 1
            seen = h.wait_until(lambda: self.error_box() or
                                d.find_window(h.PREVIEW_TITLE, pid=self.program.pid) or
                                not self.program.running(),
                                h.EVENTUALLY, "the preview or the report box")
            box = self.error_box()
            if box is None and self.program.running():
                preview = seen
                d.wait_active(preview, timeout=h.EVENTUALLY)
                d.key("Escape")
                h.poll(lambda: self.error_box() or not d.is_viewable(preview), h.EVENTUALLY)
                box = self.error_box()

        c.check(box is not None, f"the report box appears within {MAX_OPENINGS} openings",
                f"{openings} openings, running: {self.program.running()}")
        if box is None:
            if not self.program.running():
                c.equal(self.program.wait_exit(), 255, "exit code -1 (255 to the shell)")
                print("---- program output ----\n" + self.program.log())
            return
        print(f"     the limit was met at opening {openings}", flush=True)
        self.program.limit_address_space("unlimited")
        h.save_screenshot(self.shots, "report.png", d.screenshot())
        texts = self.bus.window_texts(self.program.pid, ERROR_TITLE)
        reports = [t for t in texts if REPORT.fullmatch(t)]
        c.check(len(reports) == 1, "the 错误 box says exactly that an allocation of N bytes failed",
                repr(texts))
        if reports:
            print(f"     reported: {reports[0]!r}", flush=True)
        d.wait_active(box, timeout=h.EVENTUALLY)
        d.key("Return")
        code = self.program.wait_exit()
        c.equal(code, 255, "exit code -1 (255 to the shell), not an abort")
        log = self.program.log()
        c.check("bad_alloc" not in log and "terminate called" not in log,
                "nothing escaped as an exception", log)

    def error_box(self):
        return self.d.find_window(ERROR_TITLE, pid=self.program.pid)


def main():
    if len(sys.argv) > 2 and sys.argv[2].upper() in ("ON", "1", "TRUE", "YES"):
        print("SKIP: a sanitized build cannot run under an address-space limit", flush=True)
        return 77
    binary = os.path.abspath(sys.argv[1])
    shots = os.path.join(os.getcwd(), "screenshots", "out-of-memory")
    os.makedirs(shots, exist_ok=True)
    checks = h.Checks("test_out_of_memory")
    try:
        with h.Desktop() as desktop, session_bus.AccessibilityBus(desktop) as bus:
            test = OutOfMemoryTest(desktop, bus, checks, shots)
            try:
                test.run(binary)
            except Exception as error:
                h.report_stop(checks, "the out-of-memory run", error, desktop, test, shots)
    except Exception as error:
        checks.fatal("the desktop could not be set up", f"{type(error).__name__}: {error}")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
