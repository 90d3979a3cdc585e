#include "shell/startup_guard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace shell {

namespace {

QtMessageHandler previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (previous)
            previous(type, context, message);
        return;
    }
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(stderr, "lumaqi: cannot start without a display to show its windows on.\n%s\n",
                 text.constData());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

StartupGuard::StartupGuard()
{
    previous = qInstallMessageHandler(&handler);
}

StartupGuard::~StartupGuard()
{
    qInstallMessageHandler(previous);
    previous = nullptr;
}

} // namespace shell
