/*
 * Reads the tick count and the default thread stack size through POSIX calls; native::tickClock()
 * picks the clock.
 */
#include "platform/system.h"

#include "platform/posix/system_native.h"

#include <pthread.h>

#include <ctime>

namespace platform {

std::uint32_t tickCount()
{
    timespec ts{};
    clock_gettime(native::tickClock(), &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // The cast keeps the low 32 bits, so 4294967296 ms, about 49.7 days, reads as 0.
    return static_cast<std::uint32_t>(ms);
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
