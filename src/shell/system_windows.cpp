#include "shell/system.h"

#include <windows.h>

namespace shell::system {

std::uint32_t tickCount()
{
    return GetTickCount();
}

void tuneHeap()
{
    // The Windows heap already serves large blocks from mappings of their own.
}

} // namespace shell::system
