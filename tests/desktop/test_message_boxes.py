#!/usr/bin/python3
"""The program's message boxes on a real X server: the notice's information,
its question and the fatal error report, each with its buttons in Chinese
whatever the locale, and Return and Esc answering as they always have.

usage: test_message_boxes.py PROGRAM FATAL_PROBE QUESTION_PROBE [PROMOTION_ADDRESS]
The question probe is the program with its clock on the day before the notice
threshold; it prints each box's answer code. Button texts are read over AT-SPI,
the way a screen reader reads them. Screenshots go to
./screenshots/message_boxes under the working directory.
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import session_bus  # noqa: E402

ERROR_TITLE = "错误"
INFORMATION = "Lumaqi学习法官网最新优惠信息，最低可享5折优惠！"
QUESTION = "Lumaqi学习法官网发布最新消息，是否查看官网？"
OK, YES, NO = "确定", "是", "否"
# The locales people run the program in; Qt takes its locale from these
# variables whether or not the C library has the locale installed.
LOCALES = ("C.UTF-8", "zh_CN.UTF-8", "zh_CN.GB18030")
QUIET_PERIOD = 2.0


class MessageBoxTest:
    def __init__(self, desktop, bus, checks, shots, programs, address):
        self.d = desktop
        self.bus = bus
        self.c = checks
        self.shots = shots
        self.lumaqi, self.fatal_probe, self.question_probe = programs
        self.address = address
        self.program = None

    def box_contents(self, title):
        """(texts, button names) of the program's showing window with this
        title; None while it is not in the tree yet. Read by a client of its
        own each time: one client that has read several programs in turn
        leaves a later program's keys waiting on the registry for good."""
        d = self.d
        env = dict(d.env, **self.bus.environment(), AT_SPI_BUS_ADDRESS=self.bus.a11y_address)
        result = subprocess.run([sys.executable, os.path.abspath(__file__), "--read",
                                 str(self.program.pid), title], env=env, capture_output=True,
                                timeout=h.EVENTUALLY, stdin=subprocess.DEVNULL)
        answer = json.loads(result.stdout or "null")
        return tuple(answer) if answer else None

    def shown_box(self, title, kind, locale):
        """Waits for the box, reads it and saves a picture of it."""
        d = self.d
        box = d.wait_window(title, pid=self.program.pid)
        texts, buttons = h.wait_until(lambda: self.box_contents(title), h.EVENTUALLY,
                                      f"the {kind} box in the accessible tree", interval=0.2)
        shot = d.screenshot()
        x, y, w, h_ = d.frame_geometry(box)
        h.save_screenshot(self.shots, f"{kind}-{locale}.png",
                          shot.crop((x - 20, y - 20, x + w + 20, y + h_ + 20)))
        d.wait_active(box)
        return box, texts, buttons

    def launch(self, binary, locale, name):
        env = dict(self.bus.environment(), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   LANG=locale, LC_ALL=locale)
        self.program = self.d.launch(binary, log_name=f"{name}-{locale}.log", extra_env=env)
        return self.program

    def launcher_then_escape(self, what):
        d, c = self.d, self.c
        launcher = d.wait_window(h.LAUNCHER_TITLE, pid=self.program.pid)
        d.wait_active(launcher)
        d.key("Escape")
        c.equal(self.program.wait_exit(), 0, f"{what}: Esc on the launcher ends with 0")

    # --- the three boxes --------------------------------------------------

    def information(self, locale, key):
        d, c = self.d, self.c
        what = f"{locale}: the information"
        self.launch(self.lumaqi, locale, "information")
        before = len(d.recorded())
        box, texts, buttons = self.shown_box(h.NOTICE_TITLE, "information", locale)
        c.check(INFORMATION in texts, f"{what} box shows its text", f"texts {texts}")
        c.equal(buttons, [OK], f"{what} box has the one button {OK}")
        d.key(key)
        d.wait_window_gone(box, 60)
        recorded = d.wait_recorded(before + 1)
        c.equal(recorded[before:], [self.address], f"{what}: {key} closes it and the page opens")
        self.launcher_then_escape(what)

    def question(self, locale, key, answer):
        d, c = self.d, self.c
        what = f"{locale}: the question"
        self.launch(self.question_probe, locale, f"question-{key}")
        before = len(d.recorded())
        box, texts, buttons = self.shown_box(h.NOTICE_TITLE, f"question-{key}", locale)
        c.check(QUESTION in texts, f"{what} box shows its text", f"texts {texts}")
        c.equal(sorted(buttons), sorted([YES, NO]), f"{what} box has the buttons {YES} and {NO}")
        d.key(key)
        d.wait_window_gone(box, 60)
        h.wait_until(lambda: "answer" in self.program.log(), h.EVENTUALLY,
                     "the probe to print the answer")
        answers = [line for line in self.program.log().splitlines() if line.startswith("answer")]
        c.equal(answers, [f"answer {answer}"], f"{what}: {key} answers {answer}")
        if answer == 5:
            recorded = d.wait_recorded(before + 1)
            c.equal(recorded[before:], [self.address], f"{what}: Yes opens the page")
        else:
            more = h.poll(lambda: len(d.recorded()) > before, QUIET_PERIOD)
            c.check(not more, f"{what}: No opens nothing", f"recorded {d.recorded()}")
        self.launcher_then_escape(what)

    def fatal_error(self, locale):
        d, c = self.d, self.c
        what = f"{locale}: the fatal error report"
        self.launch(self.fatal_probe, locale, "fatal")
        box, texts, buttons = self.shown_box(ERROR_TITLE, "fatal", locale)
        c.check(any(t.startswith("运行时出错!") for t in texts), f"{what} shows the report",
                f"texts {texts}")
        c.equal(buttons, [OK], f"{what} has the one button {OK}")
        d.key("Return", window=box)
        c.equal(self.program.wait_exit(), 255, f"{what}: Return ends the program with -1")

    def run(self, locale, number):
        self.information(locale, ("Return", "Escape")[number % 2])
        self.question(locale, "Escape", 6)
        self.question(locale, "Return", 5)
        self.fatal_error(locale)


