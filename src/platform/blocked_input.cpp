/*
 * Reports input reaching a blocked window and brings windows back on screen. watchBlockedInput
 * tries a native event reader first, then a watch on Qt's own signals; with neither, the Watch it
 * returns stays idle.
 */
#include "platform/blocked_input.h"

#include "platform/blocked_input_native.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

namespace platform {

namespace {

class Watch : public QObject, public QAbstractNativeEventFilter
{
public:
    Watch(std::optional<native::InputReader> reader, std::function<void(BlockedInput)> reached)
        : m_reader(std::move(reader)), m_reached(std::move(reached))
    {
        // Without a reader the filter is never installed, which is why nativeEventFilter can use
        // m_reader unchecked.
        if (m_reader)
            QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Watch() override
    {
        // The application object may be gone before this watch, and instance() is then null.
        if (m_reader && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        // The type is checked first because read casts the message to that system's event
        // structure.
        if (eventType != m_reader->eventType)
            return false;
        if (const std::optional<BlockedInput> input = m_reader->read(message))
            m_reached(*input);
        return false; // Qt goes on to handle it (and drops it)
    }

private:
    std::optional<native::InputReader> m_reader;
    std::function<void(BlockedInput)> m_reached;
};

} // namespace

std::unique_ptr<QObject> watchBlockedInput(QWidget& window,
                                           std::function<void(BlockedInput)> reached)
{
    std::optional<native::InputReader> reader = native::inputReader(window);
    if (!reader) {
        // Passed as a copy, so that the callback is still whole for the Watch below when this
        // returns null.
        if (std::unique_ptr<QObject> watch = native::watchThroughQt(window, reached))
            return watch;
    }
    return std::make_unique<Watch>(std::move(reader), std::move(reached));
}

void present(QWidget& window)
{
    if (window.isMinimized())
        window.showNormal();
    window.raise();
    window.activateWindow();
    native::presentNatively(window);
}

} // namespace platform
