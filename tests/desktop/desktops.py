#!/usr/bin/python3
"""The desktops people run the program on, each as a harness Desktop: an X11
window manager on the test's Xvfb, or a Wayland compositor nested in it with
Xwayland, and the session variables a real session of that desktop sets.

A compositor row keeps two displays apart: input and screenshots go to the
outer Xvfb, whose window the compositor draws into and reads its input from,
as a person's would; what X11 tells about the program's windows (their
frames, titles, states) is asked of the compositor's Xwayland.

sway runs as an unprivileged user when the test is root. It draws its title
bar and borders outside what Xwayland knows, declaring no frame extents: the
outer size the walk measures there is the client's. A click on the blocked
launcher activates it; the program asks for the preview, which sway by
default (focus_on_window_activation urgent) only marks as wanting attention,
and a click on the preview brings it back: the walk judges that.

weston's window manager keeps no client list, so the walk finds the windows in
Xwayland's tree. weston places windows where it likes (no centring judged;
drags turn back from the screen's edges, and a click on a title bar goes to
its part no other window covers), declares no frame extents, draws a 6 px border and a 27 px
title bar inside a frame window with a 32 px shadow around it (the walk judges
the frame within the shadow; the program, seeing a frame window with an alpha
channel, keeps its client areas at their layouts' sizes), replaces the
client's _NET_WM_STATE with its own states (the modal state is judged by what
the launcher does), and acts on no activation request of a client (a click on
the preview brings it back).
"""

import os
import pwd
import re
import shutil
import subprocess

import harness as h


class CannotStart(Exception):
    """The desktop's compositor or window manager cannot run on this machine."""


class WindowManagerDesktop(h.Desktop):
    """An X11 window manager on the test's Xvfb."""

    def __init__(self, row, **options):
        super().__init__(**options)
        self.row = row

    def _make_environment(self):
        super()._make_environment()
        self.env["XDG_SESSION_TYPE"] = "x11"
        if self.row.current_desktop:
            self.env["XDG_CURRENT_DESKTOP"] = self.row.current_desktop
        self.env.update(self.row.session)
        # The launcher follows the session: no platform chosen for it.
        del self.env["QT_QPA_PLATFORM"]

    def _start_window_manager(self):
        argv = self.row.argv
        if not shutil.which(argv[0]):
            raise CannotStart(f"{argv[0]} is not installed")
        with open(os.path.join(self.folder, f"{self.row.name}.log"), "w") as log:
            self._wm = subprocess.Popen(
                argv, env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                start_new_session=True, cwd=self.home)

        def managed():
            if self._wm.poll() is not None:
                raise CannotStart(f"{argv[0]} exited at start ({self._wm.returncode})")
            return managing_window_manager(self) is not None

        h.wait_until(managed, h.EVENTUALLY, f"{argv[0]} to manage the screen")


# What goes to the outer Xvfb, where the compositor reads the person's input
# and shows what it draws: pointer and key input (not aimed at one window, whose
# id only Xwayland knows) and screenshots.
_OUTER_XDOTOOL = {"getmouselocation", "mousemove", "click", "mousedown", "mouseup"}


