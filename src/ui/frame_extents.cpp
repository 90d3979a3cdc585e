/*
 * Asks the X11 window manager how wide a frame it will put around a window, and reads the answer.
 * askFrameExtents() sends the request without waiting for the answer; awaitFrameExtents() then
 * polls a property of the window until it holds four values or the time runs out. Both use Qt's
 * own X11 connection and give up without one.
 */
#include "ui/frame_extents.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ui {

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only
    // when the request fails.
    const auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Empty when the property is missing, has another type or does not consist of 32-bit items. At
// most 1024 items are read.
std::vector<uint32_t> property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                 xcb_atom_t type)
{
    const auto cookie = xcb_get_property(c, 0, window, name, type, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 16 bytes give 4 values. They are copied because the reply is
        // freed below.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

bool askFrameExtents(QWidget& window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // winId() creates the native window if there is none yet, so this works before the window is
    // shown.
    const auto win = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t supported = atom(c, "_NET_SUPPORTED");
    if (request == XCB_ATOM_NONE)
        return false;
    // Without a window manager that offers the request nobody would answer.
    const std::vector<uint32_t> offered = property32(c, root, supported, XCB_ATOM_ATOM);
    if (std::find(offered.begin(), offered.end(), request) == offered.end())
        return false;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = win;
    message.type = request;
    // Client messages for the window manager go to the root window with these two masks.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return true;
}

std::optional<QMargins> awaitFrameExtents(QWidget& window, int timeoutMs)
{
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    const auto win = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    QElapsedTimer waited;
    waited.start();
    // The property is read at least once, even with a timeout of 0.
    do {
        const std::vector<uint32_t> v = property32(c, win, extents, XCB_ATOM_CARDINAL);
        // QMargins takes left, top, right, bottom, so the middle two change places: 4, 5, 30, 6
        // becomes QMargins(4, 30, 5, 6).
        if (v.size() == 4) // left, right, top, bottom
            return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        QThread::usleep(500);
    } while (waited.elapsed() < timeoutMs);
    return std::nullopt;
}

} // namespace ui
