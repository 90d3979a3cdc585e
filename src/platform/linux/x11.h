#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

// Small helpers for the pieces that talk to the X server beside Qt.
namespace platform::x11 {

// Qt's own connection, or null when the program runs on another platform.
xcb_connection_t* qtConnection();

// The atom of that name, or XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name);

// A property of 32-bit values (atoms, cardinals, windows); empty when it is
// not set or has another format.
std::vector<std::uint32_t> property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                      xcb_atom_t type);

} // namespace platform::x11
