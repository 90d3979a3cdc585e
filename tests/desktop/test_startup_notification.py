#!/usr/bin/python3
"""Started from its desktop entry the way a desktop's launcher does it, the
program ends the launcher's busy cursor when its first window maps.

A launcher uses startup notification only for an entry that asks for it
(StartupNotify=true): it then shows a busy cursor and hands the program an
ID in DESKTOP_STARTUP_ID, and the busy cursor lasts until the program sends
"remove: ID=<that ID>" to the root window, or a timeout of some seconds when
it never does. So the entry must ask, and the program must answer once, with
that ID, when its first window (the notice) is shown.

usage: test_startup_notification.py PROGRAM [SOURCE_DIR]
Screenshots go to ./screenshots/startup-notification under the working directory.
"""

import os
import secrets
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import screen as s  # noqa: E402

APP_ID = "com.example.Lumaqi"


def entry_value(path, key):
    group = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and line.startswith(key + "="):
                return line[len(key) + 1:]
    return ""


class StartupNotificationTest:
    def __init__(self, desktop, checks, shots, source):
        self.d = desktop
        self.c = checks
        self.shots = shots
        self.source = source

    def run(self, binary):
        d, c = self.d, self.c
        entry = os.path.join(self.source, "dist", f"{APP_ID}.desktop")
        c.equal(entry_value(entry, "StartupNotify"), "true",
                "the desktop entry asks for startup notification (StartupNotify)")

        startup_id = f"lumaqi-test-{secrets.token_hex(4)}_TIME0"
        watcher = d.watch_startup_messages()
        self.program = d.launch(binary, extra_env={"DESKTOP_STARTUP_ID": startup_id})
        notice = d.wait_window(h.NOTICE_TITLE, pid=self.program.pid)
        removed = watcher.wait("remove:")
        c.equal(removed, f"remove: ID={startup_id}",
                "the first window ends the launcher's busy cursor with the ID it was given")
        h.save_screenshot(self.shots, "notice.png", d.screenshot())

        d.wait_active(notice)
        d.key("Return")
        launcher = d.wait_window(h.LAUNCHER_TITLE, pid=self.program.pid)
        s.wait_menu(d, launcher)
        h.save_screenshot(self.shots, "launcher.png", d.screenshot())
        d.wait_active(launcher)
        d.key("Escape")
        c.equal(self.program.wait_exit(), 0, "exit code")
        # The launcher's window maps too; a second "remove" would be for an
        # ID that no longer exists, and the browser the notice started must
        # not inherit the ID either.
        c.equal([m for m in watcher.messages() if m.startswith("remove:")], [removed],
                "one remove message in the whole run")


def main():
    binary, source, _ = h.parse_arguments(sys.argv)
    return h.run_desktop_test("test_startup_notification", "startup-notification",
                              lambda desktop, checks, shots:
                              StartupNotificationTest(desktop, checks, shots, source),
                              binary)


if __name__ == "__main__":
    sys.exit(main())
