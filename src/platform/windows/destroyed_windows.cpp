#include "platform/destroyed_windows.h"

namespace platform {

// Windows lets only a window's own thread destroy it.
void watchDestroyedWindows(std::function<void(QWindow*)>) {}

} // namespace platform
