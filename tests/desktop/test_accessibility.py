#!/usr/bin/python3
"""What a screen reader gets from the program over AT-SPI: the notice, the
launcher's loading and menu pages and the preview, each node with its role,
name, place and actions, and the events that tell of changes.

usage: test_accessibility.py PROGRAM [SOURCE_DIR] [PROMOTION_ADDRESS]
Prints the accessible tree at every step.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness as h  # noqa: E402
import screen as s  # noqa: E402
import session_bus  # noqa: E402

NOTICE_TEXT = "Lumaqi学习法官网最新优惠信息，最低可享5折优惠！"
LINK_TEXT = "在线订购Lumaqi学习法，享最高5折优惠！货到付款！"
LOADING_TEXT = "加载中..."
HEADING_TEXT = "请选择相应功能："
PAUSE, RESUME, ORDER = "暂停播放", "继续播放", "在线订购"
OK = "确定"
# Every picture opens the promotion page, and says so.
PICTURE = "查看Lumaqi学习法官网"

# Role families by pyatspi constant name; Qt shows a static text as a label.
WINDOW = ("FRAME",)
NOTICE_BOX = ("ALERT", "DIALOG")
TEXT = ("LABEL", "STATIC")
BUTTON = ("PUSH_BUTTON",)
LINK = ("LINK",)
IMAGE = ("IMAGE",)
PROGRESS = ("PROGRESS_BAR",)

# (what, roles, name or None to match by role, showing, box in the client or None)
NOTICE_NODES = [
    ("the message", TEXT, NOTICE_TEXT, True, None),
    (f"the button {OK}", BUTTON, OK, True, None),
]
LOADING_NODES = [
    ("the loading caption", TEXT, LOADING_TEXT, True, s.LOADING_LABEL),
    ("the progress bar", PROGRESS, LOADING_TEXT, True, s.PROGRESS_BAR),
    ("the banner", IMAGE, PICTURE, True, s.BANNER_BOX),
]
MENU_NODES = [
    ("the heading", TEXT, HEADING_TEXT, True, s.MENU_HEADING),
] + [
    (f"the button {caption}", BUTTON, caption, True, box)
    for caption, box in s.MENU_BUTTONS.items()
] + [
    ("the order link", LINK, LINK_TEXT, True, s.MENU_LINK),
    ("the icon", IMAGE, PICTURE, True, None),
    ("the banner of the loading page", IMAGE, PICTURE, False, None),
    ("the loading caption", TEXT, LOADING_TEXT, False, None),
    ("the progress bar", PROGRESS, LOADING_TEXT, False, None),
]
PREVIEW_NODES = [
    ("the slide picture", IMAGE, PICTURE, True, s.SLIDE_BOX),
    (f"the button {PAUSE}", BUTTON, PAUSE, True, s.PAUSE_BUTTON),
    (f"the button {ORDER}", BUTTON, ORDER, True, s.ORDER_BUTTON),
    ("the order link", LINK, LINK_TEXT, True, s.PREVIEW_LINK),
]

NAME_EVENT = "object:property-change:accessible-name"
VALUE_EVENT = "object:property-change:accessible-value"
EVENTS = (NAME_EVENT, VALUE_EVENT)

TREE_TIMEOUT = h.EVENTUALLY
LONGEST_WAIT_FOR_MENU = h.EVENTUALLY
QUIET_PERIOD = 2.0


def role_text(roles):
    return " or ".join(r.lower().replace("_", " ") for r in roles)


class Node:
    """One accessible object as read at one moment, with its subtree."""

    def __init__(self, pyatspi, accessible):
        a = accessible
        self.accessible = a
        self.role = a.getRole()
        self.role_name = a.getRoleName()
        self.name = a.name or ""
        self.showing = a.getState().contains(pyatspi.STATE_SHOWING)
        self.value = None
        if "Value" in a.get_interfaces():
            v = a.queryValue()
            self.value = (v.currentValue, v.minimumValue, v.maximumValue)
        self.extents = None
        if "Component" in a.get_interfaces():
            e = a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            self.extents = (e.x, e.y, e.width, e.height)
        self.actions = []
        if "Action" in a.get_interfaces():
            action = a.queryAction()
            self.actions = [action.getName(i) for i in range(action.nActions)]
        self.children = [Node(pyatspi, c) for c in a if c is not None]

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def lines(self, depth=0, values=True):
        text = f"{'  ' * depth}{self.role_name} {self.name!r}"
        if values and self.value is not None:
            text += " value=%g [%g..%g]" % self.value
        if not self.showing:
            text += " (not showing)"
        yield text
        for child in self.children:
            yield from child.lines(depth + 1, values)


class AccessibilityTest:
    def __init__(self, desktop, bus, checks, address):
        self.d = desktop
        self.bus = bus
        self.c = checks
        self.address = address
        self.events = []

    # --- reading the tree -------------------------------------------------

    def setup_client(self):
        self.bus.use_here()
        import pyatspi
        from gi.repository import GLib
        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.GLib = GLib
        # Listening from the start, as a screen reader would: the program
        # learns of listeners asynchronously and may skip events for which it
        # has not heard of one yet.
        pyatspi.Registry.registerEventListener(self.record_event, *EVENTS)

    def role_set(self, names):
        return {getattr(self.pyatspi, "ROLE_" + n) for n in names
                if hasattr(self.pyatspi, "ROLE_" + n)}

    def application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == self.program.pid:
                    return app
            except self.GLib.Error:
                continue
        return None

    def snapshot(self):
        """The program's tree as it is now (nothing cached), or None while
        objects come and go under the reading."""
        self.pump()
        app = self.app or self.application()
        if app is None:
            return None
        self.app = app
        try:
            app.clear_cache()
            return Node(self.pyatspi, app)
        except self.GLib.Error:
            return None

    def wait_tree(self, condition, what, timeout=TREE_TIMEOUT, each=None, required=True):
        """A snapshot for which condition(tree) is true and whose shape the one
        before it had too: a page switching under a reading gives a tree that is
        half the old page and half the new. each(tree) sees every snapshot
        taken while waiting. Not seeing it in time is an error, or None when
        not required."""
        previous = [None]

        def attempt():
            tree = self.snapshot()
            if tree is None:
                return None
            if each:
                each(tree)
            shape = list(tree.lines(values=False))
            settled = shape == previous[0]
            previous[0] = shape
            return tree if settled and condition(tree) else None
        if required:
            return h.wait_until(attempt, timeout, what, interval=0.2)
        return h.poll(attempt, timeout, interval=0.2)

    def pump(self):
        while self.context.iteration(False):
            pass

    def record_event(self, event):
        # The source may already be gone; a screen reader would skip such an event too.
        try:
            self.events.append((event.type, event.source.getRole(), event.source.name or ""))
        except Exception:
            pass

    def events_since(self, mark, kind):
        self.pump()
        return [e for e in self.events[mark:] if e[0] == kind]

    @staticmethod
    def window(tree, title):
        for node in tree.children:
            if node.name == title and node.showing:
                return node
        return None

    def dump(self, tree, stage):
        print(f"---- accessible tree: {stage} ----")
        for line in tree.lines():
            print("     " + line)
        print("----", flush=True)

    # --- judging nodes ----------------------------------------------------

    def find(self, root, roles, name, showing=None):
        """Nodes of those roles (any node when named) with that name; where
        several share the name (the bar and its label, the pictures), those of
        the roles, then those showing or not as asked."""
        wanted = self.role_set(roles)
        if name is None:
            found = [n for n in root.walk() if n.role in wanted]
        else:
            found = [n for n in root.walk() if n.name == name and n is not root]
        if len(found) > 1:
            found = [n for n in found if n.role in wanted]
        if len(found) > 1 and showing is not None:
            found = [n for n in found if n.showing == showing]
        return found

    def check_window(self, node, roles, title, stage):
        c = self.c
        if not c.check(node is not None, f"{stage}: a window named {title!r} is in the tree"):
            return False
        c.check(node.role in self.role_set(roles),
                f"{stage}: the window {title!r} has the role {role_text(roles)}",
                f"its role is {node.role_name!r}")
        return True

    def check_nodes(self, window, table, stage, origin=None):
        c = self.c
        found = {}
        for what, roles, name, showing, box in table:
            label = f"{stage}: {what}" + (f" ({name})" if name and name not in what else "")
            nodes = self.find(window, roles, name, showing)
            if not c.check(len(nodes) == 1, f"{label} is one node of the tree",
                           f"{len(nodes)} found"):
                continue
            node = nodes[0]
            found[what] = node
            c.check(node.role in self.role_set(roles),
                    f"{label} has the role {role_text(roles)}",
                    f"its role is {node.role_name!r}")
            c.check(node.showing == showing,
                    f"{label} is {'showing' if showing else 'not showing'}")
            if box is not None and origin is not None and showing:
                x, y, w, h_ = box
                expected = (origin[0] + x, origin[1] + y, w, h_)
                c.equal(node.extents, expected,
                        f"{label} reports where it is drawn on the screen")
        return found

    # --- the run ----------------------------------------------------------

    def run(self, binary):
        d = self.d
        self.setup_client()
        h.attempts(self.c, lambda: self.until_menu(binary), lambda: d.end_program(self.program))
        self.link_action()
        self.picture_action()
        self.preview()
        self.pause_button()
        self.close_all()

    def until_menu(self, binary):
        self.app = None
        self.program = self.d.launch(binary, extra_env=dict(
            self.bus.environment(), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
        self.notice()
        self.loading_page()
        self.menu_page()

    def notice(self):
        d, c = self.d, self.c
        notice = d.wait_window(h.NOTICE_TITLE, pid=self.program.pid)
        tree = self.wait_tree(
            lambda t: (lambda w: w and self.find(w, BUTTON, OK))(self.window(t, h.NOTICE_TITLE)),
            "the notice in the accessible tree")
        self.dump(tree, "the notice")
        c.check(tree.role in self.role_set(("APPLICATION",)),
                "the program shows as an application", f"its role is {tree.role_name!r}")
        box = self.window(tree, h.NOTICE_TITLE)
        self.check_window(box, NOTICE_BOX, h.NOTICE_TITLE, "notice")
        self.check_nodes(box, NOTICE_NODES, "notice")
        c.equal([n.name for n in tree.children if n.showing], [h.NOTICE_TITLE],
                "notice: it is the only window showing")
        ok = self.find(box, BUTTON, OK)
        c.check(ok and "Press" in ok[0].actions, f"notice: {OK} can be pressed over AT-SPI",
                f"actions {ok[0].actions if ok else None}")
        d.wait_active(notice)
        d.key("Return")
        d.wait_window_gone(notice)
        d.wait_recorded(1)

    def loading_page(self):
        d, c = self.d, self.c
        self.launcher = d.wait_window(h.LAUNCHER_TITLE, pid=self.program.pid)
        self.loading_mark = len(self.events)
        tree = self.wait_tree(
            lambda t: (lambda w: w and any(n.showing for n in self.find(w, PROGRESS, None) +
                                           self.find(w, TEXT, HEADING_TEXT)))(
                self.window(t, h.LAUNCHER_TITLE)),
            "the launcher's loading page in the accessible tree")
        window = self.window(tree, h.LAUNCHER_TITLE)
        if any(n.showing for n in self.find(window, TEXT, HEADING_TEXT)):
            raise h.Missed("the loading page was over before the tree could be read")
        self.dump(tree, "the launcher, loading")
        self.check_window(window, WINDOW, h.LAUNCHER_TITLE, "loading page")
        origin = d.client_geometry(self.launcher)[:2]
        found = self.check_nodes(window, LOADING_NODES, "loading page", origin)
        c.equal([n.name for n in tree.children if n.showing], [h.LAUNCHER_TITLE],
                "loading page: the notice has left the tree")
        bar = found.get("the progress bar")
        if bar is not None:
            c.check(bar.value is not None and bar.value[1:] == (0, 100) and
                    0 <= bar.value[0] <= 100,
                    "loading page: the progress bar has a value from 0 to 100",
                    f"value {bar.value}")

    def bar_values(self, tree, values):
        window = self.window(tree, h.LAUNCHER_TITLE)
        bars = self.find(window, PROGRESS, None) if window else []
        if bars and bars[0].showing and bars[0].value is not None:
            values.append(bars[0].value[0])

    def menu_page(self):
        d, c = self.d, self.c
        values = []

        def menu_up(tree):
            window = self.window(tree, h.LAUNCHER_TITLE)
            return window and any(n.showing for n in self.find(window, TEXT, HEADING_TEXT))

        tree = self.wait_tree(menu_up, "the menu page in the accessible tree",
                              LONGEST_WAIT_FOR_MENU, each=lambda t: self.bar_values(t, values))
        seen = sorted(set(values))
        print(f"     progress values read while loading: {values}")
        if values == sorted(values) and len(seen) < 2:
            raise h.Missed("the loading page was over before the bar could be read twice")
        c.check(values == sorted(values) and len(seen) >= 2,
                "the progress bar's value rises while loading, never going back",
                f"values {values}")
        changes = self.events_since(self.loading_mark, VALUE_EVENT)
        c.check(any(e[1] in self.role_set(PROGRESS) for e in changes),
                f"the progress bar tells listeners when its value changes ({VALUE_EVENT})",
                f"no such event from the bar; {len(changes)} from anything")

        self.dump(tree, "the launcher, menu page")
        window = self.window(tree, h.LAUNCHER_TITLE)
        self.check_window(window, WINDOW, h.LAUNCHER_TITLE, "menu page")
        origin = d.client_geometry(self.launcher)[:2]
        self.menu = self.check_nodes(window, MENU_NODES, "menu page", origin)

    def link_action(self):
        d, c = self.d, self.c
        link = self.menu.get("the order link")
        if not link:
            return
        if not c.check(link.actions, "the order link has an action",
                       f"actions {link.actions}"):
            return
        print(f"     the link's default action is {link.actions[0]!r}")
        before = len(d.recorded())
        link.accessible.queryAction().doAction(0)
        recorded = d.wait_recorded(before + 1)
        c.equal(recorded[-1], self.address,
                "the link's default action over AT-SPI opens the promotion page")
        more = h.poll(lambda: len(d.recorded()) > before + 1, QUIET_PERIOD)
        c.check(not more, "the action opens it exactly once", f"recorded {d.recorded()}")
        c.equal(d.fallback_recorded(), [], "the default browser is used, not $BROWSER")

    def picture_action(self):
        d, c = self.d, self.c
        icon = self.menu.get("the icon")
        if not icon:
            return
        if not c.equal(icon.actions, ["Press"], "the icon picture has the action Press"):
            return
        before = len(d.recorded())
        icon.accessible.queryAction().doAction(0)
        recorded = d.wait_recorded(before + 1)
        c.equal(recorded[-1], self.address,
                "the icon picture's Press over AT-SPI opens the promotion page")
        more = h.poll(lambda: len(d.recorded()) > before + 1, QUIET_PERIOD)
        c.check(not more, "the Press opens it exactly once", f"recorded {d.recorded()}")

    def preview(self):
        d, c = self.d, self.c
        button = self.menu.get("the button 读得快")
        if not button:
            raise h.HarnessError("the menu button 读得快 is not in the tree")
        # What a screen reader user does: the button's own action, not the pointer.
        button.accessible.queryAction().doAction(button.actions.index("Press"))
        self.preview_window = d.wait_window(h.PREVIEW_TITLE, pid=self.program.pid)
        c.step("the Press action of 读得快 opens the preview")
        tree = self.wait_tree(
            lambda t: (lambda w: w and self.find(w, BUTTON, PAUSE))(
                self.window(t, h.PREVIEW_TITLE)),
            "the preview in the accessible tree")
        self.dump(tree, "the preview")
        window = self.window(tree, h.PREVIEW_TITLE)
        self.check_window(window, WINDOW, h.PREVIEW_TITLE, "preview")
        origin = d.client_geometry(self.preview_window)[:2]
        self.preview_nodes = self.check_nodes(window, PREVIEW_NODES, "preview", origin)

    def pause_button(self):
        d, c = self.d, self.c
        button = self.preview_nodes.get(f"the button {PAUSE}")
        if not button:
            return
        live = button.accessible
        x, y, w, h_ = s.PAUSE_BUTTON

        def by_pointer():
            d.click(self.preview_window, x + w // 2, y + h_ // 2)

        def by_action():
            action = live.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            action.doAction(names.index("Press"))

        for how, press, before, after in (("a click", by_pointer, PAUSE, RESUME),
                                          ("its Press action", by_action, RESUME, PAUSE)):
            mark = len(self.events)
            press()
            tree = self.wait_tree(
                lambda t: (lambda win: win and self.find(win, BUTTON, after))(
                    self.window(t, h.PREVIEW_TITLE)),
                f"the button to be named {after}", required=False)
            c.check(tree is not None, f"after {how} on {before} the button is named {after}")
            # The event may trail the new name by a moment.
            told = h.poll(lambda: any(e[2] == after and e[1] in self.role_set(BUTTON)
                                      for e in self.events_since(mark, NAME_EVENT)), h.EVENTUALLY)
            c.check(told, f"after {how} on {before} a name-change event tells of {after}",
                    f"events {self.events_since(mark, NAME_EVENT)}")
            if after == RESUME:
                self.dump(tree, f"the preview after {how} on {before}")

    def close_all(self):
        d, c = self.d, self.c
        d.wait_active(self.preview_window)
        d.key("Escape")
        d.wait_window_gone(self.preview_window)
        self.wait_tree(lambda t: not self.window(t, h.PREVIEW_TITLE),
                       "the preview to leave the accessible tree")
        c.step("once closed, the preview leaves the accessible tree")
        d.wait_active(self.launcher)
        d.key("Escape")
        code = self.program.wait_exit()
        if not c.equal(code, 0, "Esc on the launcher ends the program with 0"):
            print("---- program output ----\n" + self.program.log())


def main():
    binary, _source, address = h.parse_arguments(sys.argv)
    checks = h.Checks("test_accessibility")
    try:
        with h.Desktop() as desktop, session_bus.AccessibilityBus(desktop) as bus:
            test = AccessibilityTest(desktop, bus, checks, address)
            try:
                test.run(binary)
            except Exception as error:
                h.report_stop(checks, "the accessibility run", error, desktop, test)
    except Exception as error:
        checks.fatal("the desktop could not be set up", f"{type(error).__name__}: {error}")
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
