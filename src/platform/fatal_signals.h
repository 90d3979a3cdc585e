#pragma once

#include <QByteArray>

namespace platform {

// When the process faults (an access to memory it does not have) while its
// address space is used up, as parts of the window system's libraries do when
// an allocation they did not check fails, `report` goes to the error output
// and the process ends with -1. Any other fault ends it as before.
void reportFaultsWithoutMemory(const QByteArray& report);

} // namespace platform
