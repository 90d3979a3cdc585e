#include "platform/frame_extents.h"

#include "platform/linux/x11.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace platform {

namespace {

using x11::atom;
using x11::property32;
using x11::qtConnection;

// A connection of our own to the same display. Qt reads its connection on a
// thread of its own and would take the window manager's answer off it before
// we could see it; here we select PropertyNotify for ourselves and wait for it
// in poll() on this socket alone, without taking anything away from Qt. Once a
// window is shown, later changes reach the windows watched through the event
// loop, from a notifier on the same socket.
class Watcher
{
public:
    static Watcher* get()
    {
        static std::unique_ptr<Watcher> watcher;
        static bool tried = false;
        if (!tried) {
            tried = true;
            xcb_connection_t* c = xcb_connect(nullptr, nullptr);
            if (xcb_connection_has_error(c) == 0)
                watcher.reset(new Watcher(c));
            else
                xcb_disconnect(c);
        }
        return watcher.get();
    }

    ~Watcher() { xcb_disconnect(m_c); }

    bool ask(xcb_window_t window)
    {
        if (m_request == XCB_ATOM_NONE || m_extents == XCB_ATOM_NONE)
            return false;
        // What is left from windows watched before.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c))
            std::free(event);
        // Without a window manager that offers the request nobody would answer.
        const std::vector<uint32_t> offered = property32(m_c, m_root, m_supported, XCB_ATOM_ATOM);
        if (std::find(offered.begin(), offered.end(), m_request) == offered.end())
            return false;
        // Changes from here on are announced to this connection, so an answer
        // to the request below cannot be missed.
        selectChanges(window, true);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_request;
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_c);
        m_askedAt[window].start();
        return true;
    }

    std::optional<QMargins> await(xcb_window_t window, int timeoutMs)
    {
        // The wait counts from the request: a window asked about well ahead
        // (the launcher, while the notice is up) has had its time. A window
        // manager that left a request unanswered for all of it answers none
        // before the map (fluxbox): later windows are not kept waiting on it,
        // and learn their frame as it is announced.
        const auto asked = m_askedAt.find(window);
        const bool wasAsked = asked != m_askedAt.end();
        const qint64 since = wasAsked ? asked->second.elapsed() : 0;
        if (wasAsked)
            m_askedAt.erase(asked);
        const QDeadlineTimer deadline(m_unanswering ? 0 : std::max<qint64>(0, timeoutMs - since));
        std::optional<QMargins> result = read(window);
        while (!result && !deadline.hasExpired() && xcb_connection_has_error(m_c) == 0) {
            if (changed(window, deadline))
                result = read(window);
        }
        if (!result && wasAsked)
            m_unanswering = true;
        // Later changes of an unwatched window's properties are none of our business.
        if (m_watched.count(window) == 0)
            selectChanges(window, false);
        return result;
    }

    void watch(xcb_window_t window, std::function<void(QMargins)> changed)
    {
        if (m_extents == XCB_ATOM_NONE)
            return;
        m_watched[window] = std::move(changed);
        selectChanges(window, true);
        if (!m_notifier) {
            m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_c),
                                                           QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                             [this] { deliver(); });
        }
        // Set before the selection took effect: no event would tell of it. What
        // the reading took into the queue is read in the event loop.
        if (const std::optional<QMargins> now = read(window))
            m_watched[window](*now);
        QMetaObject::invokeMethod(
            m_notifier.get(), [this] { deliver(); }, Qt::QueuedConnection);
    }

    void unwatch(xcb_window_t window)
    {
        if (m_watched.erase(window) == 0)
            return;
        selectChanges(window, false);
        // The notifier goes with the last window, well before the event loop.
        if (m_watched.empty())
            m_notifier.reset();
    }

