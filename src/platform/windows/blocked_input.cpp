#include "platform/blocked_input_native.h"

#include <QGuiApplication>
#include <QWidget>

#include <windows.h>

#include <optional>

namespace platform::native {

namespace {

// Qt disables the native window of a window that a modal one blocks, so it
// gets no mouse or key messages at all. What still reaches it: WM_SETCURSOR
// with the hit-test code HTERROR and the mouse message that would have come
// (the system's way of telling a disabled window it was clicked), and
// WM_ACTIVATE when the user activates it from the taskbar or Alt+Tab. Qt
// hands a blocked window's activation on to the modal window and flashes it,
// but leaves a minimised modal window where it is.
struct Reader
{
    HWND window;

    std::optional<BlockedInput> operator()(const void* message) const
    {
        const MSG& msg = *static_cast<const MSG*>(message);
        if (msg.hwnd != window)
            return std::nullopt;
        switch (msg.message) {
        case WM_SETCURSOR:
            if (LOWORD(msg.lParam) == static_cast<WORD>(HTERROR)) {
                switch (HIWORD(msg.lParam)) {
                case WM_LBUTTONDOWN:
                case WM_RBUTTONDOWN:
                case WM_MBUTTONDOWN:
                case WM_XBUTTONDOWN:
                    return BlockedInput::Press;
                default:
                    break;
                }
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(msg.wParam) != WA_INACTIVE)
                return BlockedInput::Focus;
            break;
        default:
            break;
        }
        return std::nullopt;
    }
};

} // namespace

std::optional<InputReader> inputReader(QWidget& window)
{
    if (QGuiApplication::platformName() != u"windows")
        return std::nullopt;
    return InputReader{"windows_generic_MSG", Reader{reinterpret_cast<HWND>(window.winId())}};
}

std::unique_ptr<QObject> watchThroughQt(QWidget&, std::function<void(BlockedInput)>)
{
    return nullptr; // every window's input is read natively
}

void presentNatively(QWidget& window)
{
    if (QGuiApplication::platformName() != u"windows")
        return;
    // A program may bring its own window to the foreground while it is
    // handling the user's input, which is when this is called.
    const auto hwnd = reinterpret_cast<HWND>(window.winId());
    if (IsIconic(hwnd))
        ShowWindow(hwnd, SW_RESTORE);
    SetForegroundWindow(hwnd);
}

} // namespace platform::native
