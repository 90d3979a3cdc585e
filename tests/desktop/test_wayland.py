#!/usr/bin/python3
"""The program on a Wayland compositor and no X server: weston's headless
backend on a private socket, Qt's wayland platform. The notice must come up as
a toplevel that the compositor shows, nothing may fail on the way, and SIGTERM
must end the program cleanly. DISPLAY names a socket that only listens, as a
session's X server that nobody asked for: the program must never connect to it.

usage: test_wayland.py PROGRAM [SOURCE_DIR] [PROMOTION_ADDRESS]
Exits with 77 (skipped) when weston, its headless backend or Qt's wayland
plugin is not installed. Screenshots go to ./screenshots/wayland.
"""

import glob
import os
import re
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
from PIL import Image, ImageChops  # noqa: E402

SKIPPED = 77
SCREEN_SIZE = (1280, 1024)
# The program is expected to be still up this long after it was started.
ALIVE_FOR = 5.0
SIGTERM_TIMEOUT = 10.0
PANEL_HEIGHT = 32  # weston's desktop-shell panel, whose clock may tick
APP_ID = "com.example.Lumaqi"
# Messages that mean a window, a surface or the process itself came to grief.
TROUBLE = ("Failed to create", "failed to create", "crash", "Crash", "Segmentation fault",
           "Aborted", "protocol error", "Could not load the Qt platform plugin",
           "Could not find the Qt platform plugin", "AddressSanitizer", "runtime error:",
           "The Wayland connection broke", "wl_display@1.error")
PLUGIN_MISSING = ('Could not find the Qt platform plugin "wayland"',
                  'Could not load the Qt platform plugin "wayland"')


def missing_parts():
    """What this test needs and the machine lacks, as a list of reasons."""
    missing = []
    if not shutil.which("weston"):
        missing.append("weston is not installed")
    elif not glob.glob("/usr/lib/*/libweston-*/headless-backend.so") and \
            not glob.glob("/usr/lib/libweston-*/headless-backend.so"):
        missing.append("weston's headless backend is not installed")
    if shutil.which("weston") and not shutil.which("weston-screenshooter"):
        missing.append("weston-screenshooter is not installed")
    plugin_dirs = [p for p in os.environ.get("QT_PLUGIN_PATH", "").split(":") if p]
    plugin_dirs += glob.glob("/usr/lib/*/qt6/plugins") + ["/usr/lib/qt6/plugins"]
    if not any(glob.glob(os.path.join(d, "platforms", "libqwayland-*.so")) for d in plugin_dirs):
        missing.append("Qt's wayland platform plugin (qt6-wayland) is not installed")
    return missing


