#pragma once

#include "platform/blocked_input_kind.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace platform {

// Qt drops the clicks and keys that the window system sends to a window that
// an application-modal window blocks before any widget sees them, and a
// blocked window activated through the window manager learns nothing either.
// This watch reports each of them for one top-level window, without taking
// them from Qt, until the returned object goes. Under Wayland, which tells a
// client of no such input, it reports the keyboard focus the compositor gives
// the window; under offscreen, nothing.
std::unique_ptr<QObject> watchBlockedInput(QWidget& window,
                                           std::function<void(BlockedInput)> reached);

// Brings a top-level window back on screen, out of the minimised state or the
// desktop's show-desktop mode, and activates it, as the desktop's own task
// list would. Under Wayland the window is mapped anew.
void present(QWidget& window);

} // namespace platform
