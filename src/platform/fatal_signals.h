#pragma once

#include <QByteArray>

namespace platform {

// When the process faults (an access to memory it does not have) or aborts
// while its address space is used up, as parts of the window system's
// libraries do when an allocation fails (some never check it, GLib ends the
// process on purpose), `report` goes to the error output and the process ends
// with -1. Any other fault or abort ends it as before.
void reportFaultsWithoutMemory(const QByteArray& report);

// For the thread about to end the process with a report: the first thread to
// claim the end returns at once; any other, and any thread that faults or
// aborts from then on, waits until the first has ended the process, so that
// one report is written and the exit code is the report's. Safe in a signal
// handler.
void claimTheEnd();

} // namespace platform
