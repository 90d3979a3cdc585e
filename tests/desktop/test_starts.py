#!/usr/bin/python3
"""The program shows its notice whatever the desktop's message buses and font
cache do: with no session bus, with buses that take connections and never
answer, and with a font cache that is missing or stale. Each case starts on a
desktop of its own (a fresh HOME and XDG_CACHE_HOME each time), and is then
used as a person would: the notice answered, the launcher shown and closed.

A start that waits on a bus that never answers waits for libdbus's default
reply timeout, 25 s, at least once; a start that does not takes a fraction of
a second. The deadline for the notice lies between the two, far above what a
busy machine needs. The time from exec to the notice mapping is printed for
each case; figures belong to the benchmarks.

usage: test_starts.py PROGRAM [CASE...]  (the cases whose names contain one of these words)
Screenshots go to ./screenshots/starts under the working directory.
"""

import contextlib
import glob
import hashlib
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import session_bus  # noqa: E402

START_DEADLINE = 15.0 * h.SLOWDOWN
SYSTEM_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
SYSTEM_FONT_CACHES = "/var/cache/fontconfig"


def no_session_bus(desktop, stack):
    # Nothing in the environment: libdbus looks in XDG_RUNTIME_DIR, then
    # starts a bus through X11 where dbus-x11 is installed.
    return {}


def silent_session_bus(desktop, stack):
    return {"DBUS_SESSION_BUS_ADDRESS": stack.enter_context(
        session_bus.SilentBus(desktop)).address}


def silent_runtime_bus(desktop, stack):
    # Where libdbus looks when the variable is not set, before starting one.
    stack.enter_context(session_bus.SilentBus(desktop, os.path.join(desktop.runtime_dir, "bus")))
    return {}


def silent_accessibility_variable(desktop, stack):
    return {"AT_SPI_BUS_ADDRESS": stack.enter_context(session_bus.SilentBus(desktop)).address}


def frozen(part):
    """The desktop's accessibility stack with one part hung. Accessibility
    stays off, as on most desktops: the launcher still announces its bus on
    the X root window, which Qt connects to on its own."""
    def prepare(desktop, stack):
        bus = stack.enter_context(session_bus.AccessibilityBus(desktop))
        bus.freeze(part)
        return {}
    return prepare


def user_font(stale):
    """A font the user installed in XDG_DATA_HOME/fonts: fontconfig has no
    cache for it yet, or one that no longer matches the folder."""
    def prepare(desktop, stack):
        folder = os.path.join(desktop.data_home, "fonts")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(SYSTEM_FONT, os.path.join(folder, "user-font.ttc"))
        stack.callback(forget_font_caches, folder)
        if stale:
            desktop.tool(["fc-cache", folder])
            marker = os.path.join(folder, "added-later")
            open(marker, "w").close()
            os.unlink(marker)
            # A folder changed within the cache's own second is not seen as changed.
            later = time.time() + 5
            os.utime(folder, (later, later))
        return {}
    return prepare


def forget_font_caches(folder):
    """Removes what fontconfig wrote for a test's font folder where root's
    caches go (the user's own cache goes with the desktop's folder)."""
    digest = hashlib.md5(folder.encode()).hexdigest()
    for path in glob.glob(os.path.join(SYSTEM_FONT_CACHES, f"{digest}-*")):
        with contextlib.suppress(OSError):
            os.unlink(path)


# (case, the Desktop's options, what makes the case: its environment for the program)
CASES = [
    ("no session bus", {"session_bus": False}, no_session_bus),
    ("a session bus that never answers", {}, silent_session_bus),
    ("a session bus in the runtime folder that never answers", {"session_bus": False},
     silent_runtime_bus),
    ("an AT_SPI_BUS_ADDRESS whose bus never answers", {}, silent_accessibility_variable),
    ("an accessibility bus that never answers", {}, frozen("bus")),
    ("an accessibility bus launcher that never answers", {}, frozen("launcher")),
    ("an accessibility registry that never answers", {}, frozen("registry")),
    ("a user font with no cache", {}, user_font(stale=False)),
    ("a user font with a stale cache", {}, user_font(stale=True)),
]


def shows_something(image):
    """True when an image is more than one flat colour (a black or empty
    window is not)."""
    return any(low != high for low, high in image.getextrema())


class StartTest:
    def __init__(self, desktop, checks, shots, case):
        self.d = desktop
        self.c = checks
        self.shots = shots
        self.case = case
        self.program = None

    def run(self, binary, env):
        d, c, case = self.d, self.c, self.case
        self.program = d.launch(binary, extra_env=env)
        notice = d.wait_window(h.NOTICE_TITLE, timeout=START_DEADLINE, pid=self.program.pid)
        mapped = time.monotonic() - self.program.exec_time
        print(f"     {case}: the notice mapped {mapped:.2f} s after exec", flush=True)
        x, y, width, height = d.client_geometry(notice)
        shot = d.screenshot()
        h.save_screenshot(self.shots, case.replace(" ", "-") + ".png", shot)
        c.check(shows_something(shot.crop((x, y, x + width, y + height))),
                f"{case}: the notice is painted within {START_DEADLINE:.0f} s of exec")
        d.wait_active(notice)
        d.key("Return")
        launcher = d.wait_window(h.LAUNCHER_TITLE, timeout=START_DEADLINE, pid=self.program.pid)
        d.wait_active(launcher)
        d.key("Escape")
        c.equal(self.program.wait_exit(), 0, f"{case}: exit code")


def main():
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM")
    binary = os.path.abspath(sys.argv[1])
    chosen = sys.argv[2:]
    shots = os.path.join(os.getcwd(), "screenshots", "starts")
    os.makedirs(shots, exist_ok=True)
    checks = h.Checks("test_starts")
    for case, options, prepare in CASES:
        if chosen and not any(word in case for word in chosen):
            continue
        try:
            with h.Desktop(**options) as desktop, contextlib.ExitStack() as stack:
                desktop.shots = shots
                test = StartTest(desktop, checks, shots, case)
                try:
                    test.run(binary, prepare(desktop, stack))
                except Exception as error:
                    h.report_stop(checks, f"the start with {case}", error, desktop, test, shots,
                                  shot=case.replace(" ", "-") + "-at-failure.png")
        except Exception as error:
            checks.fatal(f"{case}: the desktop could not be set up",
                         f"{type(error).__name__}: {error}")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
