#include "shell/fatal_error.h"

#include "content/texts.h"
#include "shell/platform.h"

#include <cstdlib>

namespace shell {

QByteArray FatalError::report(const QByteArray& message, int code)
{
    QByteArray text = content::kReportHead;
    if (code != 0)
        text += content::kReportCode + QByteArray::number(code) + "\r\n\r\n";
    if (!message.isEmpty())
        text += content::kReportMessage + message + "\r\n";
    return text;
}

void FatalError::raise(const QByteArray& message, int code)
{
    // No owner and not modal: the program's windows stay as they are while the
    // report waits to be read.
    m_platform.messageBox(report(message, code), box::kOk | box::kIconError, content::kErrorTitle,
                          false);
    m_cleanup = nullptr;
    m_platform.exitProcess(-1);
    std::abort(); // exitProcess never returns; this keeps that promise if it did
}

void FatalError::runCleanup()
{
    auto routine = std::exchange(m_cleanup, nullptr);
    if (routine)
        routine();
}

} // namespace shell
