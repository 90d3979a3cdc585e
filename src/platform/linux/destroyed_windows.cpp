/*
 * Tells the caller when the X window behind one of the program's top-level windows is destroyed: a
 * filter on the application's native events matches the id in the notice to a QWindow, then hands
 * that window over from the event loop.
 */
#include "platform/destroyed_windows.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>

#include <memory>
#include <utility>

namespace platform {

namespace {

// Qt asks for the structure events of its windows, so the destruction of one
// comes to it as DestroyNotify, which it drops.
class DestroyWatch final : public QAbstractNativeEventFilter
{
public:
    explicit DestroyWatch(std::function<void(QWindow*)> destroyed)
        : m_destroyed(std::move(destroyed))
    {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client; without it 0x91 becomes 0x11, which is
        // 17, DestroyNotify.
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            // The handle is tested first because winId() would create a native window where none
            // exists yet.
            if (!window->handle() || window->winId() != destroyed->window)
                continue;
            // Not from inside Qt's dispatch of the event.
            QTimer::singleShot(0, window, [this, window = QPointer<QWindow>(window)] {
                if (window)
                    m_destroyed(window);
            });
        }
        return false;
    }

private:
    std::function<void(QWindow*)> m_destroyed;
};

std::unique_ptr<DestroyWatch> watch;

} // namespace

void watchDestroyedWindows(std::function<void(QWindow*)> destroyed)
{
    auto* application = QCoreApplication::instance();
    // Without an application or on another platform the function is dropped and never called.
    if (!application || QGuiApplication::platformName() != u"xcb")
        return;
    // A second call replaces the earlier function; its filter comes off before the assignment
    // destroys it.
    if (watch)
        application->removeNativeEventFilter(watch.get());
    watch = std::make_unique<DestroyWatch>(std::move(destroyed));
    application->installNativeEventFilter(watch.get());
}

} // namespace platform
