#pragma once

#include <QString>

namespace platform {

// Starts the program (found on PATH) with the one argument, in a session of
// its own and with nothing to read or write, and returns without waiting for
// it. The program is no child of this process: nothing is kept for it, no
// handle and no process to reap, however long it runs. False when it could
// not be found or started.
bool startDetached(const QString& program, const QString& argument);

} // namespace platform
