#!/usr/bin/python3
"""Runs the built program on a private X server, the way a person would.

A Desktop owns one Xvfb with openbox on it, a private home with its own XDG
folders, and a default web browser that only writes down the addresses it is
asked to open. Everything it starts is stopped again when it is left, also
after a failure, including what the program started on its own (xdg-open and
the browser), which is found through a marker in the environment.
"""

import ctypes
import ctypes.util
import os
import re
import secrets
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image, ImageChops, ImageStat

LAUNCHER_TITLE = "Lumaqi高效学习法 官方最新版3.9"
PREVIEW_TITLE = LAUNCHER_TITLE + " 预览窗口"
NOTICE_TITLE = "信息："
DEFAULT_PROMOTION_ADDRESS = "https://www.example.com/xuexi/?soft"

SCREEN_SIZE = (1280, 1024)

# The deadline for anything that must happen: far beyond what a machine busy
# with other work needs, and free when the condition comes true early. Failing
# on it means the thing did not happen, never that the machine was slow. A
# sanitized build runs several times slower; its tests set the slowdown.
SLOWDOWN = max(1.0, float(os.environ.get("LUMAQI_DESKTOP_SLOWDOWN") or 1))
EVENTUALLY = 60.0 * SLOWDOWN
MARKER_VARIABLE = "LUMAQI_DESKTOP_RUN"
# Qt's double-click interval on X11 when no desktop settings say otherwise
# (the program picks a left press up only once it has passed since its window
# came on screen, taking an earlier one for a double-click's second press).
DOUBLE_CLICK_INTERVAL = 0.4
# What a program may still do between answering a ping and handling the
# window's coming on screen (its expose is queued before the ping's answer).
AFTER_PONG = 0.2 * SLOWDOWN
RECORDER_DESKTOP_FILE = "lumaqi-recorder.desktop"

# Variables that would steer xdg-open away from its generic path, or let the
# child reach a session other than the one made here.
_FOREIGN_VARIABLES = (
    "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "DESKTOP",
    "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID",
    "LXQT_SESSION_CONFIG", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY",
    "XDG_SESSION_TYPE", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_STATE_HOME",
    "BROWSER", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR",
    "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_FONT_DPI",
    "SESSION_MANAGER", "XAUTHORITY", "DISPLAY", "AT_SPI_BUS_ADDRESS",
    "KDE_SESSION_VERSION", "KDE_SESSION_UID", "GDMSESSION", "XDG_MENU_PREFIX",
    "XDG_SESSION_PATH", "XDG_SEAT_PATH", "XDG_SESSION_ID", "XDG_SEAT", "XDG_VTNR",
    # Input methods: without them Qt takes its own compose input.
    "XMODIFIERS", "GTK_IM_MODULE", "CLUTTER_IM_MODULE", "SDL_IM_MODULE", "GLFW_IM_MODULE",
    "XCOMPOSEFILE", "XCOMPOSECACHE",
    # Accessibility switched on for every program, cursor themes.
    "NO_AT_BRIDGE", "ACCESSIBILITY_ENABLED", "GTK_MODULES", "GTK3_MODULES",
    "XCURSOR_THEME", "XCURSOR_SIZE", "XCURSOR_PATH",
)
# Every QT_ variable of the caller's session goes as well (input method,
# platform theme and style, plugin paths, scaling, accessibility always on):
# the ones a run needs are set again below.
_FOREIGN_PREFIXES = ("QT_", "QML_", "GTK_", "GDK_")


def caller_environment():
    """The test runner's environment without what belongs to its own desktop
    session: the base every program of a test starts from."""
    return {k: v for k, v in os.environ.items()
            if k not in _FOREIGN_VARIABLES and not k.startswith(_FOREIGN_PREFIXES)}


class HarnessError(AssertionError):
    """Something the desktop did not do in time, or did wrongly."""


class Missed(HarnessError):
    """Something that lasts only a while (the launcher's loading page) was
    over before the test could look at it: the machine was slow, not the
    program wrong. The test starts the program again."""


# How often a test starts again after a Missed before it gives up.
ATTEMPTS = 5


def poll(condition, timeout, interval=0.05):
    """Calls condition until it returns something true, and returns that; None on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def wait_until(condition, timeout, what, interval=0.05):
    """Like poll, but not seeing the condition in time is an error."""
    result = poll(condition, timeout, interval)
    if not result:
        raise HarnessError(f"timed out after {timeout:.1f} s waiting for {what}")
    return result


def mean_abs_error(a, b):
    """Mean absolute difference of two same-sized RGB images, over all channels."""
    return sum(ImageStat.Stat(ImageChops.difference(a, b)).mean) / 3.0


def tile_errors(actual, expected, tile=16):
    """Yields (x, y, error) for each tile of two same-sized RGB images: the
    mean absolute difference over the tile's pixels and channels."""
    if actual.size != expected.size:
        raise ValueError(f"sizes differ: {actual.size} and {expected.size}")
    # reduce() averages whole blocks exactly, and the ragged last ones over
    # the pixels they have.
    means = ImageChops.difference(actual, expected).reduce(tile)
    data = means.load()
    for ty in range(means.height):
        for tx in range(means.width):
            yield tx * tile, ty * tile, sum(data[tx, ty]) / 3.0


