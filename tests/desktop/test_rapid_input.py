#!/usr/bin/python3
"""A person who clicks and presses keys faster than the program can answer.

usage: test_rapid_input.py PROGRAM

Three runs: a burst of clicks and Esc on the notice; a burst of clicks, Tab,
Space and Esc while the launcher loads; a burst of clicks on a function button
while the preview opens. Each must end with exit code 0 and no crash, and the
burst on the button must open exactly one preview.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import screen as s  # noqa: E402



def burst(d, window, points, button=1):
    ox, oy, _, _ = d.client_geometry(window)
    for x, y in points:
        d.move_pointer(ox + x, oy + y)
        d.click_here(window, button, repeat=3, delay_ms=15)


def clicks_on_the_notice(d, c, binary):
    program = d.launch(binary)
    notice = d.wait_window(h.NOTICE_TITLE)
    d.wait_active(notice)
    _, _, w, hh = d.client_geometry(notice)
    # Everywhere but the OK button; then Esc, which answers the box.
    burst(d, notice, [(w // 2, 20), (10, 10), (25, hh - 10), (w - 5, 5)])
    c.check(d.find_window(h.LAUNCHER_TITLE) is None, "the notice stays up through the clicks")
    d.key("Escape")
    launcher = d.wait_window(h.LAUNCHER_TITLE)
    c.check(program.running(), "the program survives a burst on the notice")
    d.wait_active(launcher)
    d.key("Escape")
    c.equal(program.wait_exit(), 0, "exit code after the notice burst")


def input_while_loading(d, c, binary):
    started = {}

    def start():
        program, launcher = s.past_the_notice(d, binary)
        started["program"] = program
        d.wait_active(launcher)
        banner = s.centre(s.BANNER_DRAWN)
        burst(d, launcher, [banner, s.centre(s.PROGRESS_BAR), s.centre(s.LOADING_LABEL)])
        burst(d, launcher, [banner], button=3)
        for key in ("Tab", "space", "Tab", "Return", "space"):
            d.key(key)
        # On the menu page the same keys would open the preview: the burst
        # must have met the loading page.
        if not s.shows_loading_page(d.screenshot(box=d.client_geometry(launcher))) or \
                d.find_window(h.PREVIEW_TITLE):
            raise h.Missed("the loading page was over before the burst was done")
        return program

    program = h.attempts(c, start, lambda: d.end_program(started["program"]))
    c.check(program.running(), "the program survives a burst while loading")
    d.key("Escape")
    c.equal(program.wait_exit(), 0, "Esc during loading ends the program with 0")


def burst_on_a_function_button(d, c, binary):
    program, launcher = s.past_the_notice(d, binary)
    s.wait_menu(d, launcher)
    x, y = s.centre(s.MENU_BUTTONS["读得快"])
    ox, oy, _, _ = d.client_geometry(launcher)
    d.move_pointer(ox + x, oy + y)
    # The presses after the first meet the preview that the first opens, at
    # once: that is the case.
    d.click_here(launcher, repeat=10, delay_ms=20)
    preview = d.wait_window(h.PREVIEW_TITLE)
    d.wait_active(preview)
    time.sleep(0.5)  # let any click that got through show its window
    previews = [w for w, _, title in d.clients() if title == h.PREVIEW_TITLE]
    c.equal(len(previews), 1, "one preview for ten clicks")
    d.key("Escape")
    d.wait_window_gone(preview)
    # Clicks that the open preview blocked must not come back as a new one.
    deadline = time.monotonic() + 2.0
    reopened = False
    while time.monotonic() < deadline and not reopened:
        reopened = d.find_window(h.PREVIEW_TITLE) is not None
        time.sleep(0.1)
    c.check(not reopened, "no preview comes back once it has been closed")
    d.wait_active(launcher)
    d.key("Escape")
    c.equal(program.wait_exit(), 0, "exit code after the button burst")


def main():
    binary = os.path.abspath(sys.argv[1])
    checks = h.Checks("test_rapid_input")
    for scenario in (clicks_on_the_notice, input_while_loading, burst_on_a_function_button):
        try:
            with h.Desktop() as desktop:
                scenario(desktop, checks, binary)
        except h.HarnessError as error:
            checks.fatal(scenario.__name__, error)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
