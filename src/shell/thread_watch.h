#pragma once

#include <QString>

#include <cstddef>
#include <functional>

namespace shell {

// Qt tells of a thread it could not start only by a warning, and then waits
// for that thread as if it ran: the reader of the window system's events, the
// thread of its D-Bus connections (which its accessibility needs before any
// window shows), a task of its thread pools. The thread that asked cannot go
// on. The watch turns that warning into the report of exhausted memory, for
// the stack the thread could not have: on the error output while no window
// can show it, in the report's box once `showReport` is set.
void watchThreadStarts(std::size_t stackBytes);

// The report on the error output, for a request of `bytes` (0: of a size
// not known), and exit -1.
[[noreturn]] void reportExhaustedMemory(std::size_t bytes);

// What a warning of Qt's tells the watch.
enum class QtWarning
{
    Other,
    ThreadRefused,           // a thread Qt could not start
    WindowSystemOutOfMemory, // the X11 connection closed for want of memory
    WindowSystemLost,        // the X11 connection closed for another reason
};
QtWarning classifyWarning(const QString& message);

// Qt's raster engine shares large fills and blends out to the global thread
// pool and waits for them, whoever paints (a button's gradient, a widget
// rendered into a picture). The pool's threads are started here, once, and
// kept for the run: no paint later depends on a thread that may not start.
// A thread refused here is the watch's.
void startPaintThreads();

// From now on the report goes to its box: `showReport` does not return. It
// runs only on the thread the application runs on; a refusal elsewhere, or
// while the box is on its way, still goes to the error output.
void reportThreadRefusalsIn(std::function<void(std::size_t)> showReport);

} // namespace shell
