#include "platform/frame_extents.h"

#include "platform/windows/frame.h"

#include <QGuiApplication>
#include <QWidget>

#include <windows.h>

namespace platform {

namespace {

// Qt's own native window: null under another Qt platform (offscreen).
HWND nativeWindow(QWidget& window)
{
    if (QGuiApplication::platformName() != u"windows")
        return nullptr;
    return reinterpret_cast<HWND>(window.winId());
}

} // namespace

QMargins frameForStyles(unsigned long style, unsigned long exStyle, unsigned dpi)
{
    RECT rect{0, 0, 0, 0};
    if (!AdjustWindowRectExForDpi(&rect, DWORD(style), FALSE, DWORD(exStyle), dpi))
        return {};
    return QMargins(int(-rect.left), int(-rect.top), int(rect.right), int(rect.bottom));
}

// Nothing to ask for: the frame follows from the window's styles, which are
// final once the native window exists.
bool askFrameExtents(QWidget& window)
{
    return nativeWindow(window) != nullptr;
}

std::optional<QMargins> awaitFrameExtents(QWidget& window, int)
{
    const HWND hwnd = nativeWindow(window);
    if (!hwnd)
        return std::nullopt;
    const auto style = static_cast<unsigned long>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const auto exStyle = static_cast<unsigned long>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    return frameForStyles(style, exStyle, GetDpiForWindow(hwnd));
}

// The frame follows from the styles, which do not change once the window is shown.
std::unique_ptr<QObject> watchFrameExtents(QWidget&, std::function<void(QMargins)>)
{
    return std::make_unique<QObject>();
}

// The frame is the window's own, drawn by the system.
bool frameHasAlpha(QWidget&)
{
    return false;
}

} // namespace platform
