#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The command line that hands a Windows program exactly these arguments, the
// first being the program itself, as the C runtime and CommandLineToArgvW
// split it: each in double quotes, quotes and the backslashes before them
// escaped.
QString windowsCommandLine(const QStringList& arguments);

} // namespace platform
