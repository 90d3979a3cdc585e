#include "platform/system.h"

#include <ctime>
#include <malloc.h>
#include <pthread.h>

namespace platform {

std::uint32_t tickCount()
{
    // Counts on while the machine sleeps, as the Windows tick count does.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void tuneHeap()
{
    // Picture copies are large and live to the end; from their own
    // mappings they cost their size, not a heap fragmented by the short-lived
    // decoded images between them. A fixed threshold keeps glibc from
    // raising it after the first large free.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
}

std::size_t threadStackSize()
{
    std::size_t size = 0;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size;
}

} // namespace platform
