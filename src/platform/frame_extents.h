#pragma once

#include <QMargins>
#include <QObject>

#include <functional>
#include <memory>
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
// answer, which may well be there already, until timeoutMs after the request;
// empty if none comes in time. Once a request has gone unanswered that long,
// later ones are not waited for.
bool askFrameExtents(QWidget& window);
std::optional<QMargins> awaitFrameExtents(QWidget& window, int timeoutMs);

// Reports the frame each time the window system sets it anew, until the
// returned object goes. Under X11 that is every change of the window's
// _NET_FRAME_EXTENTS, whether or not the window manager answered a request for
// it (KWin sets it at the map and offers no request; fluxbox answers the
// request, then frames the window differently). Elsewhere the frame follows
// from the window's own styles, or cannot be learnt, and nothing is reported.
std::unique_ptr<QObject> watchFrameExtents(QWidget& window, std::function<void(QMargins)> changed);

// Whether the frame the window manager put around the shown window has an
// alpha channel, which it gives a frame that draws a shadow around itself
// (weston's): the frame's size is then no measure of the frame the person sees.
// False where nothing is known of the frame.
bool frameHasAlpha(QWidget& window);

} // namespace platform