class Weston(h.Service):
    """A headless weston on a private runtime dir: use as a context manager."""

    def __init__(self):
        self.folder = None
        self.process = None
        self.program = None
        self.session_bus = None
        self.x_socket = None
        self.marker = secrets.token_hex(12)
        self.socket = f"lumaqi-{self.marker[:8]}"

    def start(self):
        # weston's own clients (the shell, the keyboard) outlive it by a moment;
        # as their subreaper this process can wait for them instead of leaving
        # them as zombies of init.
        _become_subreaper()
        self.folder = tempfile.mkdtemp(prefix="lumaqi-wayland-")
        self.runtime_dir = os.path.join(self.folder, "runtime")
        os.makedirs(self.runtime_dir, mode=0o700)
        os.chmod(self.runtime_dir, 0o700)
        self.home = os.path.join(self.folder, "home")
        os.makedirs(self.home)
        env = h.caller_environment()
        env.update({
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
            "XDG_DATA_HOME": os.path.join(self.folder, "data"),
            "XDG_CACHE_HOME": os.path.join(self.folder, "cache"),
            "XDG_STATE_HOME": os.path.join(self.folder, "state"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            h.MARKER_VARIABLE: self.marker,
        })
        self.env = env
        # A session bus that answers: the checks before the first window then go
        # as far as they do on a real session, where the accessibility bus's
        # address is on an X root window.
        import session_bus
        self.session_bus = session_bus.SessionBus(os.path.join(self.folder, "bus"), env)
        self.session_bus.start()
        env["DBUS_SESSION_BUS_ADDRESS"] = self.session_bus.address
        # An X display of the session that only listens (Xwayland, on a real
        # one), in the abstract namespace libxcb tries first.
        self.x_socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for _ in range(20):
            number = 20000 + secrets.randbelow(40000)
            try:
                self.x_socket.bind(f"\0/tmp/.X11-unix/X{number}")
                break
            except OSError:
                continue
        self.x_socket.listen(8)
        self.x_socket.setblocking(False)
        self.x_display = f":{number}"
        self.log_path = os.path.join(self.folder, "weston.log")
        width, height = SCREEN_SIZE
        # The proto scope writes every request and event to the log: that is
        # how the test sees what the program asked the compositor for.
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", f"--width={width}",
             f"--height={height}", f"--socket={self.socket}", "--no-config", "--idle-time=0",
             "--debug", "--logger-scopes=log,proto", f"--log={self.log_path}"],
            env=env, cwd=self.home, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        # The screenshooter answering means the compositor runs its loop; the
        # output is ready once the shell has drawn it and it holds still.
        previous = [None]

        def ready():
            shot = self._screenshot_or_none()
            if shot is None:
                return None
            drawn = max(high - low for low, high in shot.getextrema()) > 30
            same = previous[0] is not None and changed_box(previous[0], shot) is None
            previous[0] = shot
            return shot if drawn and same else None

        self.empty_output = h.wait_until(ready, h.EVENTUALLY, "weston's output to be drawn", interval=0.2)

    def client_env(self):
        return dict(self.env, WAYLAND_DISPLAY=self.socket, QT_QPA_PLATFORM="wayland",
                    XDG_SESSION_TYPE="wayland", DISPLAY=self.x_display)

    def x_connections(self):
        """How many connections the listening X display has been sent."""
        count = 0
        while True:
            try:
                connection, _ = self.x_socket.accept()
            except BlockingIOError:
                return count
            connection.close()
            count += 1

    def _screenshot_or_none(self):
        if self.process.poll() is not None:
            raise h.HarnessError(f"weston exited with {self.process.returncode}: "
                                 f"{self.log()[-2000:]}")
        try:
            return self.screenshot()
        except (h.HarnessError, subprocess.TimeoutExpired):
            return None

    def screenshot(self):
        """The output as an RGB PIL image, taken by weston-screenshooter."""
        where = tempfile.mkdtemp(dir=self.folder, prefix="shot-")
        try:
            result = subprocess.run(["weston-screenshooter"], env=self.client_env(), cwd=where,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=h.EVENTUALLY)
            files = glob.glob(os.path.join(where, "*.png"))
            if result.returncode != 0 or len(files) != 1:
                raise h.HarnessError(f"weston-screenshooter failed ({result.returncode}): "
                                     f"{result.stderr.decode(errors='replace').strip()}")
            with Image.open(files[0]) as image:
                return image.convert("RGB")
        finally:
            shutil.rmtree(where, ignore_errors=True)

    def launch(self, binary):
        self.program_log = os.path.join(self.folder, "program.log")
        with open(self.program_log, "w") as log:
            self.program = subprocess.Popen(
                [binary], env=self.client_env(), cwd=self.home, stdin=subprocess.DEVNULL,
                stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        return self.program

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def program_output(self):
        with open(self.program_log, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop(self):
        for process in (self.program, self.process):
            if process is not None:
                # The leader first: weston ends its own clients and reaps them.
                h._end_group(process, leader_first=True)
        self.program = self.process = None
        if self.session_bus is not None:
            self.session_bus.stop()
            self.session_bus = None
        if self.x_socket is not None:
            self.x_socket.close()
            self.x_socket = None
        _reap_adopted()
        # Anything that escaped its group still carries the marker.
        needle = f"{h.MARKER_VARIABLE}={self.marker}".encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if needle in f.read().split(b"\0"):
                        os.kill(int(entry), signal.SIGKILL)
            except (OSError, ProcessLookupError):
                continue
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)


def _become_subreaper():
    import ctypes
    pr_set_child_subreaper = 36
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_child_subreaper, 1, 0, 0, 0)


