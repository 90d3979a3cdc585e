/*
 * Checks the window layout tables and the windows built from them. Small constexpr tables are
 * judged at compile time, the launcher's and preview's real tables through isReadable, and damaged
 * copies of the launcher's must be turned down. The other tests build windows and look at page
 * visibility, stacking, tab order, focus and presses, or compute a window's position from plain
 * rectangles. Handler names are looked up among the program's own but bound to functions that do
 * nothing, so pressing a control here starts nothing real.
 */
#include "app/handlers.h"
#include "launcher/launcher_layout.h"
#include "preview/preview_layout.h"
#include "shell/order_link.h"
#include "ui/binder.h"
#include "ui/push_button.h"
#include "ui/tabbed_container.h"
#include "ui/window.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include <cstring>
#include <functional>

namespace {

// Answers a name the program knows with a handler that does nothing, and any other with an empty
// one. That emptiness is how a lookup reports an unknown name, so the harmless lambda must not be
// replaced by an empty handler.
ui::Handler knownHandler(const char* name)
{
    for (const auto& [known, function] : app::programHandlers()) {
        // Compares the characters, since equal names in different tables need not share one
        // pointer.
        if (std::strcmp(known, name) == 0)
            return [] {};
    }
    return {};
}

// What a window needs from outside, without side effects: links count as opened though nothing is
// launched, and no one is told of exhausted memory.
ui::Services services()
{
    return {.handler = &knownHandler,
            .openLink = [](const QByteArray&) { return true; },
            .exhausted = {}};
}

// Returns a reference into the given layout, so assigning through it changes that layout. It holds
// only until the list of controls is reordered or resized.
ui::ControlLayout& named(ui::WindowLayout& layout, const char* name)
{
    for (ui::ControlLayout& control : layout.controls) {
        if (std::strcmp(control.name, name) == 0)
            return control;
    }
    // Ends the whole program rather than failing one row: a damage that found no control to damage
    // would prove nothing.
    qFatal("no control %s", name);
}

// What the compiler refuses in a window's tables, as the build checks them.
namespace compiled {
using ui::Event;
using ui::LayoutFault;
constexpr const char* kHandlers[] = {"known"};
// A null container with page -1 puts a control directly on the window.
constexpr ui::ControlLayout kButtons[] = {
    {"a", nullptr, -1, {0, 0, 10, 10}, ui::ButtonSettings{}},
    {"b", nullptr, -1, {0, 10, 10, 10}, ui::ButtonSettings{}},
};
// The two differ in kind, button and label, yet the shared name alone is the fault.
constexpr ui::ControlLayout kSameNameTwice[] = {
    {"a", nullptr, -1, {0, 0, 10, 10}, ui::ButtonSettings{}},
    {"a", nullptr, -1, {0, 10, 10, 10}, ui::LabelSettings{}},
};
// A null control name binds to the window itself, so this table covers both a window's event and a
// control's.
constexpr ui::Binding kFitting[] = {{nullptr, Event::Created, "known"},
                                    {"b", Event::Clicked, "known"}};
constexpr ui::Binding kMisspelt[] = {{"a", Event::Clicked, "knwon"}};
constexpr ui::Binding kTickOfAButton[] = {{"a", Event::Tick, "known"}};
constexpr ui::Binding kClickOfTheWindow[] = {{nullptr, Event::Clicked, "known"}};
constexpr ui::Binding kNoSuchControl[] = {{"c", Event::Clicked, "known"}};
// The sound table comes first. Each faulty one below departs from it in a single respect, so the
// fault returned can only be the one named.
static_assert(ui::faultAmong(kButtons, kFitting, kHandlers) == LayoutFault::None);
// No bindings are given, so the repeated name is found from the controls alone.
static_assert(ui::faultAmong(kSameNameTwice, {}, kHandlers) == LayoutFault::ControlNameUsedTwice);
static_assert(ui::faultAmong(kButtons, kMisspelt, kHandlers) == LayoutFault::NoSuchHandler);
static_assert(ui::faultAmong(kButtons, kTickOfAButton, kHandlers) ==
              LayoutFault::EventTheControlDoesNotRaise);
// The handler exists and a null name is allowed; what fails is the event, as a window raises
// Created but not Clicked.
static_assert(ui::faultAmong(kButtons, kClickOfTheWindow, kHandlers) ==
              LayoutFault::EventTheControlDoesNotRaise);
static_assert(ui::faultAmong(kButtons, kNoSuchControl, kHandlers) == LayoutFault::NoSuchControl);
} // namespace compiled

} // namespace

