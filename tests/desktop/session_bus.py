#!/usr/bin/python3
"""The message buses of a Desktop's session.

SessionBus is the session's own bus, as a real desktop has one; it has no
service directories, so nothing is ever started on it behind the test's back.
AccessibilityBus adds the accessibility bus on top of it: at-spi-bus-launcher
starts that bus, and the registry is started here before anything could have
the bus start it, so every process is a child of this one or of the launcher.
SilentBus is a bus whose daemon accepts connections and never answers, as one
that hangs does. Each runs in a process group of its own and carries the
Desktop's marker: they are gone after stop() and, failing that, after the
Desktop's own sweep.
"""

import os
import select
import signal
import socket
import subprocess
import threading
import time

import harness as h

SESSION_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SessionBus:
    """A private session bus in folder, started with the session's environment;
    the Desktop starts and stops it."""

    def __init__(self, folder, env):
        self.folder = folder
        self.env = env
        self.address = None
        self._daemon = None

    def start(self):
        os.makedirs(self.folder, mode=0o700)
        config = os.path.join(self.folder, "session.conf")
        with open(config, "w") as f:
            f.write(SESSION_CONFIG.format(folder=self.folder))
        read_end, write_end = os.pipe()
        try:
            with open(os.path.join(self.folder, "session-bus.log"), "w") as log:
                self._daemon = subprocess.Popen(
                    ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
                     f"--print-address={write_end}"],
                    pass_fds=(write_end,), env=self.env, stdin=subprocess.DEVNULL,
                    stdout=subprocess.DEVNULL, stderr=log, start_new_session=True)
        finally:
            os.close(write_end)
        try:
            self.address = _read_line(read_end, self._daemon, h.EVENTUALLY, "dbus-daemon's address")
        finally:
            os.close(read_end)

    def pids(self):
        return {self._daemon.pid} if self._daemon else set()

    def stop(self):
        if self._daemon is not None:
            h._end_group(self._daemon)
            self._daemon = None


class SilentBus(h.Service):
    """A socket in the Desktop's folder that takes every connection and never
    says a word: the address of a bus whose daemon hangs."""

    def __init__(self, desktop, path=None):
        self.path = path or os.path.join(desktop.folder, "silent-bus")
        self.address = f"unix:path={self.path}"
        self._server = None
        self._held = []
        self._thread = None

    def start(self):
        self._server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._server.bind(self.path)
        self._server.listen(64)
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()

    def _accept(self):
        while True:
            try:
                connection, _ = self._server.accept()
            except OSError:
                return
            self._held.append(connection)

    def stop(self):
        if self._server is not None:
            try:
                self._server.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self._server.close()
            self._server = None
        for connection in self._held:
            connection.close()
        self._held.clear()


BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REGISTRY = "/usr/libexec/at-spi2-registryd"


