#include "shell/startup_guard.h"

#include "shell/thread_watch.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace shell {

namespace {

QtMessageHandler previous = nullptr;
// About what loading the window system's plugin maps.
constexpr std::size_t kProbe = 8u * 1024 * 1024;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (previous)
            previous(type, context, message);
        return;
    }
    // Qt's start fails the same way when the memory to load its window
    // system's plugin was refused: then it is the report's.
    if (void* probe = std::malloc(kProbe))
        std::free(probe);
    else
        reportExhaustedMemory(kProbe);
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
