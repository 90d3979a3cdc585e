#pragma once

#include <QWindow>

#include <functional>

namespace platform {

// Another program may destroy a window of this one through the window system
// (as `xdotool windowclose` does on X11); Qt is not told, keeps the window as
// if it were on screen, and the program would run on with nothing to show.
// From now on `destroyed` is called, from the event loop, with each window
// of the application that the window system destroyed. Where no other
// program can destroy a program's windows, it is never called.
void watchDestroyedWindows(std::function<void(QWindow*)> destroyed);

} // namespace platform