def _reap_adopted():
    """Ends and waits for the children this process adopted: by now every
    child it started itself has been waited for."""
    me = os.getpid()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        if parent != me:
            continue
        pid = int(entry)
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        try:
            os.waitpid(pid, 0)
        except ChildProcessError:
            pass


class Toplevel:
    """What one client asked of one xdg_toplevel, read from weston's protocol log."""

    def __init__(self, log, title):
        self.title = title
        self.client = self.toplevel = self.xdg_surface = self.surface = None
        self.app_id = self.size = None
        self.acked = self.shown = False
        match = re.search(r"client (\S+) rq xdg_toplevel@(\d+)\.set_title\(\"" +
                          re.escape(title) + r"\"\)", log)
        if not match:
            return
        self.client, self.toplevel = match.group(1), match.group(2)
        mine = [line for line in log.splitlines() if f"client {self.client} " in line]
        for line in mine:
            made = re.search(r"xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@" +
                             self.toplevel + r"\)", line)
            if made:
                self.xdg_surface = made.group(1)
        if self.xdg_surface:
            for line in mine:
                made = re.search(r"get_xdg_surface\(new id xdg_surface@" + self.xdg_surface +
                                 r", wl_surface@(\d+)\)", line)
                if made:
                    self.surface = made.group(1)
        sizes = [re.search(r"set_window_geometry\(-?\d+, -?\d+, (\d+), (\d+)\)", line)
                 for line in mine if f"xdg_surface@{self.xdg_surface}.set_window_geometry" in line]
        self.size = tuple(int(v) for v in sizes[-1].groups()) if sizes else None
        app = [re.search(r'set_app_id\("([^"]*)"\)', line) for line in mine
               if f"xdg_toplevel@{self.toplevel}.set_app_id" in line]
        self.app_id = app[-1].group(1) if app else None
        # Shown: a configure acknowledged, then a buffer attached and committed.
        state = "configure"
        for line in mine:
            if state == "configure" and f"xdg_surface@{self.xdg_surface}.ack_configure(" in line:
                self.acked, state = True, "attach"
            elif state == "attach" and re.search(
                    rf"wl_surface@{self.surface}\.attach\(wl_buffer@\d+", line):
                state = "commit"
            elif state == "commit" and f"wl_surface@{self.surface}.commit()" in line:
                self.shown = True
                break

    def __bool__(self):
        return self.client is not None


def changed_box(before, after):
    """Bounding box (x, y, w, h) of what changed below the panel, or None."""
    top = PANEL_HEIGHT
    diff = ImageChops.difference(before.crop((0, top, before.width, before.height)),
                                 after.crop((0, top, after.width, after.height))).convert("L")
    box = diff.point(lambda v: 255 if v > 16 else 0).getbbox()
    if not box:
        return None
    x0, y0, x1, y1 = box
    return (x0, y0 + top, x1 - x0, y1 - y0)


