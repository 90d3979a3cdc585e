#include "ui/blocked_input.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <windows.h>

#include <optional>

namespace ui {

namespace {

// Qt disables the native window of a window that a modal one blocks, so it
// gets no mouse or key messages at all. What still reaches it: WM_SETCURSOR
// with the hit-test code HTERROR and the mouse message that would have come
// (the system's way of telling a disabled window it was clicked), and
// WM_ACTIVATE when the user activates it from the taskbar or Alt+Tab. Qt
// hands a blocked window's activation on to the modal window and flashes it,
// but leaves a minimised modal window where it is.
class Watch : public QObject, public QAbstractNativeEventFilter
{
public:
    Watch(QWidget& window, std::function<void(BlockedInput)> reached)
        : m_reached(std::move(reached))
    {
        if (QGuiApplication::platformName() != u"windows")
            return;
        m_window = reinterpret_cast<HWND>(window.winId());
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_installed = true;
    }

    ~Watch() override
    {
        if (m_installed && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        if (const std::optional<BlockedInput> input = reaching(*static_cast<const MSG*>(message)))
            m_reached(*input);
        return false; // Qt goes on to handle it
    }

private:
    std::optional<BlockedInput> reaching(const MSG& msg) const
    {
        if (msg.hwnd != m_window)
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

    HWND m_window = nullptr;
    std::function<void(BlockedInput)> m_reached;
    bool m_installed = false;
};

} // namespace

std::unique_ptr<QObject> watchBlockedInput(QWidget& window,
                                           std::function<void(BlockedInput)> reached)
{
    return std::make_unique<Watch>(window, std::move(reached));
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

} // namespace ui
