// Imports VERSION.dll as lumaqi.exe does and loads msimg32.dll by name at
// run time; it prints what each returned. Built once plain and once with the
// program's DLL search rules.
#include <windows.h>

#include <cstdio>

int main()
{
    const DWORD size = GetFileVersionInfoSizeW(L"C:\\windows\\system32\\kernel32.dll", nullptr);
    HMODULE loaded = LoadLibraryW(L"msimg32.dll");
    std::printf("version info size %lu, msimg32 %s\n", static_cast<unsigned long>(size),
                loaded != nullptr ? "loaded" : "not loaded");
    return 0;
}