class WaylandTest:
    def __init__(self, weston, checks, shots):
        self.w = weston
        self.c = checks
        self.shots = shots

    def save(self, name, image):
        return h.save_screenshot(self.shots, name, image)

    def run(self, binary):
        w, c = self.w, self.c
        before = w.empty_output
        program = w.launch(binary)
        started = time.monotonic()

        def toplevel():
            if program.poll() is not None:
                return "exited"
            found = Toplevel(w.log(), h.NOTICE_TITLE)
            return found if found and found.shown else None

        found = h.poll(toplevel, h.EVENTUALLY, interval=0.2)
        if found == "exited" and any(m in w.program_output() for m in PLUGIN_MISSING):
            return "Qt's wayland plugin cannot be loaded: " + w.program_output().strip()
        c.check(found and found != "exited",
                f"the notice comes up as an xdg toplevel titled {h.NOTICE_TITLE!r}, configured "
                "and given a buffer",
                "the program exited" if found == "exited" else
                "no such toplevel in weston's protocol log")
        if found and found != "exited":
            c.equal(found.app_id, APP_ID, "the toplevel names the desktop entry as its app id")
            self.shown(before, found.size)

        left = ALIVE_FOR - (time.monotonic() - started)
        exited = h.poll(lambda: program.poll() is not None, max(left, 0.0))
        c.check(not exited, f"the program is still running {ALIVE_FOR:.0f} s after it started",
                f"it exited with {program.returncode}")
        self.no_trouble("while it runs")

        if not exited:
            os.kill(program.pid, signal.SIGTERM)
            try:
                code = program.wait(SIGTERM_TIMEOUT)
            except subprocess.TimeoutExpired:
                code = None
            if not c.check(code in (0, -signal.SIGTERM),
                           "SIGTERM ends the program cleanly (exit 0 or the signal itself)",
                           f"it did not end within {SIGTERM_TIMEOUT:.0f} s" if code is None
                           else f"it ended with {code}"):
                print("---- program output ----\n" + w.program_output())
            self.no_trouble("after SIGTERM")
        c.check(w.process.poll() is None, "weston is still running at the end")
        c.equal(w.x_connections(), 0, "the program never connects to the session's X display")
        return None

    def shown(self, before, size):
        """size: the window geometry the toplevel declared, decorations included."""
        w, c = self.w, self.c
        width, height = size or (1, 1)
        # The commit is in the log; the compositor shows it at its next repaint.
        last = [None]

        def visible():
            shot = w.screenshot()
            last[0] = shot
            box = changed_box(before, shot)
            if not box or box[2] < width or box[3] < height:
                return None
            region = shot.crop((box[0], box[1], box[0] + box[2], box[1] + box[3]))
            dark = sum(1 for p in region.convert("L").getdata() if p < 100)
            return (box, dark) if dark > 100 else None

        seen = h.poll(visible, h.EVENTUALLY, interval=0.3)
        self.save("notice.png", last[0])
        c.check(seen, f"weston's output shows the notice: a new area of at least the "
                f"{width}x{height} the toplevel declared, with its text",
                f"changed area {changed_box(before, last[0])}")
        if seen:
            print(f"     the notice covers {seen[0]} on the output")

    def no_trouble(self, when):
        output = self.w.program_output()
        found = [m for m in TROUBLE if m in output]
        self.c.check(not found, f"the program's output shows no failure {when}",
                     f"found {found} in:\n{output}")
        errors = [line for line in self.w.log().splitlines()
                  if "wl_display@1.error" in line or "protocol error" in line.lower()]
        self.c.check(not errors, f"weston reports no protocol error {when}", "\n".join(errors))


def main():
    binary, _source, _address = h.parse_arguments(sys.argv)
    missing = missing_parts()
    if missing:
        print("SKIP " + "; ".join(missing))
        return SKIPPED
    shots = os.path.join(os.getcwd(), "screenshots", "wayland")
    os.makedirs(shots, exist_ok=True)
    checks = h.Checks("test_wayland")
    skipped = None
    try:
        with Weston() as weston:
            test = WaylandTest(weston, checks, shots)
            try:
                skipped = test.run(binary)
            except Exception as error:
                checks.fatal("the wayland run stopped", f"{type(error).__name__}: {error}")
                if weston.program is not None:
                    print("---- program output ----\n" + weston.program_output())
    except Exception as error:
        checks.fatal("the compositor could not be set up", f"{type(error).__name__}: {error}")
    if skipped:
        print("SKIP " + skipped)
        return SKIPPED
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
