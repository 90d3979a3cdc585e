#include "desktop_platform_cases.h"

#include "shell/desktop_platform.h"
#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

// How the desktop platform hands addresses on under Linux: on a machine that
// has nothing to open an address with, and with a handler that records what
// it is given.
namespace {

using processes::childrenOf;
using processes::numbersIn;
using processes::threadCount;

// An environment variable set for as long as this lives; then it is what it
// was before, set or not, whether the test got to its end or not.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_before(qgetenv(name))
    {
        qputenv(m_name, value);
    }
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_before);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_before;
};

class LinuxDesktopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.isValid());
        for (const char* name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS",
              "XDG_CURRENT_DESKTOP", "BROWSER", "DESKTOP_SESSION"})
            qunsetenv(name);
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_DATA_DIRS", m_home.filePath("none").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", m_home.filePath("none").toLocal8Bit());
        m_path = qgetenv("PATH");
    }
    void cleanup() { qputenv("PATH", m_path); }

    void nothingToOpenWith()
    {
        shell::DesktopPlatform platform;
        QVERIFY(!platform.openAddress("https://www.example.com/xuexi/?soft"));
        qputenv("PATH", m_home.filePath("empty-bin").toLocal8Bit());
        QVERIFY(!platform.startBrowser("https://www.example.com/xuexi/?soft"));
    }

    // Only web addresses reach a browser, as its one argument.
    void browserGetsTheAddressAsOneArgument_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("started");
        QTest::newRow("web address") << QByteArray("https://www.example.com/xuexi/?soft") << true;
        QTest::newRow("shell characters stay inside the argument")
            << QByteArray("https://www.example.com/xuexi/?soft;touch%20x") << true;
        QTest::newRow("an option is not an address") << QByteArray("--version") << false;
        QTest::newRow("a local file is not an address")
            << QByteArray("file:///etc/passwd") << false;
        QTest::newRow("no host") << QByteArray("https:///xuexi") << false;
    }
    void browserGetsTheAddressAsOneArgument()
    {
        QFETCH(QByteArray, address);
        QFETCH(bool, started);
        const QString bin = m_home.filePath("bin");
        QDir().mkpath(bin);
        const QString record = m_home.filePath("record");
        QFile::remove(record);
        writeRecorder(bin + "/sensible-browser", record);
        qputenv("PATH", bin.toLocal8Bit());

        shell::DesktopPlatform platform;
        QCOMPARE(platform.startBrowser(address), started);
        if (!started) {
            QTest::qWait(200);
            QVERIFY(!QFile::exists(record));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record) && QFileInfo(record).size() > 0, 60000);
        QFile result(record);
        QVERIFY(result.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = result.readAll().split('\n');
        QCOMPARE(lines.value(0), QByteArray("1"));
        QCOMPARE(lines.value(1), address);
    }

    // A handler named in the user's mimeapps.list: the address goes to
    // xdg-open as its one argument.
    void handlerNamedInTheMimeSettings()
    {
        const QString config = m_home.filePath("config");
        QDir().mkpath(config);
        const ScopedVariable configHome("XDG_CONFIG_HOME", config.toLocal8Bit());
        const ScopedVariable dataHome("XDG_DATA_HOME", m_home.filePath("data").toLocal8Bit());
        const QString bin = m_home.filePath("open-bin");
        QDir().mkpath(bin);
        const QString record = m_home.filePath("opened");
        writeRecorder(bin + "/xdg-open", record);
        qputenv("PATH", bin.toLocal8Bit());

        shell::DesktopPlatform platform;
        const QByteArray address = "https://www.example.com/xuexi/?soft";
        QVERIFY(!platform.openAddress(address)); // nothing named yet

        QFile list(config + "/mimeapps.list");
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\nx-scheme-handler/https=browser.desktop\n");
        list.close();
        QVERIFY(platform.openAddress(address));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record) && QFileInfo(record).size() > 0, 60000);
        QFile result(record);
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll().split('\n').mid(0, 2), (QList<QByteArray>{"1", address}));
    }

    // What is started is on its own: a session of its own (a terminal's
    // Ctrl+C does not reach it), nothing to read or write, and once it has
    // ended it leaves no zombie behind.
    void startedProgramIsDetached()
    {
        const QString bin = m_home.filePath("detached-bin");
        QDir().mkpath(bin);
        const QString record = m_home.filePath("detached");
        QFile script(bin + "/sensible-browser");
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                                    "{ echo $$; cut -d' ' -f6 /proc/$$/stat; echo \"$fds\"; }"
                                    " > '%1.part'\nmv '%1.part' '%1'\n")
                         .arg(record)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", bin.toLocal8Bit() + ":/usr/bin:/bin");

        shell::DesktopPlatform platform;
        QVERIFY(platform.startBrowser("https://www.example.com/xuexi/?soft"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 60000);
        QFile result(record);
        QVERIFY(result.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = result.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[1], lines[0]); // the session leader
        QVERIFY(lines[1].toLong() != getsid(0));
        for (int fd = 2; fd < 5; ++fd)
            QCOMPARE(lines[fd], QByteArray("/dev/null"));
        QTRY_VERIFY_WITH_TIMEOUT(childrenOf(getpid()).isEmpty(), 60000);
    }

    // Browsers that stay open as long as the person uses them (xdg-open
    // waits for them): starting many costs no thread, no open handle and no
    // child each; what was started is no child of the program at all.
    void programsThatKeepRunningCostNothing()
    {
        const QString bin = m_home.filePath("staying-bin");
        QDir().mkpath(bin);
        const QString pids = m_home.filePath("staying-pids");
        QFile script(bin + "/sensible-browser");
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexec sleep 600\n").arg(pids).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", bin.toLocal8Bit() + ":/usr/bin:/bin");

        const auto endThem = [&] {
            for (const int pid : numbersIn(pids))
                kill(pid, SIGTERM);
        };
        auto onFailure = qScopeGuard(endThem);
        shell::DesktopPlatform platform;
        QVERIFY(platform.startBrowser("https://www.example.com/xuexi/?soft"));
        QTRY_COMPARE_WITH_TIMEOUT(numbersIn(pids).size(), 1, 60000);
        const int threads = threadCount();
        QVERIFY(threads > 0);
        const int handles =
            QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size();
        const int starts = 20;
        for (int i = 0; i < starts; ++i)
            QVERIFY(platform.startBrowser("https://www.example.com/xuexi/?soft"));
        QTRY_COMPARE_WITH_TIMEOUT(numbersIn(pids).size(), starts + 1, 60000);
        for (const int pid : numbersIn(pids))
            QVERIFY2(kill(pid, 0) == 0, "every browser started keeps running");
        QCOMPARE(childrenOf(getpid()).size(), 0);
        QCOMPARE(threadCount(), threads);
        QCOMPARE(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size(),
                 handles);

        onFailure.dismiss();
        endThem();
    }

private:
    // A stand-in program that writes its argument count and arguments to `record`.
    static void writeRecorder(const QString& path, const QString& record)
    {
        QFile script(path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1'\n")
                         .arg(record)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_home;
    QByteArray m_path;
};

} // namespace

std::unique_ptr<QObject> systemDesktopCases()
{
    return std::make_unique<LinuxDesktopTest>();
}

#include "desktop_platform_linux.moc"
