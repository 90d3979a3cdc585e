#pragma once

#include <QString>

// How the operating system's desktop takes an address from the program; each
// system has a file of its own for these (desktop_platform_linux.cpp,
// desktop_platform_windows.cpp). What reaches them has been checked already:
// web addresses only, and mailto addresses for opening.
namespace shell::desktop {

// Hands the address to the program the desktop names for its scheme, without
// waiting for it; false when none is named or it could not be started.
bool open(const QString& address);

// Starts the user's web browser with the address as its one argument, without
// waiting for it; false when none could be started.
bool startBrowser(const QString& address);

} // namespace shell::desktop