class Program:
    """One started process of the program."""

    def __init__(self, process, exec_time, log_path):
        self.process = process
        self.exec_time = exec_time
        self.log_path = log_path

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=EVENTUALLY):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"the program did not exit within {timeout:.1f} s") from None

    def vm_size(self):
        """The process's address space in bytes (VmSize), as the kernel counts
        it against an address-space limit."""
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmSize:"):
                    return int(line.split()[1]) * 1024
        raise HarnessError("no VmSize for the program")

    def limit_address_space(self, size):
        """Limits the running process's address space to size bytes ("unlimited": lifts it)."""
        # The soft limit only: the hard one stays, so the limit can be lifted again.
        _run(["prlimit", f"--pid={self.pid}", f"--as={size}:"])

    def log(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""


class Service:
    """Something a test starts and must stop again, also when the test fails
    or is killed by its runner: use it as a context manager."""

    def __enter__(self):
        # A test runner's timeout or ^C must still leave nothing behind.
        for signum in (signal.SIGTERM, signal.SIGHUP):
            if signal.getsignal(signum) in (signal.SIG_DFL, None):
                signal.signal(signum, _raise_exit)
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False


class Desktop(Service):
    """A private X session: use as a context manager."""

    def __init__(self, width=SCREEN_SIZE[0], height=SCREEN_SIZE[1], keep_files=False,
                 window_manager=True, browser_stays=False, session_bus=True):
        """window_manager=False leaves the X server bare; browser_stays=True makes
        the recording browser stay until it is ended (end_browsers), as a real one
        does while the person reads, so xdg-open waits on it. Like a real desktop,
        the session has a session bus of its own (session_bus) unless
        session_bus=False: then libdbus finds none and may start one itself."""
        self.size = (width, height)
        self.keep_files = keep_files
        self.window_manager = window_manager
        self.browser_stays = browser_stays
        self.wants_session_bus = session_bus
        self.session_bus = None
        # Where the pictures of a program that showed no window in time go.
        self.shots = os.path.join(os.getcwd(), "screenshots")
        self.folder = None
        self.display = None
        self.env = None
        self.marker = secrets.token_hex(12)
        self._xvfb = None
        self._wm = None
        self._programs = []
        self._watchers = []
        self._presses = None
        self._settings_told = False
        # What the program goes by: Qt's default, or longer when a settings
        # manager on the display says so (see _settle_settings).
        self.double_click_interval = DOUBLE_CLICK_INTERVAL

    # --- lifetime ---------------------------------------------------------


    def start(self):
        self.folder = tempfile.mkdtemp(prefix="lumaqi-desktop-")
        self._make_folders()
        self._start_xvfb()
        self._make_environment()
        if self.wants_session_bus:
            import session_bus
            self.session_bus = session_bus.SessionBus(os.path.join(self.folder, "session-bus"),
                                                      self.env)
            self.session_bus.start()
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self.session_bus.address
        if self.window_manager:
            self._start_window_manager()
        self._install_recorder()

    def stop(self):
        for watcher in self._watchers:
            watcher.stop()
        self._watchers.clear()
        if self._presses is not None:
            self._presses.close()
            self._presses = None
        for program in self._programs:
            _end_group(program.process)
        self._programs.clear()
        # Whatever the program started on its own (xdg-open, the recorder)
        # carries the marker; nothing else on the machine does.
        self._end_marked_processes(spare=self._session_pids())
        if self.session_bus is not None:
            self.session_bus.stop()
            self.session_bus = None
        for process in (self._wm, self._xvfb):
            if process is not None:
                _end_group(process)
        self._wm = self._xvfb = None
        self._end_marked_processes()
        if self.folder and not self.keep_files:
            shutil.rmtree(self.folder, ignore_errors=True)

    def _make_folders(self):
        f = self.folder
        self.home = os.path.join(f, "home")
        self.config_home = os.path.join(f, "config")
        self.data_home = os.path.join(f, "data")
        self.cache_home = os.path.join(f, "cache")
        self.state_home = os.path.join(f, "state")
        self.runtime_dir = os.path.join(f, "runtime")
        self.bin_dir = os.path.join(f, "bin")
        for path in (self.home, self.config_home, self.data_home, self.cache_home,
                     self.state_home, self.bin_dir):
            os.makedirs(path, exist_ok=True)
        os.makedirs(self.runtime_dir, mode=0o700)
        os.chmod(self.runtime_dir, 0o700)
        self.recorder_file = os.path.join(f, "opened-addresses.txt")
        self.browser_pids_file = os.path.join(f, "browser-pids.txt")
        self.fallback_file = os.path.join(f, "fallback-addresses.txt")
        for path in (self.recorder_file, self.fallback_file):
            open(path, "w").close()

    def _start_xvfb(self):
        cookie = secrets.token_hex(16)
        self.auth_file = os.path.join(self.folder, "Xauthority")
        # The server takes every cookie in its file whatever display it names;
        # the client entry for the real number is added once it is known.
        _run(["xauth", "-q", "-f", self.auth_file, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie])
        read_end, write_end = os.pipe()
        width, height = self.size
        try:
            with open(os.path.join(self.folder, "xvfb.log"), "w") as log:
                self._xvfb = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                     f"{width}x{height}x24", "-nolisten", "tcp", "-auth", self.auth_file,
                     "-noreset"],
                    pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=log, start_new_session=True, env=self._marked(dict(os.environ)))
        finally:
            os.close(write_end)
        number = b""
        deadline = time.monotonic() + EVENTUALLY
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or self._xvfb.poll() is not None:
                    raise HarnessError("Xvfb did not report its display number")
                ready, _, _ = select.select([read_end], [], [], left)
                if ready:
                    chunk = os.read(read_end, 16)
                    if not chunk:
                        raise HarnessError("Xvfb closed its display-number pipe")
                    number += chunk
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        _run(["xauth", "-q", "-f", self.auth_file, "add", self.display, "MIT-MAGIC-COOKIE-1",
              cookie])

    def _make_environment(self):
        env = caller_environment()
        env.update({
            "DISPLAY": self.display,
            "XAUTHORITY": self.auth_file,
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CACHE_HOME": self.cache_home,
            "XDG_STATE_HOME": self.state_home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            # A browser that is used only if the program bypasses the default
            # handler while one is set: it writes to a file of its own.
            "BROWSER": os.path.join(self.bin_dir, "fallback-browser"),
        })
        self.env = self._marked(env)

    def _marked(self, env):
        env[MARKER_VARIABLE] = self.marker
        return env

    def _start_window_manager(self):
        with open(os.path.join(self.folder, "openbox.log"), "w") as log:
            self._wm = subprocess.Popen(
                ["openbox", "--sm-disable"], env=self.env, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=log, start_new_session=True, cwd=self.home)

        def wm_ready():
            if self._wm.poll() is not None:
                raise HarnessError("openbox exited at start")
            check = self._window_property(None, "_NET_SUPPORTING_WM_CHECK")
            if not check:
                return False
            ids = _window_ids(check)
            # The check window names itself: the property on the root is not stale.
            if not ids or _window_ids(
                    self._window_property(ids[0], "_NET_SUPPORTING_WM_CHECK")) != ids:
                return False
            return "Openbox" in self._window_property(ids[0], "_NET_WM_NAME")

        wait_until(wm_ready, EVENTUALLY, "openbox to manage the screen")

    def _install_recorder(self):
        recorder = os.path.join(self.bin_dir, "recording-browser")
        fallback = os.path.join(self.bin_dir, "fallback-browser")
        for path, target in ((recorder, self.recorder_file), (fallback, self.fallback_file)):
            with open(path, "w") as f:
                f.write("#!/bin/sh\n"
                        "# One line per address; several arguments would be a fault.\n"
                        f"for a in \"$@\"; do printf '%s\\n' \"$a\" >> '{target}'; done\n"
                        f"[ $# -ne 0 ] || printf '%s\\n' '(no argument)' >> '{target}'\n")
                if self.browser_stays and target == self.recorder_file:
                    f.write(f"echo $$ >> '{self.browser_pids_file}'\nexec sleep infinity\n")
            os.chmod(path, 0o755)
        applications = os.path.join(self.data_home, "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, RECORDER_DESKTOP_FILE), "w") as f:
            f.write("[Desktop Entry]\n"
                    "Type=Application\n"
                    "Name=Recording browser\n"
                    f"Exec={recorder} %u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n"
                    "NoDisplay=true\n")
        with open(os.path.join(self.config_home, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n"
                    f"x-scheme-handler/http={RECORDER_DESKTOP_FILE}\n"
                    f"x-scheme-handler/https={RECORDER_DESKTOP_FILE}\n")
        for scheme in ("http", "https"):
            answer = self.tool(["xdg-mime", "query", "default", f"x-scheme-handler/{scheme}"])
            if answer.strip() != RECORDER_DESKTOP_FILE:
                raise HarnessError(f"xdg-mime names {answer.strip()!r} for {scheme}, "
                                   f"not {RECORDER_DESKTOP_FILE}")

    def _session_pids(self):
        """What makes the session itself, spared when a program's leftovers go."""
        pids = {p.pid for p in (self._wm, self._xvfb) if p}
        if self.session_bus is not None:
            pids |= self.session_bus.pids()
        return pids

    def _end_marked_processes(self, spare=()):
        needle = f"{MARKER_VARIABLE}={self.marker}".encode()
        me = os.getpid()
        for _ in range(3):
            found = []
            for entry in os.listdir("/proc"):
                if not entry.isdigit() or int(entry) == me or int(entry) in spare:
                    continue
                try:
                    with open(f"/proc/{entry}/environ", "rb") as f:
                        if needle in f.read().split(b"\0"):
                            found.append(int(entry))
                except OSError:
                    continue
            if not found:
                return
            for pid in found:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            time.sleep(0.05)

    # --- X queries --------------------------------------------------------

    def tool(self, argv, check=True, timeout=EVENTUALLY, raw=False):
        """Runs an X client tool on this display and returns its output
        (text, or bytes when raw)."""
        result = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise HarnessError(f"{' '.join(argv)} failed ({result.returncode}): "
                               f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout if raw else result.stdout.decode("utf-8", errors="replace")

    def _window_property(self, window, name):
        """The value part of xprop's line for one property; empty when it is not set."""
        argv = ["xprop", "-notype"] + (["-root"] if window is None else ["-id", str(window)])
        out = self.tool(argv + [name], check=False)
        match = re.match(r"\S+?(?::| =)\s*(.*)", out, re.S)
        if not match or match.group(1).startswith(("not found", "no such atom")):
            return ""
        return match.group(1).strip()

    def clients(self):
        """Managed top-level windows as (client id, pid, title), from _NET_CLIENT_LIST."""
        result = []
        for line in self.tool(["wmctrl", "-lp"], check=False).splitlines():
            parts = line.split(None, 4)
            if len(parts) < 4:
                continue
            title = parts[4] if len(parts) == 5 else ""
            result.append((int(parts[0], 16), int(parts[2]), title))
        return result

    def find_window(self, title, pid=None, viewable=True):
        for window, owner, name in self.clients():
            if name == title and (pid is None or owner == pid):
                if not viewable or self.is_viewable(window):
                    return window
        return None

    def wait_window(self, title, timeout=EVENTUALLY, pid=None):
        """Waits for a viewable managed window with exactly this title; returns its id.
        When none comes in time, shows where the program (pid, or every program
        started here) is: each thread's backtrace and a screenshot."""
        try:
            return wait_until(lambda: self.find_window(title, pid), timeout,
                              f"a window titled {title!r}")
        except HarnessError:
            self.show_stall(pid)
            raise

    def show_stall(self, pid=None):
        """Prints every thread's backtrace of the running program pid (or of
        every running program started here) and saves a screenshot."""
        pids = [pid] if pid is not None else [p.pid for p in self._programs if p.running()]
        for stalled in pids:
            if not os.path.exists(f"/proc/{stalled}"):
                print(f"---- program {stalled} is no longer running ----", flush=True)
                continue
            print(f"---- program {stalled}: every thread's backtrace ----", flush=True)
            print(backtraces(stalled), flush=True)
        try:
            os.makedirs(self.shots, exist_ok=True)
            save_screenshot(self.shots, f"stall-{'-'.join(map(str, pids)) or 'none'}.png",
                            self.screenshot())
        except Exception as error:  # the X server may be what is stuck
            print(f"     no screenshot: {error}", flush=True)

    def wait_window_gone(self, window, timeout=EVENTUALLY):
        wait_until(lambda: not self.is_viewable(window), timeout,
                   f"window 0x{window:x} to be unmapped")

    def window_info(self, window):
        """xwininfo's fields for one window, or None once it is gone."""
        out = self.tool(["xwininfo", "-id", str(window)], check=False)
        info = {}
        for line in out.splitlines():
            key, sep, value = line.strip().partition(":")
            if sep:
                info[key.strip()] = value.strip()
        return info or None

    def is_viewable(self, window):
        info = self.window_info(window)
        return bool(info) and info.get("Map State") == "IsViewable"

    def client_geometry(self, window):
        """(x, y, width, height) of the client area, in root coordinates."""
        info = self.window_info(window)
        if not info:
            raise HarnessError(f"window 0x{window:x} is gone")
        return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                int(info["Width"]), int(info["Height"]))

    def parent(self, window):
        out = self.tool(["xwininfo", "-tree", "-id", str(window)])
        root = re.search(r"Root window id: (0x[0-9a-f]+)", out)
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", out)
        return int(parent.group(1), 16), int(root.group(1), 16)

    def frame(self, window):
        """The window manager's frame: the client's ancestor just below the root."""
        current = window
        while True:
            parent, root = self.parent(current)
            if parent == root:
                return current
            current = parent

    def frame_geometry(self, window):
        """(x, y, width, height) of the outer frame, title bar and border included."""
        return self.client_geometry(self.frame(window))

    def frame_extents(self, window):
        """(left, right, top, bottom) from _NET_FRAME_EXTENTS, or None."""
        numbers = re.findall(r"\d+", self._window_property(window, "_NET_FRAME_EXTENTS"))
        return tuple(int(n) for n in numbers) if len(numbers) == 4 else None

    def window_icons(self, window):
        """The images of _NET_WM_ICON as RGBA PIL images, in the order given."""
        out = self.tool(["xprop", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c",
                         " = $0+", "_NET_WM_ICON"], check=False)
        numbers = [int(n) for n in re.findall(r"\d+", out.partition("=")[2])]
        images = []
        while len(numbers) >= 2:
            width, height = numbers[:2]
            pixels = numbers[2:2 + width * height]
            if width * height == 0 or len(pixels) < width * height:
                break
            image = Image.new("RGBA", (width, height))
            image.putdata([((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24) for p in pixels])
            images.append(image)
            numbers = numbers[2 + width * height:]
        return images

    def active_window(self):
        ids = _window_ids(self._window_property(None, "_NET_ACTIVE_WINDOW"))
        return ids[0] if ids else None

    def wait_active(self, window, timeout=EVENTUALLY):
        wait_until(lambda: self.active_window() == window, timeout,
                   f"window 0x{window:x} to become the active window")

    def window_state(self, window):
        return self._window_property(window, "_NET_WM_STATE")

    def motif_hints(self, window):
        """(flags, functions, decorations) the program asked for, or None."""
        value = self._window_property(window, "_MOTIF_WM_HINTS")
        numbers = re.findall(r"0x[0-9a-fA-F]+|\d+", value)
        return tuple(int(n, 0) for n in numbers[:3]) if len(numbers) >= 3 else None

    def allowed_actions(self, window):
        return set(re.findall(r"_NET_WM_ACTION_\w+",
                              self._window_property(window, "_NET_WM_ALLOWED_ACTIONS")))

    # --- seeing and doing -------------------------------------------------

    def screenshot(self, path=None, box=None):
        """The root window as an RGB PIL image (cropped to box=(x, y, w, h) if given)."""
        target = path or os.path.join(self.folder, f"shot-{secrets.token_hex(4)}.png")
        argv = ["import", "-window", "root"]
        if box:
            x, y, w, h = box
            argv += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        self.tool(argv + [target])
        with Image.open(target) as image:
            result = image.convert("RGB")
        if path is None:
            os.unlink(target)
        return result

    def pointer(self):
        out = self.tool(["xdotool", "getmouselocation", "--shell"])
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def move_pointer(self, x, y):
        # Not --sync: it waits for motion forever when the pointer is already there.
        self.tool(["xdotool", "mousemove", str(x), str(y)])
        wait_until(lambda: self.pointer() == (x, y), EVENTUALLY, f"the pointer to reach ({x}, {y})")

    def click(self, window, x, y, button=1):
        """Clicks at a point given relative to the window's client area, as a
        person does: not before the window has been on screen for a
        double-click interval (press_now for a test of that guard)."""
        ox, oy, _, _ = self.client_geometry(window)
        self.move_pointer(ox + x, oy + y)
        self.click_here(window, button)

    def click_here(self, window, button=1, repeat=1, delay_ms=None):
        """Clicks where the pointer is, over window, once the window has been
        on screen for a double-click interval; repeat clicks in a row, delay_ms
        apart, make a burst or a double-click."""
        self.wait_pressable(window)
        self.press_now(button, repeat, delay_ms)

    def press_now(self, button=1, repeat=1, delay_ms=None):
        """Clicks where the pointer is at once, whatever is under it."""
        argv = ["xdotool", "click"]
        if repeat > 1:
            argv += ["--repeat", str(repeat), "--delay", str(delay_ms or 0)]
        self.tool(argv + [str(button)])

    def _guard(self):
        if self._presses is None:
            self._presses = _PressGuard(self.display, self.auth_file)
        return self._presses

    def desktop_settings(self):
        """What of a desktop's own settings reaches programs on this display,
        {what: value}: an XSETTINGS manager's settings, X resources, an
        accessibility bus named on the root window. A Desktop starts none of
        them; a window manager or compositor may."""
        found = {}
        owner = self._guard().owner("_XSETTINGS_S0")
        if owner:
            out = self.tool(["xprop", "-id", str(owner), "-notype", "-f", "_XSETTINGS_SETTINGS",
                             "8x", " = $0+", "_XSETTINGS_SETTINGS"], check=False)
            data = bytes(int(b, 16) for b in re.findall(r"0x[0-9a-fA-F]+", out.partition("=")[2]))
            found.update({f"XSETTINGS {k}": v for k, v in _xsettings(data).items()})
            found.setdefault("XSETTINGS manager", f"0x{owner:x}")
        for name in ("RESOURCE_MANAGER", "AT_SPI_BUS"):
            value = self._window_property(None, name)
            # A bus the test started itself lives in this desktop's folder.
            if value and self.folder not in value:
                found[name] = value
        return found

    def _settle_settings(self):
        """Says what of a desktop's settings the program will meet, once per
        desktop, and takes the double-click interval from them."""
        if self._settings_told:
            return
        self._settings_told = True
        found = self.desktop_settings()
        for what, value in found.items():
            print(f"NOTE the display carries {what}: {value}", flush=True)
        # Qt 6.4 on X11 keeps its own 400 ms; later ones read this setting.
        # Waiting for the longer of the two is right either way.
        interval = found.get("XSETTINGS Net/DoubleClickTime")
        if isinstance(interval, int) and interval > 0:
            self.double_click_interval = max(self.double_click_interval, interval / 1000.0)

    def wait_pressable(self, window):
        """Returns once a press on window can no longer be taken for the
        second press of a double-click that opened it: a double-click
        interval after the program had taken the window's coming on screen,
        which its answer to a ping bounds. A window that left the screen in
        between is asked again."""
        by = self._guard().on_screen_by(window, EVENTUALLY)
        if by is None:
            print(f"NOTE window 0x{window:x} does not answer pings; pressing a double-click "
                  "interval from now", flush=True)
            by = time.monotonic()
            self._presses.assume(window, by)
        left = by + self.double_click_interval + AFTER_PONG - time.monotonic()
        if left > 0:
            time.sleep(left)

    def drag(self, start, end, steps=10):
        """Presses the left button at start, moves in steps to end, releases."""
        (x0, y0), (x1, y1) = start, end
        self.move_pointer(x0, y0)
        self.tool(["xdotool", "mousedown", "1"])
        try:
            for i in range(1, steps + 1):
                self.move_pointer(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        finally:
            self.tool(["xdotool", "mouseup", "1"])

    def key(self, name, window=None):
        """Presses a key: to whatever has the focus, or sent to one window."""
        argv = ["xdotool", "key"]
        if window is not None:
            argv += ["--window", str(window)]
        # Right after a window maps openbox may not have focused anything
        # yet; xdotool then fails on the "PointerRoot" focus instead of
        # sending. A window that the press itself closed makes the release
        # fail with BadWindow: the key did arrive.
        deadline = time.monotonic() + EVENTUALLY
        poll(lambda: self.active_window() is not None, EVENTUALLY)
        while True:
            try:
                self.tool(argv + [name])
                return
            except HarnessError as error:
                if window is not None and "BadWindow" in str(error) and \
                        not self.is_viewable(window):
                    return
                transient = "XGetInputFocus" in str(error) or "BadWindow" in str(error)
                if not transient or time.monotonic() > deadline:
                    raise
            time.sleep(0.05)

    def watch_startup_messages(self):
        """Starts collecting the startup-notification messages sent on this
        display (a launcher's "new:", a program's "remove:"); see
        StartupMessages."""
        watcher = StartupMessages(self.display, self.auth_file)
        self._watchers.append(watcher)
        return watcher

    # --- the program ------------------------------------------------------

    def launch(self, binary, log_name="program.log", extra_env=None):
        """Starts the program; extra_env adds variables for this start only."""
        self._settle_settings()
        log_path = os.path.join(self.folder, log_name)
        env = dict(self.env, **(extra_env or {}))
        log = open(log_path, "w")
        try:
            process = subprocess.Popen([binary], env=env, cwd=self.home,
                                       stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        finally:
            log.close()
        exec_time = time.monotonic()
        program = Program(process, exec_time, log_path)
        self._programs.append(program)
        return program

    def end_program(self, program):
        """Ends a started program and whatever it started, and forgets the
        addresses recorded so far: the next start begins afresh."""
        _end_group(program.process)
        self._end_marked_processes(spare=self._session_pids())
        for path in (self.recorder_file, self.fallback_file):
            open(path, "w").close()

    def recorded(self):
        """Addresses the default browser was asked to open, in order."""
        with open(self.recorder_file, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def fallback_recorded(self):
        with open(self.fallback_file, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def end_browsers(self):
        """Ends the recording browsers that stay (browser_stays=True)."""
        try:
            with open(self.browser_pids_file) as f:
                pids = [int(line) for line in f if line.strip()]
        except FileNotFoundError:
            return
        for pid in pids:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    def wait_recorded(self, count, timeout=EVENTUALLY):
        """Waits until at least count addresses have been recorded; returns them all."""
        return wait_until(lambda: len(self.recorded()) >= count and self.recorded(), timeout,
                          f"{count} recorded address(es)")


class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                # A union of char[20], short[10] and long[5]: long-aligned.
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _XClientMessage), ("pad", ctypes.c_long * 24)]


class StartupMessages:
    """The freedesktop.org startup-notification messages sent to the root
    window of a display, as the desktop's busy-cursor keeper reads them: text
    split into 20-byte client messages (_NET_STARTUP_INFO_BEGIN, then
    _NET_STARTUP_INFO), one message per sending window, ending in a NUL.
    No command-line X tool shows their text, so this reads them through
    libX11 itself."""

    _CLIENT_MESSAGE = 33
    _PROPERTY_CHANGE_MASK = 1 << 22

    def __init__(self, display, auth_file):
        self._x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self._x.XOpenDisplay.restype = ctypes.c_void_p
        self._x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x.XDefaultRootWindow.restype = ctypes.c_ulong
        self._x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x.XInternAtom.restype = ctypes.c_ulong
        self._x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self._x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self._x.XPending.argtypes = [ctypes.c_void_p]
        self._x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        self._x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self._x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        os.environ["XAUTHORITY"] = auth_file
        self._display = self._x.XOpenDisplay(display.encode())
        if not self._display:
            raise HarnessError(f"cannot open display {display} to watch startup messages")
        self._begin = self._x.XInternAtom(self._display, b"_NET_STARTUP_INFO_BEGIN", 0)
        self._more = self._x.XInternAtom(self._display, b"_NET_STARTUP_INFO", 0)
        self._x.XSelectInput(self._display, self._x.XDefaultRootWindow(self._display),
                             self._PROPERTY_CHANGE_MASK)
        self._x.XSync(self._display, 0)
        self._lock = threading.Lock()
        self._partial = {}
        self._messages = []
        self._running = True
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        event = _XEvent()
        while self._running:
            if not self._x.XPending(self._display):
                time.sleep(0.01)
                continue
            self._x.XNextEvent(self._display, ctypes.byref(event))
            if event.type != self._CLIENT_MESSAGE:
                continue
            message = event.client
            if message.message_type not in (self._begin, self._more) or message.format != 8:
                continue
            chunk = ctypes.string_at(ctypes.addressof(message.data), 20)
            with self._lock:
                if message.message_type == self._begin:
                    self._partial[message.window] = b""
                elif message.window not in self._partial:
                    continue
                text = self._partial[message.window] + chunk
                end = text.find(b"\0")
                if end < 0:
                    self._partial[message.window] = text
                else:
                    del self._partial[message.window]
                    self._messages.append(text[:end].decode("utf-8", errors="replace"))

    def messages(self):
        """The whole messages received so far, in order."""
        with self._lock:
            return list(self._messages)

    def wait(self, prefix, timeout=EVENTUALLY):
        """Waits for a message that starts with prefix; returns it."""
        def found():
            return next((m for m in self.messages() if m.startswith(prefix)), None)
        return wait_until(found, timeout, f"a startup message starting {prefix!r}")

    def stop(self):
        if self._running:
            self._running = False
            self._thread.join(5)
            self._x.XCloseDisplay(self._display)


class _XWindowEvent(ctypes.Structure):
    # The head that MapNotify and UnmapNotify share: the event's window, then
    # the window that was mapped or unmapped.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong)]


class _XAnyEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _XClientMessage),
                ("map", _XWindowEvent), ("pad", ctypes.c_long * 24)]


class _PressGuard:
    """When the program had taken each window's coming on screen, as far as
    the harness can know it: the window manager maps the window, which queues
    its expose for the program, and only then the harness sends the window a
    _NET_WM_PING (Qt and Wine both answer it from the thread that owns the
    window); the answer comes once the program has read the events queued
    before it. The window's unmaps are watched, so that a window that left
    the screen is asked again when it is back."""

    _UNMAP_NOTIFY = 18
    _CLIENT_MESSAGE = 33
    _STRUCTURE_NOTIFY_MASK = 1 << 17
    _SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

    def __init__(self, display, auth_file):
        x = self._x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(_XAnyEvent)]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XAnyEvent)]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        # A window that went away between two calls is no error of the test.
        self._on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
            lambda _display, _error: 0)
        x.XSetErrorHandler(self._on_error)
        os.environ["XAUTHORITY"] = auth_file
        self._display = x.XOpenDisplay(display.encode())
        if not self._display:
            raise HarnessError(f"cannot open display {display} to ping windows")
        self._root = x.XDefaultRootWindow(self._display)
        self._protocols = x.XInternAtom(self._display, b"WM_PROTOCOLS", 0)
        self._ping = x.XInternAtom(self._display, b"_NET_WM_PING", 0)
        # Qt answers to the root with StructureNotify, Wine with SubstructureNotify.
        x.XSelectInput(self._display, self._root,
                       self._STRUCTURE_NOTIFY_MASK | self._SUBSTRUCTURE_NOTIFY_MASK)
        x.XSync(self._display, 0)
        self._serial = 0
        self._answers = {}
        self._known = {}

    def _read(self):
        event = _XAnyEvent()
        while self._x.XPending(self._display):
            self._x.XNextEvent(self._display, ctypes.byref(event))
            if event.type == self._UNMAP_NOTIFY:
                self._known.pop(event.map.window, None)
            elif event.type == self._CLIENT_MESSAGE and \
                    event.client.window == self._root and event.client.data[0] == self._ping:
                self._answers[event.client.data[1]] = time.monotonic()

    def on_screen_by(self, window, timeout):
        """The monotonic time by which the program had taken window's coming
        on screen; None when it does not answer within timeout."""
        self._read()
        if window in self._known:
            return self._known[window]
        # Unmaps from here on make the answer stale.
        self._x.XSelectInput(self._display, window, self._STRUCTURE_NOTIFY_MASK)
        self._serial += 1
        token = self._serial
        event = _XAnyEvent()
        event.client.type = self._CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = self._protocols
        event.client.format = 32
        event.client.data[0] = self._ping
        event.client.data[1] = token
        event.client.data[2] = window
        self._x.XSendEvent(self._display, window, 0, 0, ctypes.byref(event))
        self._x.XSync(self._display, 0)

        def answered():
            self._read()
            return self._answers.pop(token, None)

        by = poll(answered, timeout, interval=0.01)
        if by is not None:
            self._known[window] = by
        return by

    def assume(self, window, by):
        self._known[window] = by

    def owner(self, selection):
        """The window that owns a selection (a settings manager's), or 0."""
        self._x.XGetSelectionOwner.restype = ctypes.c_ulong
        self._x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        return self._x.XGetSelectionOwner(
            self._display, self._x.XInternAtom(self._display, selection.encode(), 0))

    def close(self):
        self._x.XCloseDisplay(self._display)


