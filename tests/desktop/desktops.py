#!/usr/bin/python3
"""The desktops people run the program on, each as a harness Desktop: an X11
window manager on the test's Xvfb, or a Wayland compositor nested in it with
Xwayland, and the session variables a real session of that desktop sets.

A compositor row keeps two displays apart: input and screenshots go to the
outer Xvfb, whose window the compositor draws into and reads its input from,
as a person's would; what X11 tells about the program's windows (their
frames, titles, states) is asked of the compositor's Xwayland.
"""

import os
import pwd
import re
import shutil
import subprocess
import time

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


def managing_window_manager(desktop):
    """The name of the window manager that manages the display, or None."""
    check = h._window_ids(desktop._window_property(None, "_NET_SUPPORTING_WM_CHECK"))
    if not check or h._window_ids(
            desktop._window_property(check[0], "_NET_SUPPORTING_WM_CHECK")) != check:
        return None
    return desktop._window_property(check[0], "_NET_WM_NAME") or "?"


class Row:
    def __init__(self, name, kind, argv, current_desktop=None, centres=True):
        self.name = name
        self.kind = kind
        self.argv = argv
        self.current_desktop = current_desktop
        # Whether the desktop lets a client place its window; weston puts each
        # new window where it likes.
        self.centres = centres


X11_ROWS = [
    Row("openbox", WindowManagerDesktop, ["openbox", "--sm-disable"]),
    Row("fluxbox", WindowManagerDesktop, ["fluxbox"]),
    Row("xfwm4", WindowManagerDesktop, ["xfwm4", "--compositor=off", "--sm-client-disable"],
        "XFCE"),
    Row("metacity", WindowManagerDesktop, ["metacity", "--sm-disable", "--no-composite"],
        "GNOME-Flashback:GNOME"),
    Row("icewm", WindowManagerDesktop, ["icewm"]),
]

ROWS = {row.name: row for row in X11_ROWS}


def desktop_for(name, **options):
    row = ROWS[name]
    return row.kind(row, **options)
