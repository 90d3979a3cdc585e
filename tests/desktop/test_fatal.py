#!/usr/bin/python3
"""A fatal error on a real X server: the report box, exit code -1, no clean-up.

usage: test_fatal.py FATAL_PROBE
The probe is the real program with a launcher whose created event reads
picture list entry 0.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402

REPORT = "运行时出错!\r\n\r\n错误代码：4\r\n\r\n错误信息：数组成员引用下标必须大于等于1\r\n"


def main():
    probe = os.path.abspath(sys.argv[1])
    checks = h.Checks("test_fatal")
    try:
        with h.Desktop() as desktop:
            program = desktop.launch(probe)
            box = desktop.wait_window("错误", pid=None)
            checks.check(desktop.is_viewable(box), "the report box is on screen")
            checks.check(desktop.find_window(h.LAUNCHER_TITLE) is None,
                         "no launcher window is shown")
            desktop.wait_active(box)
            desktop.key("Return", window=box)
            code = program.wait_exit()
            checks.equal(code, 255, "exit code -1 (255 to the shell)")
            lines = program.log().splitlines()
            boxes = [line.split(" ") for line in lines if line.startswith("box ")]
            checks.equal(len(boxes), 1, "exactly one box was shown")
            if boxes:
                title = bytes.fromhex(boxes[0][1]).decode("utf-8")
                text = bytes.fromhex(boxes[0][2]).decode("utf-8")
                checks.equal(title, "错误", "the box's title")
                checks.equal(text, REPORT, "the report's exact text")
            checks.check("released" not in lines, "the shared state was not released",
                         program.log())
    except h.HarnessError as error:
        checks.fatal("desktop", error)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
