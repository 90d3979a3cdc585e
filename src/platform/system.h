#pragma once

#include <cstddef>
#include <cstdint>

// The few calls below the platform seam that each operating system makes its
// own way.
namespace platform {

// Milliseconds since the machine started, wrapping like the 32-bit tick count
// the program's timing rules are written for.
std::uint32_t tickCount();

// Settles how the C heap serves the threads and the large, long-lived picture
// copies: before the first thread starts, and again (it does nothing more)
// before the first picture copy.
void tuneHeap();

// The stack a thread started with the default attributes gets, in bytes: what
// starting one needs above all.
std::size_t threadStackSize();

} // namespace platform
