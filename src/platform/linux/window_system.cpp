#include "platform/window_system.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

bool isWaylandSession()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return (type && std::strcmp(type, "wayland") == 0) || isSet("WAYLAND_DISPLAY");
}

} // namespace

void chooseWindowSystem()
{
    if (isSet("QT_QPA_PLATFORM") || !isWaylandSession() || !isSet("DISPLAY"))
        return;
    // Wayland still, should the X server refuse the connection.
    setenv("QT_QPA_PLATFORM", "xcb;wayland", 1);
}

bool runsOnX11()
{
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen && *chosen)
        return std::strncmp(chosen, "xcb", 3) == 0;
    // Qt's own choice (Qt 6.4): wayland on a session that says it is one.
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return !(type && std::strcmp(type, "wayland") == 0) && isSet("DISPLAY");
}

} // namespace platform