def _xsettings(data):
    """{name: value} of an _XSETTINGS_SETTINGS property's bytes: integers,
    strings and colours (as a tuple)."""
    if len(data) < 12:
        return {}
    order = "big" if data[0] else "little"

    def number(at, size):
        return int.from_bytes(data[at:at + size], order, signed=size == 4)

    settings, at = {}, 12
    for _ in range(number(8, 4)):
        if at + 4 > len(data):
            break
        kind, length = data[at], number(at + 2, 2)
        name = data[at + 4:at + 4 + length].decode(errors="replace")
        at += 4 + (length + 3) // 4 * 4 + 4
        if kind == 0:
            settings[name], at = number(at, 4), at + 4
        elif kind == 1:
            size = number(at, 4)
            settings[name] = data[at + 4:at + 4 + size].decode(errors="replace")
            at += 4 + (size + 3) // 4 * 4
        else:
            settings[name], at = tuple(number(at + 2 * i, 2) for i in range(4)), at + 8
    return settings


def _raise_exit(signum, _frame):
    raise SystemExit(128 + signum)


def _window_ids(xprop_output):
    return [int(h, 16) for h in re.findall(r"0x[0-9a-fA-F]+", xprop_output) if int(h, 16) != 0]


def _run(argv):
    subprocess.run(argv, check=True, stdin=subprocess.DEVNULL, capture_output=True)