using Mutation = std::function<void(ui::WindowLayout&)>;
// Lets a test data column carry a function, so each row can bring its own damage.
Q_DECLARE_METATYPE(Mutation)

class LayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programLayoutsAreReadable()
    {
        // Also the ground for the damage rows below: were the launcher's table unreadable as it
        // stands, every one of them would pass without testing anything.
        QVERIFY(ui::isReadable(launcher::layout(), &knownHandler));
        QVERIFY(ui::isReadable(preview::layout(), &knownHandler));
    }

    // Each damage to the launcher's table must make it unreadable.
    void damagedLayoutIsUnreadable_data()
    {
        QTest::addColumn<Mutation>("damage");
        QTest::newRow("duplicate name") << Mutation([](ui::WindowLayout& l) {
            named(l, launcher::names::kCalculateFast).name = launcher::names::kReadFast;
        });
        QTest::newRow("unknown container") << Mutation([](ui::WindowLayout& l) {
            named(l, launcher::names::kLoadingLabel).container = "选择夹9";
        });
        // Pages count from 0 and the launcher has two, loading page 0 and menu page 1, so 2 is the
        // first number out of range.
        QTest::newRow("page beyond the pages") << Mutation(
            [](ui::WindowLayout& l) { named(l, launcher::names::kLoadingLabel).page = 2; });
        QTest::newRow("label used as container") << Mutation([](ui::WindowLayout& l) {
            named(l, launcher::names::kReadFast).container = launcher::names::kMenuHeading;
        });
        QTest::newRow("button inside a picture box") << Mutation([](ui::WindowLayout& l) {
            ui::ControlLayout& button = named(l, launcher::names::kReadFast);
            // The page is cleared as well, so that the picture box as container is the only thing
            // wrong, not a page number it has no use for.
            button.container = launcher::names::kBanner;
            button.page = -1;
        });
        // Controls must be listed before the container that holds them; exchanging the first and
        // last entries breaks that order.
        QTest::newRow("container listed before what it holds") << Mutation(
            [](ui::WindowLayout& l) { std::swap(l.controls.front(), l.controls.back()); });
        // Control and event go together here, so only the handler's name can be refused.
        QTest::newRow("unknown handler") << Mutation([](ui::WindowLayout& l) {
            l.bindings.push_back({launcher::names::kReadFast, ui::Event::Clicked, "noSuchHandler"});
        });
        // The handler is a real one, which leaves the label's lack of a click as the only fault.
        QTest::newRow("click bound to a label") << Mutation([](ui::WindowLayout& l) {
            l.bindings.push_back({launcher::names::kLoadingLabel, ui::Event::Clicked,
                                  launcher::handlers::kOpenPreview});
        });
        QTest::newRow("tick bound to a button") << Mutation([](ui::WindowLayout& l) {
            l.bindings.push_back(
                {launcher::names::kReadFast, ui::Event::Tick, launcher::handlers::kLoadingStep});
        });
        QTest::newRow("binding to a missing control") << Mutation([](ui::WindowLayout& l) {
            l.bindings.push_back({"按钮9", ui::Event::Clicked, launcher::handlers::kOpenPreview});
        });
        QTest::newRow("window bound to a click") << Mutation([](ui::WindowLayout& l) {
            l.bindings.push_back({nullptr, ui::Event::Clicked, launcher::handlers::kOpenPreview});
        });
        QTest::newRow("no size") << Mutation([](ui::WindowLayout& l) { l.outerSize = {}; });
    }
    void damagedLayoutIsUnreadable()
    {
        QFETCH(Mutation, damage);
        // A copy, because launcher::layout() hands out one shared table that the later rows and
        // tests read too.
        ui::WindowLayout copy = launcher::layout();
        damage(copy);
        QVERIFY(!ui::isReadable(copy, &knownHandler));
    }

    void launcherOpensOnItsLoadingPage()
    {
        auto window = ui::Window::build(launcher::layout(), services());
        QVERIFY(window);
        window->show();
        // Controls are found by object name, which the build takes from the layout. isVisible()
        // also needs every parent to be shown, so a control on a page not in front counts as
        // hidden.
        const auto visible = [&](const char* name) {
            return window->findChild<QWidget*>(QString::fromUtf8(name))->isVisible();
        };
        for (const char* name : {launcher::names::kLoadingLabel, launcher::names::kProgressBar,
                                 launcher::names::kBanner})
            QVERIFY2(visible(name), name);
        for (const char* name :
             {launcher::names::kOrderLink, launcher::names::kIcon, launcher::names::kMenuHeading,
              launcher::names::kReadFast, launcher::names::kCalculateFast,
              launcher::names::kWriteFast, launcher::names::kRememberFast})
            QVERIFY2(!visible(name), name);

        // Turning the page must swap the two groups completely: whatever was visible goes,
        // whatever was hidden appears.
        window->control<ui::TabbedContainer>(launcher::names::kPages)->setCurrentPage(1);
        for (const char* name : {launcher::names::kLoadingLabel, launcher::names::kProgressBar,
                                 launcher::names::kBanner})
            QVERIFY2(!visible(name), name);
        for (const char* name :
             {launcher::names::kOrderLink, launcher::names::kIcon, launcher::names::kMenuHeading,
              launcher::names::kReadFast, launcher::names::kCalculateFast,
              launcher::names::kWriteFast, launcher::names::kRememberFast})
            QVERIFY2(visible(name), name);
    }

    // The first control listed lies on top: the label overlaps the banner's bottom edge.
    void firstListedLiesOnTop()
    {
        auto window = ui::Window::build(launcher::layout(), services());
        window->show();
        auto* tabs = window->control<ui::TabbedContainer>(launcher::names::kPages);
        // childAt() gives the topmost visible child at a point in the container's own coordinates.
        // At y 420 label and banner overlap and the label must win; at y 300 only the banner is
        // there.
        QCOMPARE(tabs->childAt(20, 420)->objectName(),
                 QString::fromUtf8(launcher::names::kLoadingLabel));
        QCOMPARE(tabs->childAt(20, 300)->objectName(), QString::fromUtf8(launcher::names::kBanner));
    }

    void tabOrderFollowsTheLayout_data()
    {
        QTest::addColumn<const ui::WindowLayout*>("layout");
        // The names in the order Tab should reach them, with the first repeated at the end to
        // check that focus wraps round.
        QTest::addColumn<QStringList>("cycle");
        QTest::newRow("launcher menu")
            << &launcher::layout()
            << QStringList{launcher::names::kReadFast, launcher::names::kWriteFast,
                           launcher::names::kCalculateFast, launcher::names::kRememberFast,
                           launcher::names::kReadFast};
        QTest::newRow("preview") << &preview::layout()
                                 << QStringList{preview::names::kOrderButton,
                                                preview::names::kPlayButton,
                                                preview::names::kOrderButton};
    }
    void tabOrderFollowsTheLayout()
    {
        QFETCH(const ui::WindowLayout*, layout);
        QFETCH(QStringList, cycle);
        auto window = ui::Window::build(*layout, services());
        // The launcher's buttons lie on page 1, and a hidden widget cannot take focus. A window
        // without this container skips the step.
        if (auto* tabs = window->control<ui::TabbedContainer>(launcher::names::kPages))
            tabs->setCurrentPage(1);
        window->show();
        // Only an active window has a focus widget; without the wait the key presses below could
        // have no target.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->findChild<QWidget*>(cycle.front())->setFocus();
        // The first name was focused by hand, so each further one must be reached by exactly one
        // Tab.
        for (const QString& name : cycle.mid(1)) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
        }
    }

    // The frame's top-left corner for the preview's and the launcher's outer sizes.
    void centredPosition_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("expected");
        const QSize preview(993, 630), launcher(675, 509);
        const QRect large(0, 0, 1280, 1024);
        // Half of what is left over on each side: (1280 - 993) / 2 = 143 after truncation, and
        // (1024 - 630) / 2 = 197.
        QTest::newRow("fits") << large << large << preview << QPoint(143, 197);
        QTest::newRow("fits, odd leftover truncated")
            << QRect(0, 0, 1024, 768) << QRect(0, 0, 1024, 768) << launcher << QPoint(174, 129);
        QTest::newRow("fits exactly")
            << QRect(0, 0, 993, 630) << QRect(0, 0, 993, 630) << preview << QPoint(0, 0);
        // 800 is less than 993, so x stays at the left edge instead of going negative, while y is
        // still centred.
        QTest::newRow("too wide") << QRect(0, 0, 800, 1024) << QRect(0, 0, 800, 1024) << preview
                                  << QPoint(0, 197);
        QTest::newRow("too tall") << QRect(0, 0, 1280, 600) << QRect(0, 0, 1280, 600) << preview
                                  << QPoint(143, 0);
        QTest::newRow("both") << QRect(0, 0, 640, 480) << QRect(0, 0, 640, 480) << launcher
                              << QPoint(0, 0);
        // Centring on the screen gives y = (640 - 630) / 2 = 5, under the panel; the work area's
        // top, 30, takes its place.
        QTest::newRow("fits the screen, not the work area under a top panel")
            << QRect(0, 0, 800, 640) << QRect(0, 30, 800, 610) << preview << QPoint(0, 30);
        // The screen, not the work area, is what the window is centred on: (660 - 509) / 2 = 75,
        // already below the panel's 40 and therefore kept.
        QTest::newRow("centred on the screen, below a top panel")
            << QRect(0, 0, 1280, 660) << QRect(0, 40, 1280, 620) << launcher << QPoint(302, 75);
        QTest::newRow("moved below a top panel")
            << QRect(0, 0, 1280, 560) << QRect(0, 40, 1280, 520) << launcher << QPoint(302, 40);
        QTest::newRow("centred on the screen, clear of a left panel")
            << large << QRect(48, 0, 1232, 1024) << preview << QPoint(143, 197);
        // Centring gives x = 15, but 993 does not fit in the 960 beside the panel, so the left
        // edge of the work area, 64, wins and the right side runs over.
        QTest::newRow("too wide beside a left panel")
            << QRect(0, 0, 1024, 768) << QRect(64, 0, 960, 768) << preview << QPoint(64, 69);
        QTest::newRow("moved off a wide left panel")
            << QRect(0, 0, 1024, 768) << QRect(200, 0, 824, 768) << launcher << QPoint(200, 129);
        // Centred, y would be 25 and the bottom 25 + 509 = 534, past the work area's 520; the
        // window moves up to 520 - 509 = 11.
        QTest::newRow("moved above a bottom panel")
            << QRect(0, 0, 1024, 560) << QRect(0, 0, 1024, 520) << launcher << QPoint(174, 11);
        QTest::newRow("second screen to the right")
            << QRect(1280, 0, 800, 600) << QRect(1280, 0, 800, 600) << preview << QPoint(1280, 0);
        // The screen's origin is added to the halves: -1024 + 174 = -850 and -768 + 129 = -639,
        // which lies below the work area's top at -740.
        QTest::newRow("second screen to the left and above")
            << QRect(-1024, -768, 1024, 768) << QRect(-1024, -740, 1024, 740) << launcher
            << QPoint(-850, -639);
        // An empty work area must not pull the window to its corner; centring on the screen alone
        // gives 62 and 45.
        QTest::newRow("no work area known")
            << QRect(0, 0, 800, 600) << QRect() << launcher << QPoint(62, 45);
    }
    void centredPosition()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, workArea);
        QFETCH(QSize, outer);
        QFETCH(QPoint, expected);
        QCOMPARE(ui::Window::centredPosition(screen, workArea, outer), expected);
    }

    // The second press of the double-click that opened a window opens nothing;
    // the window's show counts, not the box's own (the icon shown on the menu page).
    void pressRightAfterTheWindowShowsIsIgnored()
    {
        int opened = 0;
        // Counts openings of the promotion page, which both banner and icon lead to, and leaves
        // other names to the usual lookup.
        const ui::Services counting{.handler = [&](const char* name) -> ui::Handler {
                                        if (std::strcmp(name, shell::kOpenPromotionPage) == 0)
                                            return [&] { ++opened; };
                                        return knownHandler(name);
                                    },
                                    .openLink = [](const QByteArray&) { return true; },
                                    .exhausted = {}};
        auto window = ui::Window::build(launcher::layout(), counting);
        QVERIFY(window);
        QVERIFY(!window->justShown());
        // Asking for the id creates the native window now, before the first show, so that
        // windowHandle() has something to return.
        window->winId();
        QWindow* native = window->windowHandle();
        // Shows the window and presses at once. Only a press after which the
        // window still counts as just shown certainly came in time; one that
        // a busy machine delayed is taken back and tried again. True when
        // the press opened nothing.
        const auto pressedRightAfterShowing = [&](QPoint at) {
            for (int attempt = 0; attempt < 5; ++attempt) {
                // Hiding first makes the next show() a fresh one, from which the window counts as
                // just shown again.
                window->hide();
                window->show();
                if (!QTest::qWaitForWindowExposed(window.get()))
                    return false;
                const int before = opened;
                QTest::mousePress(native, Qt::LeftButton, {}, at);
                QTest::mouseRelease(native, Qt::LeftButton, {}, at);
                if (window->justShown())
                    return opened == before;
                // This press came too late to judge and may have opened the page; resetting the
                // count keeps the totals checked afterwards exact.
                opened = before;
            }
            return false;
        };
        const QPoint banner = window->findChild<QWidget*>(launcher::names::kBanner)
                                  ->mapTo(window.get(), QPoint(100, 100));
        QVERIFY(pressedRightAfterShowing(banner));
        QCOMPARE(opened, 0);

        // The state must lapse by itself after about a double-click's time; the extra minute only
        // allows for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!window->justShown(),
                                 QGuiApplication::styleHints()->mouseDoubleClickInterval() + 60000);
        // Pressed later than a double-click could be, and as far apart.
        QTest::mousePress(native, Qt::LeftButton, {}, banner, 1000);
        QTest::mouseRelease(native, Qt::LeftButton, {}, banner);
        QCOMPARE(opened, 1);

        // The icon becomes visible only now, but the window has been up for long, so the press on
        // it must count.
        window->control<ui::TabbedContainer>(launcher::names::kPages)->setCurrentPage(1);
        const QPoint icon = window->findChild<QWidget*>(launcher::names::kIcon)
                                ->mapTo(window.get(), QPoint(60, 60));
        QTest::mousePress(native, Qt::LeftButton, {}, icon, 1000);
        QTest::mouseRelease(native, Qt::LeftButton, {}, icon);
        QCOMPARE(opened, 2);

        // Page 1 is still in front after hiding and showing again, so the same icon that just
        // worked must now ignore the press.
        QVERIFY(pressedRightAfterShowing(icon));
        QCOMPARE(opened, 2);
    }

    void onlyButtonsTakeFocus()
    {
        auto window = ui::Window::build(preview::layout(), services());
        for (QWidget* child : window->findChildren<QWidget*>()) {
            const bool button = qobject_cast<ui::PushButton*>(child) != nullptr;
            // Compared as equal truths, so it fails both for a button that takes no focus and for
            // any other child that does.
            QCOMPARE(child->focusPolicy() != Qt::NoFocus, button);
        }
    }
};

QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
