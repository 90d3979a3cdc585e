#include "desktop_platform_cases.h"

#include "platform/windows/command_line.h"
#include "shell/desktop_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <shellapi.h>

#include <string>

// How the desktop platform hands addresses on under Windows: the browser's
// command line, and the program the user's settings name for web addresses,
// here a stand-in that records what it is given.
namespace {

// The setting for https addresses, taken back at the end. Through the merged
// view of the classes: Wine's has no per-user part, Windows writes the user's.
class HttpsHandler
{
public:
    explicit HttpsHandler(const QString& command)
    {
        m_saved = read(&m_had);
        write(command);
    }
    ~HttpsHandler()
    {
        if (m_had)
            write(m_saved);
        else
            RegDeleteTreeW(HKEY_CLASSES_ROOT, kKey);
    }

private:
    static constexpr const wchar_t* kKey = L"https\\shell\\open\\command";

    static QString read(bool* had)
    {
        wchar_t value[2048];
        DWORD size = sizeof value;
        *had = RegGetValueW(HKEY_CLASSES_ROOT, kKey, nullptr, RRF_RT_REG_SZ, nullptr, value,
                            &size) == ERROR_SUCCESS;
        return *had ? QString::fromWCharArray(value) : QString();
    }
    static void write(const QString& command)
    {
        const std::wstring value = command.toStdWString();
        RegSetKeyValueW(HKEY_CLASSES_ROOT, kKey, nullptr, REG_SZ, value.c_str(),
                        DWORD((value.size() + 1) * sizeof(wchar_t)));
    }

    QString m_saved;
    bool m_had = false;
};

QStringList splitByWindows(const QString& line)
{
    int count = 0;
    wchar_t** parts = CommandLineToArgvW(reinterpret_cast<const wchar_t*>(line.utf16()), &count);
    QStringList result;
    for (int i = 0; i < count; ++i)
        result << QString::fromWCharArray(parts[i]);
    LocalFree(parts);
    return result;
}

class WindowsDesktopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The browser must get the address as one argument, whatever it holds.
    void commandLineSplitsBackIntoItsArguments_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("address") << QStringLiteral("https://www.example.com/xuexi/?soft");
        QTest::newRow("space") << QStringLiteral("two words");
        QTest::newRow("quote") << QStringLiteral("say \"hi\"");
        QTest::newRow("backslash inside") << QStringLiteral("a\\b\\\\c");
        QTest::newRow("backslashes before a quote") << QStringLiteral("a\\\\\"b");
        QTest::newRow("trailing backslashes") << QStringLiteral("end\\\\");
        QTest::newRow("empty") << QString();
        QTest::newRow("shell characters") << QStringLiteral("a&b|c^d%PATH%<e>");
        QTest::newRow("chinese") << QStringLiteral("https://www.example.com/学习?soft");
    }
    void commandLineSplitsBackIntoItsArguments()
    {
        QFETCH(QString, argument);
        const QStringList arguments{QStringLiteral("C:\\Program Files\\Browser\\browser.exe"),
                                    argument, QStringLiteral("after")};
        QCOMPARE(splitByWindows(platform::windowsCommandLine(arguments)), arguments);
    }

    // Both operations reach the program that the settings name for https:
    // the open operation through the shell, the fallback directly.
    void addressReachesTheNamedProgram_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("open") << true;
        QTest::newRow("browser") << false;
    }
    void addressReachesTheNamedProgram()
    {
        QFETCH(bool, open);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString record = dir.filePath(QStringLiteral("record"));
        qputenv("LUMAQI_RECORD", QDir::toNativeSeparators(record).toLocal8Bit());
        const QString recorder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                                          QStringLiteral("/record_arguments.exe"));
        QVERIFY(QFileInfo::exists(recorder));
        HttpsHandler handler(u'"' + recorder + QStringLiteral("\" \"%1\""));

        // A character the shell's own command line would split on.
        const QByteArray address = "https://www.example.com/xuexi/?soft&a=%22b%22";
        shell::DesktopPlatform platform;
        QVERIFY(open ? platform.openAddress(address) : platform.startBrowser(address));
        // Under Wine the record can be there, renamed complete, while the
        // renaming handle still holds it for a moment: opening it waits too.
        QFile result(record);
        QTRY_VERIFY_WITH_TIMEOUT(
            result.isOpen() || (QFileInfo::exists(record) && result.open(QIODevice::ReadOnly)),
            60000);
        const QList<QByteArray> lines = result.readAll().split('\n');
        QCOMPARE(lines.value(0), QByteArray("1"));
        QCOMPARE(lines.value(1), address);
    }
};

} // namespace

std::unique_ptr<QObject> systemDesktopCases()
{
    return std::make_unique<WindowsDesktopTest>();
}

#include "desktop_platform_windows.moc"
