#include "platform/window_system.h"

namespace platform {

// Windows has one window system.
void chooseWindowSystem() {}

bool runsOnX11()
{
    return false;
}

} // namespace platform
