#include "platform/desktop.h"

#include "platform/windows/command_line.h"

#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include <string>

namespace platform {

QString windowsCommandLine(const QStringList& arguments)
{
    QString line;
    for (const QString& argument : arguments) {
        if (!line.isEmpty())
            line += u' ';
        line += u'"';
        qsizetype backslashes = 0;
        for (const QChar c : argument) {
            if (c == u'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes count double only before a quote.
            if (c == u'"')
                line += QString(backslashes * 2 + 1, u'\\');
            else
                line += QString(backslashes, u'\\');
            backslashes = 0;
            line += c;
        }
        // Before the closing quote as well.
        line += QString(backslashes * 2, u'\\');
        line += u'"';
    }
    return line;
}

bool openAddress(const QString& address)
{
    const std::wstring url = address.toStdWString();
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // Values up to 32 are errors, SE_ERR_NOASSOC among them.
    return result > 32;
}

bool startBrowser(const QString& address)
{
    // The program the user's desktop opens web addresses with.
    wchar_t program[MAX_PATH * 2];
    DWORD length = MAX_PATH * 2;
    if (FAILED(AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, L"https", L"open", program,
                                 &length)))
        return false;
    const QString executable = QString::fromWCharArray(program);
    std::wstring line = windowsCommandLine({executable, address}).toStdWString();
    const std::wstring file = executable.toStdWString();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // No handles handed down and no waiting; the browser lives on its own.
    if (!CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr,
                        &startup, &started))
        return false;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

} // namespace platform
