#include "platform/fatal_signals.h"

#include <atomic>

#include <windows.h>

namespace platform {

namespace {

std::atomic<bool> ending{false};

} // namespace

// Windows reports an access violation itself (Windows Error Reporting); no
// fault of this kind has been seen there under a memory limit.
void reportFaultsWithoutMemory(const QByteArray&) {}

void claimTheEnd()
{
    if (ending.exchange(true)) {
        for (;;)
            Sleep(INFINITE);
    }
}

} // namespace platform
