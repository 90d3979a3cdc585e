#include "desktop_platform_cases.h"

#include "shell/desktop_platform.h"

#include <QTest>

// What the desktop platform does the same way on every system; each system's
// own way of handing an address on is tested in desktop_platform_<system>.cpp,
// run by the same program.
class DesktopPlatformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Checked before any system is asked: only web addresses reach a browser,
    // and only they and mailto addresses are opened.
    void refusesWhatIsNotAnAddressForIt_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("an option") << QByteArray("--version") << false;
        QTest::newRow("a local file") << QByteArray("file:///etc/passwd") << false;
        QTest::newRow("no host") << QByteArray("https:///xuexi") << false;
        QTest::newRow("a program's scheme") << QByteArray("ms-settings:display") << false;
        QTest::newRow("a mail address is opened, not browsed")
            << QByteArray("mailto:someone@example.com") << true;
    }
    void refusesWhatIsNotAnAddressForIt()
    {
        QFETCH(QByteArray, address);
        QFETCH(bool, opens);
        shell::DesktopPlatform platform;
        QVERIFY(!platform.startBrowser(address));
        if (!opens)
            QVERIFY(!platform.openAddress(address));
    }

    void generatorStartsFromAFixedState()
    {
        shell::DesktopPlatform a, b;
        QList<int> first, second;
        for (int i = 0; i < 20; ++i) {
            first << a.randomBetween(0, 15);
            second << b.randomBetween(0, 15);
        }
        QCOMPARE(first, second);
        a.seedRandom(12345);
        b.seedRandom(12345);
        QCOMPARE(a.randomBetween(0, 15), b.randomBetween(0, 15));
    }

    void drawsCoverTheRangeEvenly()
    {
        shell::DesktopPlatform platform;
        platform.seedRandom(platform.tickCount());
        int counts[16] = {};
        const int draws = 16000;
        for (int i = 0; i < draws; ++i) {
            const int r = platform.randomBetween(0, 15);
            QVERIFY(r >= 0 && r <= 15);
            ++counts[r];
        }
        for (int c : counts)
            QVERIFY2(c > 800 && c < 1200, qPrintable(QString::number(c)));
    }

    void clockIsToTheSecond()
    {
        shell::DesktopPlatform platform;
        QCOMPARE(platform.localNow().time().msec(), 0);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    DesktopPlatformTest shared;
    int failed = QTest::qExec(&shared, argc, argv);
    const std::unique_ptr<QObject> system = systemDesktopCases();
    failed += QTest::qExec(system.get(), argc, argv);
    return failed;
}

#include "tst_desktop_platform.moc"
