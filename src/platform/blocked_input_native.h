#pragma once

#include "platform/blocked_input_kind.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWidget;

// What each system's blocked_input.cpp gives the shared part; used by
// nothing outside src/platform/.
namespace platform::native {

// Reads the native events of one window: which of them is input that
// reached it. `eventType` is the type Qt names the system's native events by.
struct InputReader
{
    QByteArray eventType;
    std::function<std::optional<BlockedInput>(const void* message)> read;
};

// The reader for this window; empty when Qt runs on a platform other than
// the system's own.
std::optional<InputReader> inputReader(QWidget& window);

// Where the system's window system has no native events Qt passes on
// (Wayland), what Qt itself reports of input reaching the window; null where
// the reader above serves, or nothing can be learnt.
std::unique_ptr<QObject> watchThroughQt(QWidget& window, std::function<void(BlockedInput)> reached);

// What Qt's requests leave undone, on that system, to bring a window back.
void presentNatively(QWidget& window);

} // namespace platform::native
