#include "platform/fatal_signals.h"

namespace platform {

// Windows reports an access violation itself (Windows Error Reporting); no
// fault of this kind has been seen there under a memory limit.
void reportFaultsWithoutMemory(const QByteArray&) {}

} // namespace platform