def backtraces(pid):
    """Every thread's backtrace of a running process, as gdb prints it."""
    try:
        result = subprocess.run(["gdb", "-batch", "-nx", "-p", str(pid), "-ex",
                                 "thread apply all bt"], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, errors="replace",
                                timeout=EVENTUALLY)
    except FileNotFoundError:
        return "(no gdb to show it)"
    except subprocess.TimeoutExpired:
        return "(gdb did not finish)"
    lines = [line for line in result.stdout.splitlines()
             if line.strip() and not line.startswith("[New LWP")]
    return "\n".join(lines) or result.stderr.strip()


def children(pid):
    """(pid, state letter) of every process, zombies included, whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # pid (name) state ppid ...: the name may hold spaces and brackets.
        rest = stat[stat.rindex(b")") + 2:].split()
        if len(rest) > 1 and int(rest[1]) == pid:
            found.append((int(entry), rest[0].decode()))
    return found


def _live_children(pid):
    """Processes whose parent is pid and that are not zombies."""
    return [child for child, state in children(pid) if state != "Z"]


def _signal(pid, signum, group=False):
    try:
        (os.killpg if group else os.kill)(pid, signum)
        return True
    except ProcessLookupError:
        return False


def _end_group(process, leader_first=False):
    """Ends a process started in a session of its own, with its group; what a
    test stopped is continued, so that it can end. Its children go first, so
    that it reaps them and none is left to init; with leader_first the leader
    is asked alone first instead, for one that ends and reaps its own children
    (a compositor), which a signal to the whole group would race. Whatever is
    left of the group is killed after it."""
    if process.poll() is not None:
        return
    if leader_first:
        _signal(process.pid, signal.SIGTERM)
        _signal(process.pid, signal.SIGCONT)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            pass
    else:
        for child in _live_children(process.pid):
            if _signal(child, signal.SIGTERM):
                _signal(child, signal.SIGCONT)
                poll(lambda: child not in _live_children(process.pid), 3)
    if process.poll() is None:
        _signal(process.pid, signal.SIGTERM, group=True)
        _signal(process.pid, signal.SIGCONT, group=True)
        try:
            process.wait(3)
        except subprocess.TimeoutExpired:
            pass
    _signal(process.pid, signal.SIGKILL, group=True)
    try:
        process.wait(3)
    except subprocess.TimeoutExpired:
        raise HarnessError(f"{process.args[0]} ({process.pid}) did not end") from None


class Checks:
    """Collects named checks and prints PASS/FAIL lines, so one run shows every
    fault; STEP lines tell how far a run got."""

    def __init__(self, name):
        self.name = name
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
            print(f"PASS {what}", flush=True)
        else:
            self.failed += 1
            print(f"FAIL {what}" + (f": {detail}" if detail else ""), flush=True)
        return ok

    def step(self, what):
        """Records a step the run has got past: the wait before it looked, and
        raises when the step does not come. It is not a check and is not counted."""
        print(f"STEP {what}", flush=True)

    def equal(self, actual, expected, what):
        return self.check(actual == expected, what, f"got {actual!r}, expected {expected!r}")

    def mark(self):
        return self.passed, self.failed

    def rewind(self, mark, why):
        """Takes back every check since mark: that attempt is void."""
        self.passed, self.failed = mark
        print(f"RETRY {why}; the checks since the last start do not count", flush=True)

    def fatal(self, what, error):
        self.failed += 1
        print(f"FAIL {what}: {error}", flush=True)

    def finish(self):
        print(f"{self.name}: {self.passed} passed, {self.failed} failed", flush=True)
        return 1 if self.failed else 0


def save_screenshot(folder, name, image):
    """Saves a screenshot in the test's folder and says where it went."""
    path = os.path.join(folder, name)
    image.save(path)
    print(f"     screenshot: {path}", flush=True)
    return path