class CompositorDesktop(h.Desktop):
    """A Wayland compositor nested in the test's Xvfb, its Xwayland beside it."""

    # The Xvfb is larger than the compositor's output at its top-left corner:
    # the pointer starts outside and enters it, as a compositor nested in X
    # needs to see before it takes presses.
    MARGIN = 64

    def __init__(self, row, **options):
        width, height = h.SCREEN_SIZE
        super().__init__(width + self.MARGIN, height + self.MARGIN, **options)
        self.row = row
        self.outer_env = None

    def _make_environment(self):
        super()._make_environment()
        self.outer_env = dict(self.env)
        self.socket = f"lumaqi-{self.marker[:8]}"
        self.env.update({"XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": self.socket,
                         "XDG_CURRENT_DESKTOP": self.row.current_desktop})
        self.env.update(self.row.session)
        del self.env["QT_QPA_PLATFORM"]

    def tool(self, argv, check=True, timeout=h.EVENTUALLY, raw=False, outer=False):
        outer = outer or argv[0] == "import" or (
            argv[0] == "xdotool" and (argv[1] in _OUTER_XDOTOOL or
                                      (argv[1] == "key" and "--window" not in argv)))
        if not outer:
            return super().tool(argv, check, timeout, raw)
        saved = self.env
        self.env = self.outer_env
        try:
            return super().tool(argv, check, timeout, raw)
        finally:
            self.env = saved

    def _start_window_manager(self):
        argv, extra = self.row.argv(self)
        if not shutil.which(argv[0]):
            raise CannotStart(f"{argv[0]} is not installed")
        env = dict(self.outer_env, **extra)
        self.compositor_log = os.path.join(self.folder, f"{self.row.name}.log")
        with open(self.compositor_log, "w") as log:
            self._wm = subprocess.Popen(
                argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                start_new_session=True, cwd=self.home)

        def xwayland():
            if self._wm.poll() is not None:
                with open(self.compositor_log, errors="replace") as f:
                    last = f.read().strip().splitlines()[-3:]
                raise CannotStart(f"{argv[0]} exited at start ({self._wm.returncode}): "
                                  + " / ".join(last))
            return self.row.xwayland(self)

        display, auth = h.wait_until(xwayland, h.EVENTUALLY, f"{argv[0]}'s Xwayland")
        self.env["DISPLAY"] = display
        if auth:
            self.env["XAUTHORITY"] = auth
        else:
            self.env.pop("XAUTHORITY", None)
        h.wait_until(lambda: managing_window_manager(self) is not None, h.EVENTUALLY,
                     f"{argv[0]} to manage its Xwayland")
        # Keys go to the compositor's window wherever the pointer is.
        output = h.wait_until(self._output_window, h.EVENTUALLY, f"{argv[0]}'s output window")
        self.tool(["xdotool", "windowfocus", str(output)], outer=True)
        width, height = h.SCREEN_SIZE
        self.tool(["xdotool", "mousemove", str(width + self.MARGIN // 2),
                   str(height + self.MARGIN // 2)])

    def clients(self):
        if self.row.client_list:
            return super().clients()
        # No client list: the windows of Xwayland's tree that carry the
        # program's pid and a title.
        result = []
        tree = self.tool(["xwininfo", "-root", "-tree"], check=False)
        for window in re.findall(r"^\s+(0x[0-9a-f]+) \"", tree, re.M):
            pid = re.findall(r"\d+", self._window_property(int(window, 16), "_NET_WM_PID"))
            title = re.findall(r'= "(.*)"$', self.tool(
                ["xprop", "-id", window, "-notype", "_NET_WM_NAME"], check=False))
            if pid and title:
                result.append((int(window, 16), int(pid[0]), title[0]))
        return result

    def _output_window(self):
        """The compositor's window on the outer Xvfb, as big as its output."""
        out = self.tool(["xwininfo", "-root", "-children"], outer=True)
        width, height = h.SCREEN_SIZE
        for window, w, h_ in re.findall(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+0\+0", out, re.M):
            if (int(w), int(h_)) == (width, height):
                return int(window, 16)
        return None


def _from_log(desktop, pattern):
    with open(desktop.compositor_log, errors="replace") as f:
        found = re.search(pattern, f.read())
    return found and found.group(1)


def _mutter(desktop):
    return (["mutter", "--nested", "--wayland", f"--wayland-display={desktop.socket}"],
            {"MUTTER_DEBUG_DUMMY_MODE_SPECS": f"{h.SCREEN_SIZE[0]}x{h.SCREEN_SIZE[1]}",
             "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME"})


def _mutter_xwayland(desktop):
    display = _from_log(desktop, r"Using public X11 display (:\d+)")
    auth = [name for name in os.listdir(desktop.runtime_dir)
            if name.startswith(".mutter-Xwaylandauth.")]
    if not display or not auth:
        return None
    return display, os.path.join(desktop.runtime_dir, auth[0])


def _weston(desktop):
    return (["weston", "--backend=x11-backend.so", "--xwayland", f"--socket={desktop.socket}",
             f"--width={h.SCREEN_SIZE[0]}", f"--height={h.SCREEN_SIZE[1]}", "--no-config"],
            {"XDG_SESSION_TYPE": "wayland"})


def _weston_xwayland(desktop):
    display = _from_log(desktop, r"xserver listening on display (:\d+)")
    return (display, None) if display else None


# sway refuses to run as root: as root, the test runs it as this user, whom
# every Debian system has.
SWAY_USER = "nobody"


def _sway(desktop):
    """sway on the x11 backend, as an unprivileged user when the test is root,
    with its files in a folder of that user's own."""
    if not shutil.which("sway"):
        raise CannotStart("sway is not installed")
    prefix = []
    if os.geteuid() == 0:
        try:
            user = pwd.getpwnam(SWAY_USER)
        except KeyError:
            raise CannotStart(f"sway refuses root, and there is no user {SWAY_USER} to run it as")
        prefix = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}",
                  "--clear-groups", "--"]
    own = os.path.join(desktop.folder, "sway")
    runtime = os.path.join(own, "runtime")
    os.makedirs(runtime, mode=0o700)
    os.chmod(runtime, 0o700)
    auth = os.path.join(own, "Xauthority")
    shutil.copyfile(desktop.outer_env["XAUTHORITY"], auth)
    config = os.path.join(own, "config")
    width, height = h.SCREEN_SIZE
    with open(config, "w") as f:
        # Xwayland from the start, not once the first X client knocks: the
        # walk finds the program's windows on it.
        f.write(f"xwayland force\noutput * mode {width}x{height} position 0 0\n")
    if prefix:
        # The desktop's folder is the test's own; the sway user may pass
        # through it to its folder and nothing else.
        os.chmod(desktop.folder, 0o711)
        for root, dirs, files in os.walk(own):
            for name in [root] + [os.path.join(root, n) for n in files]:
                os.chown(name, user.pw_uid, user.pw_gid)
    desktop.sway_runtime = runtime
    desktop.sway_prefix = prefix
    return (prefix + ["sway", "--debug", "--config", config],
            {"HOME": own, "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": own,
             "XDG_DATA_HOME": own, "XDG_CACHE_HOME": own, "XDG_STATE_HOME": own,
             "XAUTHORITY": auth, "WLR_BACKENDS": "x11", "WLR_RENDERER": "pixman",
             "WLR_LIBINPUT_NO_DEVICES": "1", "DBUS_SESSION_BUS_ADDRESS": "disabled:",
             "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "sway"})


def _sway_xwayland(desktop):
    display = _from_log(desktop, r"Starting Xwayland on (:\d+)")
    socket = _from_log(desktop, r"Running compositor on wayland display '([^']+)'")
    if not display or not socket or "Xserver is ready" not in open(
            desktop.compositor_log, errors="replace").read():
        return None
    # The program's Wayland display is sway's socket, in sway's runtime folder.
    desktop.env["WAYLAND_DISPLAY"] = os.path.join(desktop.sway_runtime, socket)
    # sway's Xwayland lets in only its own user, as a session's does; that user
    # lets the test's in, as a person would with xhost.
    if desktop.sway_prefix:
        grant = subprocess.run(
            desktop.sway_prefix + ["xhost", "+si:localuser:" + pwd.getpwuid(os.geteuid())[0]],
            env={"PATH": os.environ["PATH"], "DISPLAY": display},
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=h.EVENTUALLY)
        if grant.returncode != 0:
            return None
    return display, None


# What a Plasma 5 session sets beside XDG_CURRENT_DESKTOP, and xdg-open goes by.
KDE_SESSION = {"KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5"}


def _kwin(desktop):
    """kwin_wayland in a window on the test's Xvfb, started from a copy: the
    installed binary carries a file capability that a container's bounding
    set can make exec refuse."""
    installed = shutil.which("kwin_wayland")
    if not installed:
        raise CannotStart("kwin_wayland is not installed")
    copy = os.path.join(desktop.bin_dir, "kwin_wayland")
    shutil.copyfile(installed, copy)
    os.chmod(copy, 0o755)
    width, height = h.SCREEN_SIZE
    return ([copy, "--x11-display", desktop.outer_env["DISPLAY"], "--xwayland",
             "--socket", desktop.socket, "--width", str(width), "--height", str(height)],
            dict(KDE_SESSION, XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="KDE"))


def _kwin_xwayland(desktop):
    """The display kwin gave its Xwayland, read from the Xwayland it started."""
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            if parent != desktop._wm.pid:
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = f.read().decode(errors="replace").split("\0")
        except (OSError, ValueError, IndexError):
            continue
        if os.path.basename(argv[0]) == "Xwayland":
            display = next((a for a in argv[1:] if re.fullmatch(r":\d+", a)), None)
            if display:
                return display, None
    return None


def managing_window_manager(desktop):
    """The name of the window manager that manages the display, or None."""
    check = h._window_ids(desktop._window_property(None, "_NET_SUPPORTING_WM_CHECK"))
    if not check or h._window_ids(
            desktop._window_property(check[0], "_NET_SUPPORTING_WM_CHECK")) != check:
        return None
    return desktop._window_property(check[0], "_NET_WM_NAME") or "?"


class Row:
    def __init__(self, name, kind, argv, current_desktop=None, centres=True, xwayland=None,
                 title_above=0, session=None, client_list=True, shadow=0, undeclared=None,
                 keeps_modal=True, activation="front", urgent_title=None):
        self.name = name
        self.kind = kind
        # An X11 window manager's command line, or for a compositor a function
        # of the desktop giving its command line and its own variables.
        self.argv = argv
        # For a compositor: a function of the desktop giving its Xwayland's
        # display and authority file once it is there, else None.
        self.xwayland = xwayland
        self.current_desktop = current_desktop
        # Whether the desktop lets a client place its window; weston puts each
        # new window where it likes.
        self.centres = centres
        # The height of a title bar the compositor draws above the window
        # without telling X (no frame window, no frame extents), else 0.
        self.title_above = title_above
        # Further variables the desktop's session sets for its programs.
        self.session = session or {}
        # Whether the window manager keeps _NET_CLIENT_LIST.
        self.client_list = client_list
        # The margin of a frame window around what it shows (a drawn shadow).
        self.shadow = shadow
        # (width, height) of a frame the window manager draws inside its frame
        # window without declaring its extents: the program cannot know it and
        # gives the client the outer size; the frame adds this to it.
        self.undeclared = undeclared
        # Whether the window manager keeps the _NET_WM_STATE the client asked
        # for (the modal state); weston's writes only the states it knows.
        self.keeps_modal = keeps_modal
        # What a press on the blocked launcher, or its activation, does to the
        # modal preview: "front", the window manager keeps or brings it in
        # front and active; "urgent", it activates the launcher and marks the
        # preview as wanting attention when the program asks for it (sway's
        # default focus_on_window_activation); "none", it activates the
        # launcher and acts on no request of a client (weston).
        self.activation = activation
        # The colour of the title bar of a window marked urgent, for "urgent".
        self.urgent_title = urgent_title


X11_ROWS = [
    Row("openbox", WindowManagerDesktop, ["openbox", "--sm-disable"]),
    Row("fluxbox", WindowManagerDesktop, ["fluxbox"]),
    Row("xfwm4", WindowManagerDesktop, ["xfwm4", "--compositor=off", "--sm-client-disable"],
        "XFCE"),
    Row("metacity", WindowManagerDesktop, ["metacity", "--sm-disable", "--no-composite"],
        "GNOME-Flashback:GNOME"),
    Row("icewm", WindowManagerDesktop, ["icewm"]),
    # A KDE session on X11.
    Row("kwin_x11", WindowManagerDesktop, ["kwin_x11"], "KDE", session=KDE_SESSION),
]

COMPOSITOR_ROWS = [
    Row("mutter", CompositorDesktop, _mutter, "GNOME", xwayland=_mutter_xwayland),
    Row("kwin", CompositorDesktop, _kwin, "KDE", xwayland=_kwin_xwayland,
        session=KDE_SESSION),
    # sway draws its title bar (26 px) and borders over the surface, outside
    # what Xwayland knows; its urgent title bar is its default #900000.
    Row("sway", CompositorDesktop, _sway, "sway", xwayland=_sway_xwayland,
        title_above=26, activation="urgent", urgent_title=(0x90, 0x00, 0x00)),
    # weston's frame window holds the frame and a shadow 32 px wide around it;
    # its frame is a 6 px border and a 27 px title bar (its own theme).
    Row("weston", CompositorDesktop, _weston, "weston", centres=False,
        xwayland=_weston_xwayland, client_list=False, shadow=32, undeclared=(12, 33),
        keeps_modal=False, activation="none"),
]

ROWS = {row.name: row for row in X11_ROWS + COMPOSITOR_ROWS}


def desktop_for(name, **options):
    row = ROWS[name]
    return row.kind(row, **options)


# What a test that ran on a desktop that could not start here exits with.
SKIPPED = 77


def run_on(row, name, make_test, binary):
    """Runs make_test(desktop, checks, shots).run(binary) on the row's desktop,
    with screenshots in ./screenshots/NAME, and returns the exit code: SKIPPED,
    saying why, when the desktop cannot start here. A run that stops counts as
    a failed check, with a screenshot and the program's output."""
    shots = os.path.join(os.getcwd(), "screenshots", name)
    os.makedirs(shots, exist_ok=True)
    checks = h.Checks(name)
    try:
        with row.kind(row) as desktop:
            desktop.shots = shots
            test = make_test(desktop, checks, shots)
            try:
                test.run(binary)
            except Exception as error:
                h.report_stop(checks, f"the run on {row.name}", error, desktop, test, shots)
    except CannotStart as why:
        print(f"SKIP {row.name}: {why}", flush=True)
        return SKIPPED
    except Exception as error:
        checks.fatal("the desktop could not be set up", f"{type(error).__name__}: {error}")
    return checks.finish()
