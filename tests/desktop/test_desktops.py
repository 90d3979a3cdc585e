#!/usr/bin/python3
"""The same short walk through the program on one desktop of the table in
desktops.py: the notice; the launcher's outer size and place; its frame's
buttons; a modal preview that blocks the launcher; the preview minimised and
brought back; a drag that stays; the order link; Esc and exit code 0.

usage: test_desktops.py DESKTOP PROGRAM [SOURCE_DIR] [PROMOTION_ADDRESS]
Exits with 77 (skipped) when the desktop's window manager or compositor
cannot start here, saying why. Screenshots go to ./screenshots/desktop-NAME.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import desktops  # noqa: E402
import harness as h  # noqa: E402
import screen as s  # noqa: E402

SCREEN_W, SCREEN_H = h.SCREEN_SIZE
LAUNCHER_OUTER = (675, 509)
PREVIEW_OUTER = (993, 630)
MAXIMISE = {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}
# A drag moves the window by this much; the window must stay where it was left.
# The preview is dragged down until it no longer covers the launcher.
LAUNCHER_DRAG = (-120, -90)
PREVIEW_DRAG = (0, 590)
# How long a dragged window is watched for a move back, and how long a window
# manager is given to minimise a window before it counts as refusing.
STAYS_FOR = 2.0
# A dragged window counts as at rest once it has not moved for this long.
SETTLED_AFTER = 0.5
REFUSED_AFTER = 3.0
CLICKS_APART = 1.0


def centred(outer):
    w, h_ = outer
    return ((SCREEN_W - w) // 2, (SCREEN_H - h_) // 2, w, h_)


class DesktopWalk:
    def __init__(self, row, desktop, checks, shots, address):
        self.row = row
        self.d = desktop
        self.c = checks
        self.shots = shots
        self.address = address
        self.program = None

    def save(self, name, image):
        return h.save_screenshot(self.shots, name, image)

    def framed_shot(self, window, margin=16):
        """The window in its frame, once the screen holds still (a compositor
        fades a new window in)."""
        x, y, w, h_ = self.frame_of(window)
        y, h_ = y - self.row.title_above, h_ + self.row.title_above
        box = (max(0, x - margin), max(0, y - margin),
               min(SCREEN_W, x + w + margin) - max(0, x - margin),
               min(SCREEN_H, y + h_ + margin) - max(0, y - margin))
        previous = [None]

        def settled():
            shot = self.d.screenshot(box=box)
            same = previous[0] is not None and not s.differs(shot, previous[0], 0.5)
            previous[0] = shot
            return shot if same else None

        return h.wait_until(settled, h.EVENTUALLY, "the screen to hold still", interval=0.2)

    def run(self, binary):
        d, c = self.d, self.c
        print(f"     window manager: {desktops.managing_window_manager(d)}", flush=True)
        self.program = d.launch(binary)
        notice = d.wait_window(h.NOTICE_TITLE, pid=self.program.pid)
        c.step("the notice is mapped")
        c.check(h.poll(lambda: d.active_window() == notice, h.EVENTUALLY),
                "the notice comes up active, before any other window of the program")
        self.save("notice.png", self.framed_shot(notice))
        d.key("Return")
        d.wait_window_gone(notice)
        self.launcher = d.wait_window(h.LAUNCHER_TITLE, pid=self.program.pid)
        c.step("the launcher is mapped")
        d.wait_recorded(1)
        self.placed("launcher", self.launcher, LAUNCHER_OUTER)
        self.launcher_buttons()
        self.wait_menu()
        d.wait_active(self.launcher)
        self.save("launcher.png", self.framed_shot(self.launcher))

        d.click(self.launcher, *s.centre(s.MENU_BUTTONS["读得快"]))
        self.preview = d.wait_window(h.PREVIEW_TITLE, pid=self.program.pid)
        c.step("the preview is mapped")
        self.placed("preview", self.preview, PREVIEW_OUTER)
        c.check(h.poll(lambda: d.active_window() == self.preview, h.EVENTUALLY),
                "the preview is the active window")
        self.preview_buttons()
        self.save("preview.png", self.framed_shot(self.preview))
        self.drag_stays("preview", self.preview, PREVIEW_DRAG)
        self.blocks_launcher("while the preview is open")
        self.minimised_comes_back()

        d.key("Escape")
        d.wait_window_gone(self.preview)
        c.check(h.poll(lambda: d.active_window() == self.launcher, h.EVENTUALLY),
                "Esc closes the preview and the launcher is active again")
        self.drag_stays("launcher", self.launcher, LAUNCHER_DRAG)
        self.order_link()
        d.wait_active(self.launcher)
        d.key("Escape")
        c.equal(self.program.wait_exit(), 0, "Esc closes the launcher and the program exits with 0")

    def wait_menu(self):
        """Waits until two screenshots in a row show the menu's first button
        where the loading page has its banner: a nested compositor's output can
        read as nothing at all for a moment, which is not the banner either."""
        d = self.d
        seen = [0]

        def button_face():
            shot = d.screenshot(box=d.client_geometry(self.launcher))
            face = s.crop(shot, s.MENU_BUTTONS["读得快"])
            pixels = list(face.getdata())
            light = sum(1 for p in pixels if min(p) > 200 and max(p) - min(p) < 20)
            seen[0] = seen[0] + 1 if light > 0.7 * len(pixels) else 0
            return seen[0] >= 2

        h.wait_until(button_face, h.EVENTUALLY, "the menu page", interval=0.2)

    def placed(self, name, window, outer):
        c = self.c
        # The frame may still be corrected once the window manager has framed
        # the window: what counts is where it settles.
        if self.row.undeclared:
            # The program cannot know a frame that no one declares: it gives
            # the client area the outer size, and the frame comes around it.
            c.equal(self.d.client_geometry(window)[2:], outer,
                    f"the {name}'s client area is {outer[0]}x{outer[1]}, the window manager "
                    "declaring no frame extents")
            outer = (outer[0] + self.row.undeclared[0], outer[1] + self.row.undeclared[1])
        expected = centred(outer)
        h.poll(lambda: self.frame_of(window) == expected, h.EVENTUALLY / 4)
        frame = self.frame_of(window)
        c.equal(frame[2:], outer, f"the {name}'s outer frame is {outer[0]}x{outer[1]}")
        if self.row.centres:
            c.equal(frame[:2], expected[:2], f"the {name} is centred on the screen")

    def frame_of(self, window):
        """The outer frame as the window manager draws it: the client area and
        the frame extents it declares (a frame window can be larger, with
        invisible borders to grab, or smaller, its X border left out)."""
        x, y, w, h_ = self.d.client_geometry(window)
        extents = self.d.frame_extents(window)
        if extents is None:
            x, y, w, h_ = self.d.frame_geometry(window)
            m = self.row.shadow
            return (x + m, y + m, w - 2 * m, h_ - 2 * m)
        left, right, top, bottom = extents
        return (x - left, y - top, w + left + right, h_ + top + bottom)

    def launcher_buttons(self):
        if "_NET_WM_ALLOWED_ACTIONS" not in self.d._window_property(None, "_NET_SUPPORTED"):
            # The window manager says nothing of the buttons it draws (wlroots'
            # draws none): what counts is what the launcher asks of it.
            hints = self.d.motif_hints(self.launcher)
            self.c.check(hints is not None and hints[0] & 0x1 and hints[1] & 0x8 and
                         hints[1] & 0x10 == 0,
                         "the launcher asks for a frame with minimise, not maximise "
                         "(the window manager lists no allowed actions)",
                         f"_MOTIF_WM_HINTS {hints}")
            return
        actions = self.d.allowed_actions(self.launcher)
        self.c.check({"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE"} <= actions and
                     not MAXIMISE & actions,
                     "the launcher's frame offers close and minimise, not maximise",
                     f"{sorted(actions)}")

    def preview_buttons(self):
        d, c = self.d, self.c
        if self.row.keeps_modal:
            c.check("_NET_WM_STATE_MODAL" in d.window_state(self.preview),
                    "the preview is declared modal")
        else:
            # The window manager replaces the client's _NET_WM_STATE with the
            # states it knows: the modality is judged by what the launcher
            # does while the preview is open.
            print(f"NOTE {self.row.name} keeps no modal state (_NET_WM_STATE "
                  f"{sorted(d.window_state(self.preview))})", flush=True)
        hints = d.motif_hints(self.preview)
        c.check(hints is not None and hints[0] & 0x1 and hints[1] & 0x8 == 0 and
                hints[1] & 0x10 == 0,
                "the preview asks for a frame without minimise and maximise",
                f"_MOTIF_WM_HINTS {hints}")
        actions = d.allowed_actions(self.preview)
        c.check(not MAXIMISE & actions, "the preview cannot be maximised", f"{sorted(actions)}")

    def blocks_launcher(self, when):
        d, c = self.d, self.c
        before = len(d.recorded())
        d.click(self.launcher, *s.centre(s.MENU_BUTTONS["写得快"]))
        lx, ly, lw, lh = s.MENU_LINK
        d.click(self.launcher, lx + 60, ly + lh // 2)
        if self.row.activation == "front":
            c.check(h.poll(lambda: d.active_window() == self.preview, h.EVENTUALLY),
                    f"{when}: a click on the launcher leaves the preview in front and active",
                    f"active 0x{d.active_window() or 0:x}, preview 0x{self.preview:x}")
        elif self.row.activation == "urgent":
            c.check(h.poll(lambda: self.title_colour(self.preview) == self.row.urgent_title,
                           h.EVENTUALLY),
                    f"{when}: a click on the launcher has the preview marked as wanting "
                    "attention, the compositor's answer to the program asking for it",
                    f"title bar {self.title_colour(self.preview)}")
        time.sleep(1.0)  # for a second preview or an address that must not come
        previews = [w for w, pid, t in d.clients()
                    if t == h.PREVIEW_TITLE and pid == self.program.pid]
        c.equal(previews, [self.preview], f"{when}: the launcher's buttons open nothing")
        c.equal(len(d.recorded()), before, f"{when}: the launcher's link opens nothing")
        if self.row.activation != "front":
            # The compositor keeps the launcher active: a person goes back to
            # the preview, which stays on screen, with a click on it.
            # As to the order link below: the pointer comes to the title bar
            # along it, not in a single jump from the launcher.
            grip = self.title_grip(self.preview, clear_of=self.launcher)
            d.move_pointer(grip[0] - 40, grip[1])
            time.sleep(CLICKS_APART)
            d.move_pointer(*grip)
            d.click_here(self.preview)
            c.check(h.poll(lambda: d.active_window() == self.preview, h.EVENTUALLY),
                    f"{when}: a click on the preview brings it back in front and active",
                    f"active 0x{d.active_window() or 0:x}, preview 0x{self.preview:x}")

    def title_colour(self, window):
        """The colour of the plain right end of a title bar the compositor draws
        above the window, outside what X knows."""
        x, y, w, _ = self.frame_of(window)
        shot = self.d.screenshot(box=(x + w - 48, y - self.row.title_above + 6, 32, 8))
        return max(set(shot.getdata()), key=list(shot.getdata()).count)

    def title_grip(self, window, clear_of=None):
        """The middle of the window's title bar, or, where the window clear_of
        lies over the title bar's middle (weston places windows where it likes,
        and keeps the activated launcher above the preview), the middle of the
        longer part of the title bar it leaves free."""
        x, y, w, _ = self.frame_of(window)
        if self.row.title_above:
            # A title bar the compositor draws over the surface, unknown to X.
            grip = (x + w // 2, y - self.row.title_above // 2)
        else:
            cy = self.d.client_geometry(window)[1]
            grip = (x + w // 2, y + max(4, (cy - y) // 2))
        if clear_of is None:
            return grip
        ox, oy, ow, oh = self.frame_of(clear_of)
        oy, oh = oy - self.row.title_above, oh + self.row.title_above
        if not (ox <= grip[0] < ox + ow and oy <= grip[1] < oy + oh):
            return grip
        # The ends of a title bar hold its buttons.
        ends = 48
        free = [(x + ends, min(ox, x + w - ends)), (max(ox + ow, x + ends), x + w - ends)]
        left, right = max(free, key=lambda part: part[1] - part[0])
        if right - left < 100:
            raise h.HarnessError(f"window 0x{clear_of:x} covers the title bar of 0x{window:x}")
        return ((left + right) // 2, grip[1])

    def minimised_comes_back(self):
        d, c = self.d, self.c
        d.tool(["xdotool", "windowminimize", str(self.preview)])
        if h.poll(lambda: not d.is_viewable(self.preview), REFUSED_AFTER * h.SLOWDOWN) is None:
            # A window manager that keeps to the preview's frame (no minimise)
            # refuses the request: the preview cannot be lost that way.
            c.check("_NET_WM_ACTION_MINIMIZE" not in d.allowed_actions(self.preview) and
                    d.active_window() == self.preview,
                    "the window manager refuses to minimise the preview, which offers no "
                    "minimise, and the preview stays in front")
            return
        c.step("the window manager minimised the preview")
        d.click(self.launcher, *s.centre(s.MENU_BUTTONS["写得快"]))
        back = h.poll(lambda: d.is_viewable(self.preview) and
                      d.active_window() == self.preview, h.EVENTUALLY)
        if not c.check(back, "a click on the launcher brings the minimised preview back, active",
                       f"viewable {d.is_viewable(self.preview)}, "
                       f"active 0x{d.active_window() or 0:x}"):
            self.save("preview-not-back.png", d.screenshot())
            raise h.HarnessError("the minimised preview did not come back")

    def drag_stays(self, name, window, by):
        d, c = self.d, self.c
        d.wait_active(window)
        x, y, _, _ = self.frame_of(window)
        grip = self.title_grip(window)
        by = self.on_screen((x, y), grip, by)
        # A press too soon after the last click would be a double-click on the
        # title bar, which shades the window on some window managers.
        d.move_pointer(*grip)
        time.sleep(CLICKS_APART)
        d.drag(grip, (grip[0] + by[0], grip[1] + by[1]))
        # Window managers follow the pointer with a lag or a threshold: the
        # window ends up near the drop point, and must stay wherever that is.
        h.poll(lambda: self.frame_of(window)[:2] != (x, y), h.EVENTUALLY / 4)
        # On a busy machine a compositor may still be working through the
        # drag's motion events: the place it was left is where it comes to rest.
        left = self.frame_of(window)[:2]

        def at_rest():
            nonlocal left
            time.sleep(SETTLED_AFTER)
            current = self.frame_of(window)[:2]
            rested, left = current == left, current
            return rested

        h.poll(at_rest, h.EVENTUALLY / 4)
        time.sleep(STAYS_FOR)
        now = self.frame_of(window)[:2]
        near = all(abs(now[i] - ((x, y)[i] + by[i])) <= max(20, abs(by[i]) // 4)
                   for i in (0, 1))
        c.check(now == left and near, f"a drag of the {name}'s title bar stays",
                f"dragged from {(x, y)} by {by}, left at {left}, now at {now}")
        state = d.window_state(window)
        c.check(d.is_viewable(window) and "SHADED" not in state and "HIDDEN" not in state,
                f"the dragged {name} stays on screen, neither shaded nor minimised",
                f"_NET_WM_STATE {state}")

    @staticmethod
    def on_screen(corner, grip, by):
        """The drag by, or where a desktop placed the window near an edge
        (weston's places are its own), the other way or shorter: the pointer
        ends on the screen, clear of a panel along its edge, and the window's
        top left corner stays on it."""
        edge = 48

        def inside(i, way):
            return (edge <= grip[i] + way < h.SCREEN_SIZE[i] - edge and
                    corner[i] + way >= 0)

        def axis(i):
            for way in (by[i], -by[i]):
                if inside(i, way):
                    return way
            return min(max(grip[i] + by[i], edge, grip[i] - corner[i]),
                       h.SCREEN_SIZE[i] - edge - 1) - grip[i]

        return (axis(0), axis(1))

    def order_link(self):
        d, c = self.d, self.c
        before = len(d.recorded())
        lx, ly, lw, lh = s.MENU_LINK
        # The pointer comes to the link through the launcher, as a person's
        # does: once sway has moved a window, the pointer's first way in is
        # announced at the place it had before the move (an enter at stale
        # coordinates), and a press that follows a single jump in is taken
        # by a control there.
        x, y, _, _ = d.client_geometry(self.launcher)
        d.move_pointer(x + lx + 40, y + ly + lh // 2)
        d.click(self.launcher, lx + 60, ly + lh // 2)
        recorded = d.wait_recorded(before + 1)
        c.equal(recorded[before:], [self.address], "the order link opens the promotion page once")


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in desktops.ROWS:
        sys.exit(f"usage: {sys.argv[0]} {{{','.join(desktops.ROWS)}}} PROGRAM "
                 "[SOURCE_DIR] [PROMOTION_ADDRESS]")
    row = desktops.ROWS[sys.argv[1]]
    binary, _source, address = h.parse_arguments(sys.argv[1:])
    return desktops.run_on(row, f"desktop-{row.name}",
                           lambda d, c, shots: DesktopWalk(row, d, c, shots, address), binary)


if __name__ == "__main__":
    sys.exit(main())
