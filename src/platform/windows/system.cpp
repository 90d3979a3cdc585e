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

std::size_t threadStackSize()
{
    // A thread started with the default attributes is given the stack that
    // the program's own header reserves for every thread.
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return static_cast<std::size_t>(nt->OptionalHeader.SizeOfStackReserve);
}

} // namespace platform
