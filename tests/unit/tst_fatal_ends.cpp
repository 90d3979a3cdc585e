// How the process ends when memory runs out under it: a library that aborts
// or faults once the address space is used up ends it with the report of
// exhausted memory and -1, and when two threads run out at once there is one
// report and the report's exit code. Each case runs in a child process, this
// program started again with the case's name.
#include "shell/thread_watch.h"
#include "support/address_space.h"
#include "support/processes.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Far beyond what a busy machine needs to start a small program.
constexpr auto kDeadline = 120s;
constexpr auto kSignalDeadline = 30s;
constexpr char kReady[] = "ready\n";

// ---- the child's side ----------------------------------------------------

void useUpAddressSpace()
{
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = 2048ull * 1024 * 1024;
    setrlimit(RLIMIT_AS, &limit);
    for (std::size_t chunk = 64u * 1024 * 1024; chunk >= 4096; chunk /= 2) {
        while (mmap(nullptr, chunk, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1,
                    0) != MAP_FAILED) {
        }
    }
}

void fault()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

// The error output, a pipe the parent does not read yet, filled: the next
// write to it waits until the parent reads.
void fillErrorOutput()
{
    const int flags = fcntl(STDERR_FILENO, F_GETFL);
    fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
    const char filler[4096] = {};
    while (write(STDERR_FILENO, filler, sizeof filler) > 0) {
    }
    fcntl(STDERR_FILENO, F_SETFL, flags);
}

[[noreturn]] void runCase(const QByteArray& name)
{
    shell::watchThreadStarts(8u * 1024 * 1024);
    if (name == "abort, address space used up") {
        useUpAddressSpace();
        std::abort();
    }
    if (name == "fault, address space used up") {
        useUpAddressSpace();
        fault();
    }
    if (name == "abort, memory to spare")
        std::abort();
    if (name == "fault, memory to spare")
        fault();
    if (name.startsWith("sent by another process")) {
        // The parent sends the signal once it reads this.
        (void)!write(STDERR_FILENO, kReady, sizeof kReady - 1);
        for (;;)
            pause();
    }
    if (name == "abort while another thread writes its report") {
        fillErrorOutput();
        std::atomic<pid_t> reporter{0};
        std::thread([&reporter] {
            reporter = gettid();
            shell::reportExhaustedMemory(1234);
        }).detach();
        // Once it sleeps, it has claimed the end and waits in its write.
        while (reporter == 0 || processes::stateOf(reporter) != 'S')
            std::this_thread::sleep_for(1ms);
        std::abort(); // with memory to spare: on its own, a plain abort
    }
    std::_Exit(3);
}

// ---- the parent's side ---------------------------------------------------

struct Ended
{
    int status = 0;
    QByteArray errorOutput;
    QString why; // when the child did not end as a case can
};

// Whether the child's main thread is in a handler of SIGABRT: it blocks the
// signal it handles.
bool inAbortHandler(pid_t child)
{
    QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(child));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigBlk:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGABRT - 1)) & 1;
    }
    return false;
}

// Gone, or a zombie: it has ended, and waits to be reaped.
bool hasEnded(pid_t child)
{
    const char state = processes::stateOf(child);
    return state == 0 || state == 'Z';
}

