#pragma once

#include <QString>

// How the operating system's desktop takes an address from the program. What
// reaches these has been checked already: web addresses only, and mailto
// addresses for opening.
namespace platform {

// Hands the address to the program the desktop names for its scheme, without
// waiting for it; false when none is named or it could not be started.
bool openAddress(const QString& address);

// Starts the user's web browser with the address as its one argument, without
// waiting for it; false when none could be started.
bool startBrowser(const QString& address);

} // namespace platform
