#pragma once

#include <ctime>

// What each Unix system's system.cpp gives the part they share
// (posix/system.cpp); used by nothing outside src/platform/.
namespace platform::native {

// The clock the tick count reads.
clockid_t tickClock();

} // namespace platform::native