def attempts(checks, start, end):
    """Runs start() until it gets past what it may miss on a slow machine:
    after a Missed, end() stops what that start began and the checks made
    since it are taken back. Returns start()'s result."""
    for attempt in range(1, ATTEMPTS + 1):
        mark = checks.mark()
        try:
            return start()
        except Missed as missed:
            if attempt == ATTEMPTS:
                raise HarnessError(f"{missed} ({ATTEMPTS} starts)") from None
            end()
            checks.rewind(mark, f"start {attempt}: {missed}")


def report_stop(checks, run, error, desktop, test, shots=None, shot="at-failure.png"):
    """Counts a run that stopped as a failed check, with a screenshot of the
    whole screen (when shots names a folder) and the program's output."""
    checks.fatal(f"{run} stopped", f"{type(error).__name__}: {error}")
    if shots:
        try:
            save_screenshot(shots, shot, desktop.screenshot())
        except Exception:
            pass
    if getattr(test, "program", None):
        print("---- program output ----\n" + test.program.log())


def run_desktop_test(name, what, make_test, binary, screen=None, options=None, kind=None):
    """Runs make_test(desktop, checks, shots).run(binary) on a desktop of its own
    (a Desktop, or the subclass kind, made with options, its keyword
    arguments) and returns the exit code.
    A run that stops counts as a failed check, with a screenshot of the whole
    screen and the program's output."""
    shots = os.path.join(os.getcwd(), "screenshots", what)
    os.makedirs(shots, exist_ok=True)
    checks = Checks(name)
    try:
        with (kind or Desktop)(*(screen or ()), **(options or {})) as desktop:
            desktop.shots = shots
            test = make_test(desktop, checks, shots)
            try:
                test.run(binary)
            except Exception as error:
                report_stop(checks, f"the {what} run", error, desktop, test, shots)
    except Exception as error:
        checks.fatal("the desktop could not be set up", f"{type(error).__name__}: {error}")
    return checks.finish()


def parse_arguments(argv):
    """binary [source dir] [promotion address]"""
    if len(argv) < 2:
        sys.exit(f"usage: {argv[0]} PROGRAM [SOURCE_DIR] [PROMOTION_ADDRESS]")
    binary = os.path.abspath(argv[1])
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.path.abspath(argv[2]) if len(argv) > 2 else os.path.dirname(os.path.dirname(here))
    address = argv[3] if len(argv) > 3 else DEFAULT_PROMOTION_ADDRESS
    return binary, source, address