private:
    explicit Watcher(xcb_connection_t* c) : m_c(c)
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        m_request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
        m_supported = atom(c, "_NET_SUPPORTED");
        m_extents = atom(c, "_NET_FRAME_EXTENTS");
    }

    void selectChanges(xcb_window_t window, bool on)
    {
        const uint32_t mask = on ? XCB_EVENT_MASK_PROPERTY_CHANGE : 0;
        xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
    }

    // The window whose frame extents an event says were changed, or none.
    xcb_window_t extentsChanged(const xcb_generic_event_t* event) const
    {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return XCB_WINDOW_NONE;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        return notify->atom == m_extents ? notify->window : xcb_window_t(XCB_WINDOW_NONE);
    }

    // Hands each watched window its frame, read afresh, once for all the
    // changes waiting.
    void report(const std::vector<xcb_window_t>& windows)
    {
        for (const xcb_window_t window : windows) {
            const auto it = m_watched.find(window);
            if (it == m_watched.end())
                continue;
            const std::function<void(QMargins)> changed = it->second;
            if (const std::optional<QMargins> now = read(window))
                changed(*now);
        }
    }

    // Reading a property can take events off the socket into the queue, where
    // the notifier would not see them: the queue is read again after each round.
    void deliver()
    {
        for (;;) {
            std::vector<xcb_window_t> windows;
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
                const xcb_window_t window = extentsChanged(event);
                std::free(event);
                if (window != XCB_WINDOW_NONE &&
                    std::find(windows.begin(), windows.end(), window) == windows.end())
                    windows.push_back(window);
            }
            if (windows.empty())
                return;
            report(windows);
        }
    }

    std::optional<QMargins> read(xcb_window_t window)
    {
        const std::vector<uint32_t> v = property32(m_c, window, m_extents, XCB_ATOM_CARDINAL);
        if (v.size() == 4) // left, right, top, bottom
            return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        return std::nullopt;
    }

    // Waits until the frame extents of the window change or the deadline
    // passes; the changes of watched windows met meanwhile are handed on,
    // other events (and errors) are dropped.
    bool changed(xcb_window_t window, const QDeadlineTimer& deadline)
    {
        for (;;) {
            std::vector<xcb_window_t> others;
            bool ours = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
                const xcb_window_t changed = extentsChanged(event);
                std::free(event);
                if (changed == window)
                    ours = true;
                else if (changed != XCB_WINDOW_NONE)
                    others.push_back(changed);
                if (ours)
                    break;
            }
            report(others);
            if (ours)
                return true;
            const qint64 left = deadline.remainingTime();
            if (left <= 0 || xcb_connection_has_error(m_c) != 0)
                return false;
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            if (::poll(&fd, 1, int(left)) < 0 && errno != EINTR)
                return false;
        }
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_request = XCB_ATOM_NONE;
    xcb_atom_t m_supported = XCB_ATOM_NONE;
    xcb_atom_t m_extents = XCB_ATOM_NONE;
    std::map<xcb_window_t, std::function<void(QMargins)>> m_watched;
    std::map<xcb_window_t, QElapsedTimer> m_askedAt;
    bool m_unanswering = false; // a request went unanswered for all its wait
    std::unique_ptr<QSocketNotifier> m_notifier;
};

class ExtentsWatch : public QObject
{
public:
    ExtentsWatch(Watcher* watcher, xcb_window_t window) : m_watcher(watcher), m_window(window) {}
    ~ExtentsWatch() override
    {
        if (m_watcher)
            m_watcher->unwatch(m_window);
    }

private:
    Watcher* m_watcher;
    xcb_window_t m_window;
};

} // namespace

bool askFrameExtents(QWidget& window)
{
    xcb_connection_t* qt = qtConnection();
    if (!qt)
        return false;
    const auto win = static_cast<xcb_window_t>(window.winId());
    // The window must exist on the server before another connection names it:
    // one round trip on Qt's connection sees its creation through.
    std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    Watcher* watcher = Watcher::get();
    return watcher && watcher->ask(win);
}

std::optional<QMargins> awaitFrameExtents(QWidget& window, int timeoutMs)
{
    Watcher* watcher = qtConnection() ? Watcher::get() : nullptr;
    if (!watcher)
        return std::nullopt;
    return watcher->await(static_cast<xcb_window_t>(window.winId()), timeoutMs);
}

bool frameHasAlpha(QWidget& window)
{
    xcb_connection_t* c = qtConnection();
    if (!c)
        return false;
    // The frame is the window's ancestor just below the root.
    auto current = static_cast<xcb_window_t>(window.winId());
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr);
        if (!tree)
            return false;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            break;
        current = parent;
    }
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, current), nullptr);
    if (!geometry)
        return false;
    const bool alpha = geometry->depth == 32;
    std::free(geometry);
    return alpha;
}

std::unique_ptr<QObject> watchFrameExtents(QWidget& window, std::function<void(QMargins)> changed)
{
    Watcher* watcher = qtConnection() ? Watcher::get() : nullptr;
    const auto win = watcher ? static_cast<xcb_window_t>(window.winId()) : xcb_window_t(0);
    if (watcher)
        watcher->watch(win, std::move(changed));
    return std::make_unique<ExtentsWatch>(watcher, win);
}

} // namespace platform
