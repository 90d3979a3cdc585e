// A stand-in for a browser: writes the arguments it was started with, as the
// C runtime splits its command line, one a line in UTF-8, to the file that
// LUMAQI_RECORD names; the file appears complete or not at all.
#include <windows.h>

#include <shellapi.h>

#include <string>

int main()
{
    wchar_t target[MAX_PATH];
    if (GetEnvironmentVariableW(L"LUMAQI_RECORD", target, MAX_PATH) == 0)
        return 2;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return 3;
    std::string text = std::to_string(count - 1) + "\n";
    for (int i = 1; i < count; ++i) {
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(std::size_t(size > 0 ? size - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, utf8.data(), size, nullptr, nullptr);
        text += utf8 + "\n";
    }
    LocalFree(arguments);
    const std::wstring part = std::wstring(target) + L".part";
    const HANDLE file =
        CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 4;
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(part.c_str(), target, MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
}
