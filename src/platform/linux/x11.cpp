/*
 * Atom and property lookups each block for one round trip on the connection passed in, and a
 * failed request gives an empty result.
 */
#include "platform/linux/x11.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace platform::x11 {

xcb_connection_t* qtConnection()
{
    // qGuiApp is null until the application object exists.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 makes the server create a missing name, so XCB_ATOM_NONE means the request failed.
    const auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

std::vector<std::uint32_t> property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                      xcb_atom_t type)
{
    // The limit counts 32-bit units: at most 1024 values come back.
    const auto cookie = xcb_get_property(c, 0, window, name, type, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes, so 16 give four values.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

} // namespace platform::x11