// `send`: a signal sent to the child once it is ready, 0 for none.
Ended runChild(const QByteArray& name, bool readOnceInHandler, int send = 0)
{
    Ended ended;
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {0, {}, QStringLiteral("no pipe")};
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe[1], STDERR_FILENO);
        close(pipe[0]);
        close(pipe[1]);
        execl(self.constData(), self.constData(), "--child", name.constData(), nullptr);
        _exit(4);
    }
    close(pipe[1]);
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    if (readOnceInHandler) {
        // Until then, or until it has ended another way, which the status tells.
        while (!inAbortHandler(child) && !hasEnded(child) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        if (!inAbortHandler(child) && !hasEnded(child)) {
            kill(child, SIGKILL);
            ended.why = QStringLiteral("the child's abort never reached its handler");
        }
    }
    char buffer[65536];
    bool sentOnce = false;
    for (;;) {
        pollfd readable{pipe[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            kill(child, SIGKILL);
            ended.why =
                QStringLiteral("the child did not end in time%1; it wrote %2")
                    .arg(sentOnce ? QStringLiteral(" (the signal sent was swallowed)") : QString())
                    .arg(QString::fromUtf8(ended.errorOutput.right(400)));
            break;
        }
        const ssize_t got = read(pipe[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        ended.errorOutput.append(buffer, got);
        if (send != 0 && ended.errorOutput.contains(kReady)) {
            kill(child, send);
            send = 0;
            sentOnce = true;
            // Delivering a signal takes no time at all, even on a busy machine.
            deadline = std::min(deadline, std::chrono::steady_clock::now() + kSignalDeadline);
        }
    }
    close(pipe[0]);
    waitpid(child, &ended.status, 0);
    ended.errorOutput.replace('\0', QByteArray());
    return ended;
}

// The reports of a refusal of `bytes`, 0 for one whose size is not known.
int reports(const QByteArray& errorOutput, qulonglong bytes)
{
    static const QRegularExpression report(QStringLiteral(
        "运行时出错!\\r?\\n\\r?\\n错误信息：(?:分配 (\\d+) 字节内存失败|分配内存失败)!"));
    int count = 0;
    auto matches = report.globalMatch(QString::fromUtf8(errorOutput));
    while (matches.hasNext()) {
        const QString size = matches.next().captured(1);
        if (size.isEmpty() ? bytes == 0 : size.toULongLong() == bytes && bytes != 0)
            ++count;
    }
    return count;
}

} // namespace

class FatalEndsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsAsMemoryAllows_data()
    {
        QTest::addColumn<bool>("smallAddressSpace");
        QTest::addColumn<int>("signal"); // 0: the report's exit code, -1
        QTest::addColumn<qulonglong>("reported");
        QTest::addColumn<int>("sent"); // sent by the parent once the child is ready
        QTest::newRow("abort, address space used up") << true << 0 << 0ull << 0;
        QTest::newRow("fault, address space used up") << true << 0 << 0ull << 0;
        QTest::newRow("abort, memory to spare") << false << int(SIGABRT) << 0ull << 0;
        QTest::newRow("fault, memory to spare") << false << int(SIGSEGV) << 0ull << 0;
        // The first signal ends it: a handler that only returns would swallow it.
        for (const int signal : {SIGSEGV, SIGBUS, SIGABRT}) {
            const QByteArray name = "sent by another process: " + QByteArray(strsignal(signal));
            QTest::newRow(name.constData()) << false << signal << 0ull << signal;
        }
        QTest::newRow("abort while another thread writes its report") << false << 0 << 1234ull << 0;
    }

    void endsAsMemoryAllows()
    {
        QFETCH(bool, smallAddressSpace);
        QFETCH(int, signal);
        QFETCH(qulonglong, reported);
        QFETCH(int, sent);
        if (smallAddressSpace && kAddressSanitizer)
            QSKIP("AddressSanitizer cannot run in a small address space");
        const QByteArray name = QTest::currentDataTag();
        const Ended ended = runChild(name, name.startsWith("abort while"), sent);
        QVERIFY2(ended.why.isEmpty(), qPrintable(ended.why));
        if (signal != 0 && kAddressSanitizer && signal != SIGABRT) {
            // The sanitizer's own handler had the fault before ours, and
            // ends the process its way.
            QCOMPARE(reports(ended.errorOutput, 0), 0);
            return;
        }
        if (signal != 0) {
            QVERIFY2(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == signal,
                     qPrintable(QStringLiteral("status %1").arg(ended.status)));
            QCOMPARE(reports(ended.errorOutput, 0), 0);
            return;
        }
        QVERIFY2(WIFEXITED(ended.status),
                 qPrintable(QStringLiteral("ended by signal %1; it wrote %2")
                                .arg(WTERMSIG(ended.status))
                                .arg(QString::fromUtf8(ended.errorOutput.right(400)))));
        QCOMPARE(WEXITSTATUS(ended.status), 255);
        QCOMPARE(reports(ended.errorOutput, reported), 1);
    }
};

// What the watch makes of each of Qt's warnings it acts on, in Qt's own
// words (qthread_unix.cpp, qthread_win.cpp, qxcbconnection.cpp,
// qxcbconnection_basic.cpp): a Qt whose wording changed fails here.
class QtWordingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classified_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        const auto row = [](const char* name, const QString& message, shell::QtWarning kind) {
            QTest::newRow(name) << message << int(kind);
        };
        row("a thread refused, as Qt says it here", refusedThreadWarning(),
            shell::QtWarning::ThreadRefused);
        row("a thread refused on Windows",
            QStringLiteral("QThread::start: Failed to create thread (Not enough memory)"),
            shell::QtWarning::ThreadRefused);
        row("X11 connection broke in the event loop, out of memory",
            QStringLiteral("The X11 connection broke (error 3). Did the X11 server die?"),
            shell::QtWarning::WindowSystemOutOfMemory);
        row("X11 connection broke in Xlib, out of memory",
            QStringLiteral("The X11 connection broke: Out of memory (code 3)"),
            shell::QtWarning::WindowSystemOutOfMemory);
        row("X11 server gone, in the event loop",
            QStringLiteral("The X11 connection broke (error 1). Did the X11 server die?"),
            shell::QtWarning::WindowSystemLost);
        row("X11 server gone, in Xlib",
            QStringLiteral("The X11 connection broke: I/O error (code 1)"),
            shell::QtWarning::WindowSystemLost);
        row("X11 request too long",
            QStringLiteral("The X11 connection broke (error 4). Did the X11 server die?"),
            shell::QtWarning::WindowSystemLost);
        row("another warning", QStringLiteral("QWidget::setLayout: Attempting to set QLayout"),
            shell::QtWarning::Other);
        row("a code with more words after it",
            QStringLiteral("The X11 connection broke (error 3). Did the X11 server die? Yes"),
            shell::QtWarning::Other);
    }

    void classified()
    {
        QFETCH(QString, message);
        QFETCH(int, kind);
        QVERIFY2(!message.isEmpty(), "Qt said nothing of the thread it could not start");
        QCOMPARE(int(shell::classifyWarning(message)), kind);
    }

private:
    // Qt's own warning for a thread it could not start: one whose stack
    // does not fit in what is left of the address space.
    static QString refusedThreadWarning()
    {
        static QString said;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                if (text.startsWith(u"QThread::start"))
                    said = text;
            });
        std::unique_ptr<QThread> thread(QThread::create([] {}));
        thread->setStackSize(1024u * 1024 * 1024);
        {
            address_space::Limit limit(256u * 1024 * 1024);
            thread->start();
        }
        thread->wait();
        qInstallMessageHandler(previous);
        return said;
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        runCase(argv[2]);
    QCoreApplication application(argc, argv);
    FatalEndsTest ends;
    QtWordingsTest wordings;
    return QTest::qExec(&ends, argc, argv) | QTest::qExec(&wordings, argc, argv);
}

#include "tst_fatal_ends.moc"
