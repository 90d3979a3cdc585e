#include "shell/thread_watch.h"

#include "content/texts.h"
#include "shell/fatal_error.h"
#include "ui/cp936.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <utility>

namespace shell {

namespace {

QtMessageHandler previous = nullptr;
std::size_t stack = 0;
std::function<void(std::size_t)> inBox;
std::atomic_flag reporting = ATOMIC_FLAG_INIT;

bool refusedThread(const QString& message)
{
    // Qt's words on Unix and on Windows (qthread_unix.cpp, qthread_win.cpp),
    // and those of its X11 connection that libxcb closed for want of memory,
    // which Xlib's handler then ends with exit code 1.
    return message.startsWith(u"QThread::start: Thread creation error") ||
           message.startsWith(u"QThread::start: Failed to create thread") ||
           message.startsWith(u"The X11 connection broke: Out of memory");
}

[[noreturn]] void reportOnErrorOutput()
{
    reportExhaustedMemory(stack);
}

} // namespace

void reportExhaustedMemory(std::size_t bytes)
{
    QByteArray message = content::kErrorAllocation;
    message.replace("%d", QByteArray::number(static_cast<qulonglong>(bytes)));
    const QByteArray text = ui::fromCp936(FatalError::report(message, 0)).toLocal8Bit();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    std::fflush(stderr);
    std::_Exit(-1);
}

namespace {

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previous)
        previous(type, context, message);
    // qErrnoWarning() tells it as a critical message.
    if ((type != QtWarningMsg && type != QtCriticalMsg) || !refusedThread(message))
        return;
    const auto* application = QCoreApplication::instance();
    const bool onApplicationThread =
        application && application->thread() == QThread::currentThread();
    if (!inBox || !onApplicationThread || reporting.test_and_set())
        reportOnErrorOutput();
    inBox(stack);
    reportOnErrorOutput(); // the box's own promise not to return, kept
}

} // namespace

void watchThreadStarts(std::size_t stackBytes)
{
    stack = stackBytes;
    previous = qInstallMessageHandler(&handler);
    // Qt's own code tells of memory it could not have by std::bad_alloc
    // (qBadAlloc), which nothing of Qt's catches: the report, not an abort.
    // The size asked for is not known there.
    std::set_terminate([] {
        if (const std::exception_ptr thrown = std::current_exception()) {
            try {
                std::rethrow_exception(thrown);
            } catch (const std::bad_alloc&) {
                reportExhaustedMemory(0);
            } catch (...) {
            }
        }
        std::abort();
    });
}

void reportThreadRefusalsIn(std::function<void(std::size_t)> showReport)
{
    inBox = std::move(showReport);
}

} // namespace shell
