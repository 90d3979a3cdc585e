#include "support/fake_platform.h"
#include "support/program_fixture.h"

#include "content/texts.h"
#include "shell/fatal_error.h"
#include "shell/window_stack.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <map>
#include <string>

using shell::WindowId;

namespace {

// A window with no controls, only its events bound.
ui::WindowLayout bareWindow(const char* name, QSize outerSize,
                            std::vector<ui::Binding> bindings = {})
{
    ui::WindowLayout layout{};
    layout.name = name;
    layout.outerSize = outerSize;
    layout.bindings = std::move(bindings);
    return layout;
}

// Two bare windows and a stack over them, with handlers the test sets by name.
struct Stack
{
    explicit Stack(const ui::WindowLayout* first = &kFirst,
                   const ui::WindowLayout* second = &kSecond)
        : fatal(platform), stack({first, second}, services, fatal)
    {
        services.handler = [this](const char* name) -> ui::Handler {
            const auto it = handlers.find(name);
            return it == handlers.end() ? ui::Handler() : it->second;
        };
    }

    static inline const ui::WindowLayout kFirst = bareWindow("first", {300, 200});
    static inline const ui::WindowLayout kSecond = bareWindow("second", {200, 100});

    FakePlatform platform;
    shell::FatalError fatal;
    std::map<std::string, ui::Handler> handlers;
    ui::Services services;
    shell::WindowStack stack;
};

// The text of the fatal report `action` ends the process with; empty if none.
template <class Action> QByteArray fatalText(FakePlatform& platform, Action action)
{
    try {
        action();
    } catch (const ProcessExit&) {
        return platform.boxes.empty() ? QByteArray("no box") : platform.boxes.back().text;
    }
    return {};
}

// A click that goes through Qt's input path, where a blocked window drops it.
void clickThroughQt(QWidget& window, QPoint at)
{
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
}

} // namespace

class WindowStackTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readable_data()
    {
        static const ui::WindowLayout bound =
            bareWindow("bound", {100, 100}, {{nullptr, ui::Event::Created, "known"}});
        static const ui::WindowLayout unknown =
            bareWindow("unknown", {100, 100}, {{nullptr, ui::Event::Created, "nobody"}});
        QTest::addColumn<const ui::WindowLayout*>("second");
        QTest::addColumn<bool>("readable");
        QTest::newRow("bare") << &Stack::kSecond << true;
        QTest::newRow("known handler") << &bound << true;
        QTest::newRow("unknown handler") << &unknown << false;
        QTest::newRow("no layout") << static_cast<const ui::WindowLayout*>(nullptr) << false;
    }
    void readable()
    {
        QFETCH(const ui::WindowLayout*, second);
        QFETCH(bool, readable);
        Stack s(&Stack::kFirst, second);
        s.handlers["known"] = [] {};
        QCOMPARE(s.stack.readable(), readable);
        if (!second)
            QVERIFY(!s.stack.load(WindowId::Preview, false));
    }

    void windowThatIsNotOpenIsFatal()
    {
        Stack s;
        QCOMPARE(fatalText(s.platform, [&] { s.stack.window(WindowId::Launcher); }),
                 shell::FatalError::report(content::kErrorWindowNotOpen, 0));
    }

    // Loading an open window again shows the same window, out of the minimised
    // state, without a second created event.
    void loadingAnOpenWindowAgain()
    {
        static const ui::WindowLayout counted =
            bareWindow("counted", {300, 200}, {{nullptr, ui::Event::Created, "made"}});
        Stack s(&counted);
        int made = 0;
        s.handlers["made"] = [&] { ++made; };
        QVERIFY(s.stack.load(WindowId::Launcher, false));
        ui::Window* first = &s.stack.window(WindowId::Launcher);
        first->showMinimized();
        QVERIFY(s.stack.load(WindowId::Launcher, false));
        QCOMPARE(&s.stack.window(WindowId::Launcher), first);
        QVERIFY(!first->isMinimized());
        QCOMPARE(made, 1);
    }

    // A window that closes itself in its created event, before it is shown,
    // is as one that could not be loaded: the load returns at once, with or
    // without modality, and leaves the other window as it was.
    void windowClosedByItsCreatedEvent_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::newRow("modal") << true;
        QTest::newRow("modeless") << false;
    }
    void windowClosedByItsCreatedEvent()
    {
        QFETCH(bool, modal);
        static const ui::WindowLayout selfClosing =
            bareWindow("self-closing", {200, 100}, {{nullptr, ui::Event::Created, "close"}});
        Stack s(&Stack::kFirst, &selfClosing);
        s.handlers["close"] = [&] { s.stack.window(WindowId::Preview).close(); };
        QVERIFY(s.stack.load(WindowId::Launcher, false));
        // A load that does not return is ended from its own loop, and said so.
        bool stuck = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, qApp, [&] {
            stuck = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(10000);
        const bool loaded = s.stack.load(WindowId::Preview, modal);
        QVERIFY2(!stuck, "the load waited for a window that had closed");
        QVERIFY(!loaded);
        QVERIFY(!s.stack.isOpen(WindowId::Preview));
        ui::Window& first = s.stack.window(WindowId::Launcher);
        QVERIFY(first.isEnabled());
        QVERIFY(QGuiApplication::modalWindow() == nullptr);
        const auto shown = [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == "self-closing" && widget->isVisible())
                    return true;
            }
            return false;
        };
        QVERIFY(!shown());
    }

    // While the modal window's loop runs, the other takes no input that goes
    // through Qt; once it has closed, the other takes it again.
    void modalWindowBlocksTheOther()
    {
        static const ui::WindowLayout clickable = [] {
            ui::WindowLayout layout = bareWindow(
                "clickable", {300, 200}, {{"box", ui::Event::LeftButtonPressed, "pressed"}});
            layout.controls = {{"box", nullptr, -1, {0, 0, 300, 200}, ui::PictureBoxSettings{}}};
            return layout;
        }();
        Stack s(&clickable);
        int presses = 0;
        s.handlers["pressed"] = [&] { ++presses; };
        QVERIFY(s.stack.load(WindowId::Launcher, false));
        ui::Window& first = s.stack.window(WindowId::Launcher);
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QTRY_VERIFY(!first.justShown()); // a press just after showing is taken for a double-click
        clickThroughQt(first, {10, 10});
        QCOMPARE(presses, 1);

        int pressesInside = -1;
        bool enabledInside = true;
        whenEventLoopRuns([&] {
            enabledInside = first.isEnabled();
            clickThroughQt(first, {60, 60});
            pressesInside = presses;
            s.stack.window(WindowId::Preview).close();
        });
        QVERIFY(s.stack.load(WindowId::Preview, true)); // returns once it has closed
        QVERIFY(!enabledInside);
        QCOMPARE(pressesInside, 1);
        QVERIFY(first.isEnabled());
        QVERIFY(!s.stack.isOpen(WindowId::Preview));
        QTRY_VERIFY(QGuiApplication::modalWindow() == nullptr); // the closed one has gone
        clickThroughQt(first, {110, 110});
        QCOMPARE(presses, 2);
    }

    void mainLoopRunsWhileAWindowIsOpen()
    {
        Stack s;
        QCOMPARE(s.stack.run(), 0); // nothing open: back at once

        Stack t;
        QVERIFY(t.stack.load(WindowId::Launcher, false));
        whenEventLoopRuns([&] { t.stack.window(WindowId::Launcher).close(); });
        QCOMPARE(t.stack.run(), 0);
        QVERIFY(!t.stack.isOpen(WindowId::Launcher));
    }

    // The last window closing while a modal loop runs inside the main loop
    // ends the main loop too, once the modal load has returned.
    void lastWindowClosingInsideAModalLoopEndsTheMainLoop()
    {
        Stack s;
        QVERIFY(s.stack.load(WindowId::Launcher, false));
        bool modalReturned = false;
        whenEventLoopRuns([&] {
            whenEventLoopRuns([&] {
                ui::Window& first = s.stack.window(WindowId::Launcher);
                s.stack.window(WindowId::Preview).close();
                first.close();
            });
            modalReturned = s.stack.load(WindowId::Preview, true);
        });
        QCOMPARE(s.stack.run(), 0);
        QVERIFY(modalReturned);
        QVERIFY(!s.stack.isOpen(WindowId::Launcher));
        QVERIFY(!s.stack.isOpen(WindowId::Preview));
    }
};

QTEST_MAIN(WindowStackTest)
#include "tst_window_stack.moc"
