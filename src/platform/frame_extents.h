#pragma once

#include <QMargins>

#include <optional>

class QWidget;

namespace platform {

// The frame the window system will put around a top-level window that is not
// shown yet (left, top, right, bottom), in device pixels. Under X11 the window
// manager is asked with _NET_REQUEST_FRAME_EXTENTS, which Qt itself does not
// send; Windows computes it from the native window's styles.
//
// askFrameExtents() sends the request; false when there is no window manager
// that answers, or on other platforms. awaitFrameExtents() waits for the
// answer, which may well be there already; empty if none comes in time.
bool askFrameExtents(QWidget& window);
std::optional<QMargins> awaitFrameExtents(QWidget& window, int timeoutMs);

} // namespace platform
