#include "platform/system.h"

#include <windows.h>

namespace platform {

std::uint32_t tickCount()
{
    return GetTickCount();
}

void tuneHeap()
{
    // The Windows heap already serves large blocks from mappings of their own.
}

} // namespace platform
