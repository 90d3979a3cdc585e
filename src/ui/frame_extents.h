#pragma once

#include <QMargins>

#include <optional>

class QWidget;

namespace ui {

// The frame the window manager will put around a top-level window that is not
// shown yet (left, top, right, bottom). X11 only: the window manager is asked
// with _NET_REQUEST_FRAME_EXTENTS, which Qt itself does not send. Empty when
// there is no window manager that answers, or on other platforms.
std::optional<QMargins> requestFrameExtents(QWidget& window, int timeoutMs);

} // namespace ui
