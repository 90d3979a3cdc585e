#include "shell/thread_watch.h"

#include "content/texts.h"
#include "platform/fatal_signals.h"
#include "shell/fatal_error.h"
#include "shell/memory.h"
#include "ui/cp936.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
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
// The report of a refusal whose size is not known.
QByteArray unknownSize;

// The code in "The X11 connection broke (error N). Did the X11 server die?"
// or "The X11 connection broke: WHAT (code N)"; empty for any other text.
QString brokenConnectionCode(const QString& message)
{
    const QString head = QStringLiteral("The X11 connection broke");
    if (!message.startsWith(head))
        return {};
    const QStringView rest = QStringView(message).mid(head.size());
    const auto digitsBetween = [](QStringView text, QStringView open, QStringView close) {
        if (!text.startsWith(open) || !text.endsWith(close))
            return QString();
        const QStringView code = text.mid(open.size(), text.size() - open.size() - close.size());
        const bool digits = !code.isEmpty() && std::all_of(code.begin(), code.end(),
                                                           [](QChar c) { return c.isDigit(); });
        return digits ? code.toString() : QString();
    };
    const QString fromLoop = digitsBetween(rest, u" (error ", u"). Did the X11 server die?");
    if (!fromLoop.isEmpty())
        return fromLoop;
    const qsizetype codeAt = rest.lastIndexOf(u" (code ");
    if (!rest.startsWith(u": ") || codeAt < 0)
        return {};
    return digitsBetween(rest.mid(codeAt), u" (code ", u")");
}

} // namespace

QtWarning classifyWarning(const QString& message)
{
    // Qt's words on Unix and on Windows (qthread_unix.cpp, qthread_win.cpp).
    if (message.startsWith(u"QThread::start: Thread creation error") ||
        message.startsWith(u"QThread::start: Failed to create thread"))
        return QtWarning::ThreadRefused;
    // Qt's words for its X11 connection that libxcb closed, with the code
    // XCB_CONN_CLOSED_MEM_INSUFFICIENT (3) when it was for want of memory:
    // from its event loop, which then exits with 1, and from Xlib's handler
    // of a broken connection, which ends the process with 1 as well. No box
    // can show without the connection.
    const QString code = brokenConnectionCode(message);
    if (!code.isEmpty())
        return code == u"3" ? QtWarning::WindowSystemOutOfMemory : QtWarning::WindowSystemLost;
    return QtWarning::Other;
}

namespace {

// In the box when it can show, on the error output when not.
[[noreturn]] void report(std::size_t bytes)
{
    const auto* application = QCoreApplication::instance();
    const bool onApplicationThread =
        application && application->thread() == QThread::currentThread();
    if (!inBox || !onApplicationThread || reporting.test_and_set())
        reportExhaustedMemory(bytes);
    inBox(bytes);
    reportExhaustedMemory(bytes); // the box's own promise not to return, kept
}

} // namespace

void reportExhaustedMemory(std::size_t bytes)
{
    // One report, whichever threads ran out at once.
    platform::claimTheEnd();
    // Nothing allocated here: there may be nothing left to allocate.
    if (bytes == 0) {
        std::fwrite(unknownSize.constData(), 1, static_cast<std::size_t>(unknownSize.size()),
                    stderr);
    } else {
        char size[24];
        const int length = std::snprintf(size, sizeof size, "%zu", bytes);
        std::fwrite(before.constData(), 1, static_cast<std::size_t>(before.size()), stderr);
        std::fwrite(size, 1, static_cast<std::size_t>(length), stderr);
        std::fwrite(after.constData(), 1, static_cast<std::size_t>(after.size()), stderr);
    }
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
    switch (classifyWarning(message)) {
    case QtWarning::WindowSystemOutOfMemory:
        reportExhaustedMemory(0);
    case QtWarning::ThreadRefused:
        report(stack);
    case QtWarning::WindowSystemLost:
    case QtWarning::Other:
        return;
    }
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
    unknownSize = ui::fromCp936(FatalError::report(Memory::message(0), 0)).toLocal8Bit();
    // A fault of Qt's own code (a null picture it writes to) while the
    // address space is used up: the same report, of a size not known there.
    platform::reportFaultsWithoutMemory(unknownSize);
    previous = qInstallMessageHandler(&handler);
    // Qt's own code tells of memory it could not have by std::bad_alloc
    // (qBadAlloc), which nothing of Qt's catches: the report, not an abort.
    // The size asked for is not known there.
    std::set_terminate([] {
        if (const std::exception_ptr thrown = std::current_exception()) {
            try {
                std::rethrow_exception(thrown);
            } catch (const std::bad_alloc&) {
                report(0);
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
