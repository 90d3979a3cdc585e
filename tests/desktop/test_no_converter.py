#!/usr/bin/python3
"""No CP936 converter on the system: a readable report at start, exit -1.

usage: test_no_converter.py PROGRAM REFUSE_CP936_LIBRARY [SANITIZED]
The library, preloaded, makes iconv_open refuse CP936. The report is read over
AT-SPI, as the program shows it. A sanitized build wants its runtime first in
the library list; the preloaded library comes before it, so the check of that
order is turned off there (SANITIZED = ON).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import session_bus  # noqa: E402

REPORT = "运行时出错!\r\n\r\n错误信息：无法打开 CP936 文字转换器，程序不能显示文字\r\n"
ERROR_TITLE = "错误"


def main():
    binary = os.path.abspath(sys.argv[1])
    library = os.path.abspath(sys.argv[2])
    sanitized = len(sys.argv) > 3 and sys.argv[3].upper() in ("ON", "1", "TRUE", "YES")
    shots = os.path.join(os.getcwd(), "screenshots", "no-converter")
    os.makedirs(shots, exist_ok=True)
    checks = h.Checks("test_no_converter")
    program = None
    try:
        with h.Desktop() as d, session_bus.AccessibilityBus(d) as bus:
            env = dict(bus.environment(), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       LD_PRELOAD=library)
            if sanitized:
                options = os.environ.get("ASAN_OPTIONS", "")
                env["ASAN_OPTIONS"] = ":".join(filter(None, [options,
                                                             "verify_asan_link_order=0"]))
            program = d.launch(binary, extra_env=env)
            box = h.wait_until(lambda: d.find_window(ERROR_TITLE, pid=program.pid) or
                               not program.running(), h.EVENTUALLY, "the report box")
            checks.check(program.running(), "the report box appears", program.log())
            if program.running():
                h.save_screenshot(shots, "report.png", d.screenshot())
                checks.check(d.find_window(h.NOTICE_TITLE) is None and
                             d.find_window(h.LAUNCHER_TITLE) is None,
                             "neither the notice nor the launcher is shown")
                texts = bus.window_texts(program.pid, ERROR_TITLE)
                checks.check(REPORT in texts, "the box says exactly that the converter is missing",
                             repr(texts))
                d.wait_active(box, timeout=h.EVENTUALLY)
                d.key("Return")
            checks.equal(program.wait_exit(), 255, "exit code -1 (255 to the shell)")
    except Exception as error:
        checks.fatal("the run stopped", f"{type(error).__name__}: {error}")
        if program:
            print("---- program output ----\n" + program.log())
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
