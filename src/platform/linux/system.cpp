#include "platform/system.h"
#include "platform/posix/system_native.h"

#include <malloc.h>

namespace platform {

clockid_t native::tickClock()
{
    // Counts on while the machine sleeps, as the Windows tick count does.
    return CLOCK_BOOTTIME;
}

void tuneHeap()
{
    // Picture copies are large and live to the end; from their own
    // mappings they cost their size, not a heap fragmented by the short-lived
    // decoded images between them. A fixed threshold keeps glibc from
    // raising it after the first large free.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    // Every thread allocates from the one heap. A thread of its own heap
    // reserves 64 to 128 MB of address space with its first allocation, which
    // under an address-space limit leaves some libraries (GLib, as a thread's
    // event loop is made) an allocation they cannot survive.
    mallopt(M_ARENA_MAX, 1);
}

} // namespace platform
