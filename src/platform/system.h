#pragma once

#include <cstdint>

// The few calls below the platform seam that each operating system makes its
// own way.
namespace platform {

// Milliseconds since the machine started, wrapping like the 32-bit tick count
// the program's timing rules are written for.
std::uint32_t tickCount();

// Settles how the C heap serves the large, long-lived picture copies, once,
// before the first of them.
void tuneHeap();

} // namespace platform
