// Windows looks for a DLL in the program's own folder before System32. A
// program downloaded into a folder of other downloads would then run any
// version.dll or dwmapi.dll lying beside it; every DLL this program uses is a
// system one, so both the loader's search for the imports and the program's
// own run-time loads are held to System32.
#include <windows.h>

// The loader finds this through the PE load configuration directory, which
// cmake/pe_load_config.py points here after linking (this toolchain's GNU ld
// leaves it empty), sized by the first field. It reads DependentLoadFlags
// (still called Reserved1 in these MinGW headers) as the search path for the
// static imports and for everything they pull in.
extern "C" const IMAGE_LOAD_CONFIG_DIRECTORY64 _load_config_used = {
    .Size = sizeof(IMAGE_LOAD_CONFIG_DIRECTORY64),
    .TimeDateStamp = 0,
    .MajorVersion = 0,
    .MinorVersion = 0,
    .GlobalFlagsClear = 0,
    .GlobalFlagsSet = 0,
    .CriticalSectionDefaultTimeout = 0,
    .DeCommitFreeBlockThreshold = 0,
    .DeCommitTotalFreeThreshold = 0,
    .LockPrefixTable = 0,
    .MaximumAllocationSize = 0,
    .VirtualMemoryThreshold = 0,
    .ProcessAffinityMask = 0,
    .ProcessHeapFlags = 0,
    .CSDVersion = 0,
    .Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32,
    .EditList = 0,
    .SecurityCookie = 0,
    .SEHandlerTable = 0,
    .SEHandlerCount = 0,
};

namespace platform {
namespace {

// Before any other static initializer, so Qt's and the runtime's loads
// (LoadLibrary of a name with no path) search System32 only.
__attribute__((constructor(101))) void restrictDllSearch()
{
    // Nothing calls into _load_config_used: this reference keeps the linker
    // from discarding it along with unused sections.
    asm volatile("" : : "r"(&_load_config_used));
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace
} // namespace platform
