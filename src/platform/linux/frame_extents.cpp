#include "platform/frame_extents.h"

#include "platform/linux/x11.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
// in poll() on this socket alone, without taking anything away from Qt.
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
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, &mask);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_request;
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_c);
        return true;
    }

    std::optional<QMargins> await(xcb_window_t window, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        std::optional<QMargins> result = read(window);
        while (!result && !deadline.hasExpired() && xcb_connection_has_error(m_c) == 0) {
            if (changed(window, deadline))
                result = read(window);
        }
        // Later changes of the window's properties are none of our business.
        const uint32_t none = 0;
        xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, &none);
        xcb_flush(m_c);
        return result;
    }

private:
    explicit Watcher(xcb_connection_t* c) : m_c(c)
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        m_request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
        m_supported = atom(c, "_NET_SUPPORTED");
        m_extents = atom(c, "_NET_FRAME_EXTENTS");
    }

    std::optional<QMargins> read(xcb_window_t window)
    {
        const std::vector<uint32_t> v = property32(m_c, window, m_extents, XCB_ATOM_CARDINAL);
        if (v.size() == 4) // left, right, top, bottom
            return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        return std::nullopt;
    }

    // Waits until the frame extents of the window change or the deadline
    // passes; other events (and errors) are dropped.
    bool changed(xcb_window_t window, const QDeadlineTimer& deadline)
    {
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
                bool ours = false;
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                    ours = notify->window == window && notify->atom == m_extents;
                }
                std::free(event);
                if (ours)
                    return true;
            }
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

} // namespace platform