def read_box(pid, title):
    """Prints [texts, buttons] of the program's showing window with this title, or null."""
    import pyatspi
    from gi.repository import GLib
    try:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.get_process_id() != pid:
                continue
            for window in app:
                if window is None or window.name != title or \
                        not window.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                texts, buttons = [], []
                pending = list(window)
                while pending:
                    node = pending.pop(0)
                    if node is None:
                        continue
                    if node.getRole() == pyatspi.ROLE_PUSH_BUTTON:
                        buttons.append(node.name)
                    elif node.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC):
                        texts.append(node.name)
                    pending.extend(node)
                if buttons:
                    print(json.dumps([texts, buttons]))
                    return 0
    except GLib.Error:
        pass
    print("null")
    return 0


def main():
    if sys.argv[1:2] == ["--read"]:
        return read_box(int(sys.argv[2]), sys.argv[3])
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    programs = tuple(os.path.abspath(p) for p in sys.argv[1:4])
    address = sys.argv[4] if len(sys.argv) > 4 else h.DEFAULT_PROMOTION_ADDRESS
    shots = os.path.join(os.getcwd(), "screenshots", "message_boxes")
    os.makedirs(shots, exist_ok=True)
    checks = h.Checks("test_message_boxes")
    # A desktop and buses for each locale: after some six programs have been
    # read over one registry, a key sent to the next one's box never arrives.
    for number, locale in enumerate(LOCALES):
        try:
            with h.Desktop() as desktop, session_bus.AccessibilityBus(desktop) as bus:
                test = MessageBoxTest(desktop, bus, checks, shots, programs, address)
                try:
                    test.run(locale, number)
                except Exception as error:
                    h.report_stop(checks, f"{locale}: the message box run", error, desktop, test,
                                  shots, f"at-failure-{locale}.png")
        except Exception as error:
            checks.fatal("the desktop could not be set up", f"{type(error).__name__}: {error}")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
