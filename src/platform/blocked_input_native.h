#pragma once

#include "platform/blocked_input_kind.h"

#include <QByteArray>

#include <functional>
#include <optional>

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

// What Qt's requests leave undone, on that system, to bring a window back.
void presentNatively(QWidget& window);

} // namespace platform::native
