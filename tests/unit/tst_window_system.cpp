#include "platform/window_system.h"

#include <QTest>

#include <cstdlib>

// The window system chosen from a session's variables, before Qt starts.
class WindowSystemTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("chosenByUser");
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<bool>("onX11");

        // Unset variables are empty here.
        QTest::newRow("X11 session") << QByteArray("x11") << QByteArray() << QByteArray(":0")
                                     << QByteArray() << QByteArray() << true;
        QTest::newRow("Wayland session with Xwayland")
            << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":1") << QByteArray()
            << QByteArray("xcb;wayland") << true;
        QTest::newRow("Wayland socket, session type unset, Xwayland")
            << QByteArray() << QByteArray("wayland-0") << QByteArray(":1") << QByteArray()
            << QByteArray("xcb;wayland") << true;
        QTest::newRow("Wayland session without Xwayland")
            << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray() << QByteArray()
            << QByteArray() << false;
        QTest::newRow("the user's choice of wayland stands")
            << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":1")
            << QByteArray("wayland") << QByteArray("wayland") << false;
        QTest::newRow("the user's choice of xcb stands")
            << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":1")
            << QByteArray("xcb") << QByteArray("xcb") << true;
        QTest::newRow("offscreen") << QByteArray("x11") << QByteArray() << QByteArray(":0")
                                   << QByteArray("offscreen") << QByteArray("offscreen") << false;
        QTest::newRow("no display at all") << QByteArray() << QByteArray() << QByteArray()
                                           << QByteArray() << QByteArray() << false;
    }

    void choice()
    {
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, chosenByUser);
        QFETCH(QByteArray, platform);
        QFETCH(bool, onX11);
        set("XDG_SESSION_TYPE", sessionType);
        set("WAYLAND_DISPLAY", wayland);
        set("DISPLAY", display);
        set("QT_QPA_PLATFORM", chosenByUser);

        platform::chooseWindowSystem();

        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), platform);
        QCOMPARE(platform::runsOnX11(), onX11);
    }

private:
    static void set(const char* name, const QByteArray& value)
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
};

QTEST_GUILESS_MAIN(WindowSystemTest)
#include "tst_window_system.moc"