class AccessibilityBus(h.Service):
    """Use as a context manager inside a Desktop's."""

    def __init__(self, desktop, registry=True):
        """registry=False leaves the registry out: nothing answers for it."""
        self.desktop = desktop
        self.with_registry = registry
        self.address = None
        self.a11y_address = None
        self._launcher = None
        self._registry = None

    def environment(self):
        """What a client of this session needs besides the Desktop's own variables."""
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def start(self):
        d = self.desktop
        if d.session_bus is None:
            raise h.HarnessError("an accessibility bus needs the desktop's session bus")
        self.address = d.session_bus.address
        folder = os.path.join(d.folder, "a11y")
        os.makedirs(folder, mode=0o700)
        # The launcher asks GSettings whether accessibility is on; the memory
        # backend keeps that from starting a dconf service.
        env = dict(d.env, GSETTINGS_BACKEND="memory", DBUS_SESSION_BUS_ADDRESS=self.address)
        with open(os.path.join(folder, "at-spi-bus-launcher.log"), "w") as log:
            self._launcher = subprocess.Popen(
                [BUS_LAUNCHER, "--launch-immediately"], env=env, stdin=subprocess.DEVNULL,
                stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        self.a11y_address = h.wait_until(
            lambda: self._alive(self._launcher) and _call(
                self.address, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
            h.EVENTUALLY, "the accessibility bus to be announced", interval=0.1)
        env["AT_SPI_BUS_ADDRESS"] = self.a11y_address
        if not self.with_registry:
            return
        with open(os.path.join(folder, "at-spi2-registryd.log"), "w") as log:
            self._registry = subprocess.Popen(
                [REGISTRY], env=env, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, start_new_session=True)
        h.wait_until(
            lambda: self._alive(self._registry) and _call(
                self.a11y_address, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus", "GetNameOwner", ("org.a11y.atspi.Registry",)),
            h.EVENTUALLY, "the accessibility registry to own its name", interval=0.1)

    def freeze(self, part):
        """Stops one part ("launcher", "bus" or "registry") where it is, as a
        process that hangs: it keeps its connections and answers nothing."""
        if part == "bus":
            pids = h._live_children(self._launcher.pid)
        else:
            pids = [{"launcher": self._launcher, "registry": self._registry}[part].pid]
        if not pids:
            raise h.HarnessError(f"no {part} to stop")
        for pid in pids:
            os.kill(pid, signal.SIGSTOP)

    @staticmethod
    def _alive(process):
        if process.poll() is not None:
            raise h.HarnessError(f"{process.args[0]} exited with {process.returncode}")
        return True

    def use_here(self):
        """Points this process's own AT-SPI client at the private buses; call
        before pyatspi is first imported."""
        d = self.desktop
        os.environ.update({
            "DISPLAY": d.display,
            "XAUTHORITY": d.auth_file,
            "DBUS_SESSION_BUS_ADDRESS": self.address,
            "AT_SPI_BUS_ADDRESS": self.a11y_address,
        })

    def window_texts(self, pid, title, timeout=h.EVENTUALLY):
        """The names of every label in the program's showing window of that
        title, read over AT-SPI (the program must run with
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1); calls use_here() itself."""
        self.use_here()
        import pyatspi
        from gi.repository import GLib

        def labels(accessible):
            for child in accessible:
                if child is None:
                    continue
                if child.getRole() == pyatspi.ROLE_LABEL:
                    yield child.name or ""
                yield from labels(child)

        def attempt():
            try:
                for app in pyatspi.Registry.getDesktop(0):
                    if app is None or app.get_process_id() != pid:
                        continue
                    app.clear_cache()
                    for window in app:
                        if window is not None and window.name == title and \
                                window.getState().contains(pyatspi.STATE_SHOWING):
                            return list(labels(window)) or None
            except GLib.Error:
                return None
            return None
        return h.wait_until(attempt, timeout, f"the labels of {title!r} over AT-SPI",
                            interval=0.2)

    def stop(self):
        for process in (self._registry, self._launcher):
            if process is not None:
                h._end_group(process)
        self._registry = self._launcher = None


def _call(address, name, path, interface, method, arguments=None):
    """The one string a bus method answers, or None while it cannot answer yet.
    Never auto-starts: a name nobody owns is just "not yet"."""
    from gi.repository import Gio, GLib
    try:
        connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    except GLib.Error:
        return None
    try:
        parameters = GLib.Variant("(s)", arguments) if arguments else None
        reply = connection.call_sync(name, path, interface, method, parameters,
                                     GLib.VariantType.new("(s)"),
                                     Gio.DBusCallFlags.NO_AUTO_START, 2000, None)
        return reply.unpack()[0] or None
    except GLib.Error:
        return None
    finally:
        connection.close_sync(None)


def _read_line(fd, process, timeout, what):
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or process.poll() is not None:
            raise h.HarnessError(f"no {what}")
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            chunk = os.read(fd, 256)
            if not chunk:
                raise h.HarnessError(f"{what}: the pipe closed")
            data += chunk
    return data.decode().strip()
