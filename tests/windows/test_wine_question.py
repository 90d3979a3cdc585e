#!/usr/bin/python3
"""The notice as the question (before its threshold date) under Wine: 是 and
否 in Chinese, Return answers yes and opens the page, Esc answers no and
opens nothing, and the launcher follows either way.

usage: test_wine_question.py QUESTION_PROBE.exe [PROMOTION_ADDRESS]
The probe is the program with its clock on the day before the threshold; it
prints each box's answer code.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "desktop"))

import harness as h  # noqa: E402
import wine  # noqa: E402

QUIET_PERIOD = 2.0


class QuestionTest:
    def __init__(self, desktop, checks, address, shots):
        self.d = desktop
        self.c = checks
        self.address = address
        self.shots = shots
        self.program = None

    def run(self, probe):
        for key, answer in (("Return", 5), ("Escape", 6)):
            self.question(probe, key, answer)

    def question(self, probe, key, answer):
        d, c = self.d, self.c
        what = f"the question, {key}"
        self.program = d.launch(probe, log_name=f"question-{key}.log")
        before = len(d.recorded())
        box = d.wait_window(h.NOTICE_TITLE, pid=self.program.pid)
        d.wait_active(box)
        buttons = h.wait_until(
            lambda: wine.read_buttons(d.screenshot(box=d.client_geometry(box))), h.EVENTUALLY,
            "the box's buttons to be drawn", interval=0.2)
        x, y, w, h_ = d.frame_geometry(box)
        h.save_screenshot(self.shots, f"question-{key}.png",
                          d.screenshot().crop((x - 20, y - 20, x + w + 20, y + h_ + 20)))
        c.equal(buttons, [wine.YES, wine.NO], f"{what}: the box has the buttons 是 and 否")
        d.key(key)
        d.wait_window_gone(box)
        h.wait_until(lambda: "answer" in self.program.log(), h.EVENTUALLY,
                     "the probe to print the answer")
        answers = [line.strip() for line in self.program.log().splitlines()
                   if line.startswith("answer")]
        c.equal(answers, [f"answer {answer}"], f"{what} answers {answer}")
        if answer == 5:
            c.equal(d.wait_recorded(before + 1)[before:], [self.address],
                    f"{what}: yes hands the page to the default browser")
        else:
            more = h.poll(lambda: len(d.recorded()) > before, QUIET_PERIOD)
            c.check(not more, f"{what}: no opens nothing", f"recorded {d.recorded()}")
        launcher = d.wait_window(h.LAUNCHER_TITLE, pid=self.program.pid)
        d.wait_active(launcher)
        d.key("Escape")
        c.equal(self.program.wait_exit(), 0, f"{what}: Esc on the launcher ends with 0")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    probe = os.path.abspath(sys.argv[1])
    address = sys.argv[2] if len(sys.argv) > 2 else h.DEFAULT_PROMOTION_ADDRESS
    return wine.run_wine_test(
        "test_wine_question", "wine-question",
        lambda desktop, checks, shots: QuestionTest(desktop, checks, address, shots), probe)


if __name__ == "__main__":
    sys.exit(main())
