#include "shell/thread_watch.h"

#include "content/texts.h"
#include "platform/fatal_signals.h"
#include "shell/fatal_error.h"
#include "ui/cp936.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <QThreadPool>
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
// The report's text in the locale's encoding, made while memory was there:
// what comes before the size and what after it.
QByteArray before;
QByteArray after;

bool refusedThread(const QString& message)
{
    // Qt's words on Unix and on Windows (qthread_unix.cpp, qthread_win.cpp).
    return message.startsWith(u"QThread::start: Thread creation error") ||
           message.startsWith(u"QThread::start: Failed to create thread");
}

// Qt's words for its X11 connection that libxcb closed for want of memory;
// Xlib's handler then ends the process with exit code 1. No box can show.
bool lostWindowSystem(const QString& message)
{
    return message.startsWith(u"The X11 connection broke: Out of memory");
}

[[noreturn]] void reportOnErrorOutput()
{
    reportExhaustedMemory(stack);
}

} // namespace

void reportExhaustedMemory(std::size_t bytes)
{
    // One report, whichever threads ran out at once.
    platform::claimTheEnd();
    // Nothing allocated here: there may be nothing left to allocate.
    char size[24];
    const int length = std::snprintf(size, sizeof size, "%zu", bytes);
    std::fwrite(before.constData(), 1, static_cast<std::size_t>(before.size()), stderr);
    std::fwrite(size, 1, static_cast<std::size_t>(length), stderr);
    std::fwrite(after.constData(), 1, static_cast<std::size_t>(after.size()), stderr);
    std::fflush(stderr);
    std::_Exit(-1);
}

namespace {

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previous)
        previous(type, context, message);
    // qErrnoWarning() tells it as a critical message.
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return;
    if (lostWindowSystem(message))
        reportOnErrorOutput();
    if (!refusedThread(message))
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
    const QByteArray text =
        ui::fromCp936(FatalError::report(content::kErrorAllocation, 0)).toLocal8Bit();
    const qsizetype at = text.indexOf("%d");
    before = text.left(at);
    after = text.mid(at + 2);
    // A fault of Qt's own code (a null picture it writes to) while the
    // address space is used up: the same report, of a size not known there.
    platform::reportFaultsWithoutMemory(text.left(at) + '0' + text.mid(at + 2));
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

void startPaintThreads()
{
    // Two share the work; their stacks need little (Qt's span buffers).
    constexpr int kThreads = 2;
    constexpr uint kStack = 512 * 1024;
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    pool->setStackSize(kStack);
    pool->setMaxThreadCount(kThreads);
    QSemaphore started, go;
    for (int i = 0; i < kThreads; ++i)
        pool->start([&started, &go] {
            started.release();
            go.acquire();
        });
    // All of them at once: each task holds its thread until all have one.
    started.acquire(kThreads);
    go.release(kThreads);
    pool->waitForDone(-1);
}

void reportThreadRefusalsIn(std::function<void(std::size_t)> showReport)
{
    inBox = std::move(showReport);
}

} // namespace shell
