/*
 * Drives the launcher from its opening notice through the loading page to the menu, and from the
 * menu into the preview and back. A fake platform supplies the random draws and the tick count and
 * logs the calls made to it, so a test can fix how far each loading step moves the bar. prepare()
 * shows the notice and runs the test's hook while it is up, so draws and hooks meant for that
 * phase have to be set before the call. Most tests then call the loading step by hand; one lets
 * the real timer tick. Windows that hold the caller in a loop of their own are inspected from
 * callbacks queued beforehand, which also close them.
 */
#include "launcher/launcher_layout.h"
#include "support/program_fixture.h"

#include "content/pictures.h"
#include "launcher/loading.h"
#include "launcher/menu.h"
#include "preview/slideshow.h"
#include "ui/hyperlink_label.h"
#include "ui/picture_frames.h"
#include "ui/progress_bar.h"
#include "ui/push_button.h"
#include "ui/tabbed_container.h"
#include "ui/timer.h"

#include <QTest>

#include <algorithm>

using shell::WindowId;

namespace {

struct Launcher
{
    ProgramFixture f;

    // Looks the control up again at each call, so a test can ask for it from inside the notice's
    // hook as well as after prepare() has returned.
    template <class T> T& control(const char* name)
    {
        return f.control<T>(WindowId::Launcher, name);
    }
    ui::ProgressBar& bar() { return control<ui::ProgressBar>(launcher::names::kProgressBar); }
    ui::TabbedContainer& tabs() { return control<ui::TabbedContainer>(launcher::names::kPages); }
    ui::Timer& timer() { return control<ui::Timer>(launcher::names::kLoadingTimer); }
    // Needs both signs of completion: the page has turned and the interval is 0. Turning to page 1
    // by hand, as later tests do, does not count as finished loading.
    bool menuShown() { return tabs().currentPage() == 1 && timer().interval() == 0; }
};

} // namespace

class LoadingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Draws in order -> the tick on which the menu appears.
    void completion_data()
    {
        QTest::addColumn<QList<int>>("draws");
        QTest::addColumn<int>("menuTick");
        // Seven draws of 15 make 105. Six make only 90, so no shorter run can pass 100.
        QTest::newRow("fastest: seven 15s") << QList<int>{15, 15, 15, 15, 15, 15, 15} << 7;
        QTest::newRow("101 completes") << QList<int>{15, 15, 15, 15, 15, 15, 11} << 7;
        // 90 + 10 is exactly 100, which does not finish; the following draw of 1 makes 101 and
        // does, on tick 8.
        QTest::newRow("100 is not complete") << QList<int>{15, 15, 15, 15, 15, 15, 10, 1} << 8;
        QTest::newRow("a 0 draw at 100 waits one more tick")
            << QList<int>{15, 15, 15, 15, 15, 15, 10, 0, 15} << 9;
        QTest::newRow("a 0 draw adds nothing") << QList<int>{0, 15, 15, 15, 15, 15, 15, 15} << 8;
        // Ten draws of 10 stop at 100, the highest total that still goes on, and the largest draw
        // then gives 115.
        QTest::newRow("largest reachable is 115")
            << QList<int>{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 15} << 11;
    }
    void completion()
    {
        QFETCH(QList<int>, draws);
        QFETCH(int, menuTick);
        Launcher l;
        l.f.program->prepare();
        // Set after prepare(), so that the first step takes draws[0]; clearing the ranges likewise
        // leaves only those asked for by the steps below.
        l.f.platform.draws.assign(draws.begin(), draws.end());
        l.f.platform.drawRanges.clear();
        int previous = 0;
        for (int tick = 1; tick <= menuTick; ++tick) {
            // Checked before each step, so a menu that comes too early fails here and one that
            // comes too late fails after the loop.
            QVERIFY2(!l.menuShown(), qPrintable(QString("menu before tick %1").arg(tick)));
            launcher::loadingStep(l.f.program->context(), &preview::prepareAhead);
            const int drawn = draws[tick - 1];
            // Holds on the last tick too: completing leaves the bar at its total, above 100, and
            // does not reset it.
            QCOMPARE(l.bar().position(), previous + drawn);
            previous = l.bar().position();
        }
        QVERIFY(l.menuShown());
        QVERIFY(!l.timer().isRunning());
        QVERIFY(l.bar().position() > 100 && l.bar().position() <= 115);
        // The ranges lie flat in pairs, lower bound then upper, hence the step of 2.
        for (std::size_t i = 0; i < l.f.platform.drawRanges.size(); i += 2) {
            QCOMPARE(l.f.platform.drawRanges[i], 0);
            QCOMPARE(l.f.platform.drawRanges[i + 1], 15);
        }

        // A tick after completion adds nothing and changes nothing visible.
        const int finalValue = l.bar().position();
        // A draw is ready, so a step that still added would show: after seven 15s, 105 would
        // become 120.
        l.f.platform.draws = {15};
        launcher::loadingStep(l.f.program->context(), &preview::prepareAhead);
        QCOMPARE(l.bar().position(), finalValue);
        QVERIFY(l.menuShown());
    }

    // The menu opens the preview: once it is up, and not before, what the
    // preview shows first is on its way.
    void theMenuGetsThePreviewMadeAhead()
    {
        Launcher l;
        l.f.program->prepare();
        l.f.platform.draws.assign(7, 15);
        // Wraps the slide's bytes without copying them; they must outlive the array.
        const QByteArray opening =
            QByteArray::fromRawData(reinterpret_cast<const char*>(content::SLIDE_4.bytes()),
                                    static_cast<qsizetype>(content::SLIDE_4.size()));
        // Six steps reach 90, one short of completion, so the check after them shows that nothing
        // is prepared early.
        for (int tick = 1; tick < 7; ++tick)
            launcher::loadingStep(l.f.program->context(), &preview::prepareAhead);
        QVERIFY(!l.f.program->context().frames().expects(opening, ui::DisplayMode::FitCentre));
        launcher::loadingStep(l.f.program->context(), &preview::prepareAhead);
        QVERIFY(l.menuShown());
        QVERIFY(l.f.program->context().frames().expects(opening, ui::DisplayMode::FitCentre));
    }

    // Steps taken while the notice is up are discarded once it closes.
    void noticeThenEmptyBarAndSeed()
    {
        Launcher l;
        l.f.platform.draws = {7, 9};
        l.f.platform.ticks = 987654;
        // Runs inside prepare(). A failed check in here leaves only the lambda, so the test goes
        // on to the checks below.
        l.f.platform.whileBoxShown = [&](const FakePlatform::Box&) {
            launcher::loadingStep(l.f.program->context(), &preview::prepareAhead);
            launcher::loadingStep(l.f.program->context(), &preview::prepareAhead);
            QCOMPARE(l.bar().position(), 16);
        };
        l.f.program->prepare();
        QCOMPARE(l.bar().position(), 0);
        QCOMPARE(l.tabs().currentPage(), 0);
        QVERIFY(l.timer().isRunning());

        // Order: the notice (with its draws from the unseeded start), then the
        // tick count seeds the generator.
        const auto& calls = l.f.platform.calls;
        // Gives the position of the first such call. One that was not made comes out as the size
        // of the list, after all the others; the comparison of seeds below shows that seeding took
        // place.
        const auto at = [&](const std::string& what) {
            return std::find(calls.begin(), calls.end(), what) - calls.begin();
        };
        QVERIFY(at("box") < at("draw"));
        QVERIFY(at("draw") < at("ticks"));
        QVERIFY(at("ticks") < at("seed"));
        QCOMPARE(l.f.platform.seeds, std::vector<std::uint32_t>{987654});
        QCOMPARE(l.f.control<ui::HyperlinkLabel>(WindowId::Launcher, launcher::names::kOrderLink)
                     .linkTarget(),
                 QByteArray(LUMAQI_PROMOTION_URL));
    }

    // The timer ticks through the notice's own loop: left open long enough,
    // the loading ends behind it and the launcher opens on the menu.
    void loadingFinishedBehindTheNotice()
    {
        Launcher l;
        // Far more than the seven draws needed, as the timer and not the test decides how many
        // steps are taken.
        l.f.platform.draws.assign(40, 15);
        l.f.platform.whileBoxShown = [&](const FakePlatform::Box&) {
            // Waiting here runs the event loop, which lets the launcher's own timer take the steps
            // while prepare() has not yet returned.
            QTRY_VERIFY_WITH_TIMEOUT(l.menuShown(), 60000);
        };
        l.f.program->prepare();
        QVERIFY(l.f.launcher().isVisible());
        QVERIFY(l.menuShown());
        QCOMPARE(l.bar().position(), 0); // reset on the hidden loading page
        QVERIFY(!l.bar().isVisible());
        QVERIFY(l.f.launcher().findChild<QWidget*>(launcher::names::kReadFast)->isVisible());
    }

    void everyFunctionButtonOpensThePreview_data()
    {
        QTest::addColumn<QString>("button");
        for (const char* name : {launcher::names::kReadFast, launcher::names::kCalculateFast,
                                 launcher::names::kWriteFast, launcher::names::kRememberFast})
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void everyFunctionButtonOpensThePreview()
    {
        QFETCH(QString, button);
        Launcher l;
        l.f.program->prepare();
        l.tabs().setCurrentPage(1);
        auto* target = l.f.launcher().findChild<ui::PushButton*>(button);
        // The second round shows that closing the preview leaves the button able to open it again.
        for (int opening = 0; opening < 2; ++opening) {
            bool sawPreview = false;
            // Queued before the click, because the click does not return until the preview closes.
            // Closing it here is what lets the test go on.
            whenEventLoopRuns([&] {
                sawPreview = l.f.program->context().isOpen(WindowId::Preview) &&
                             l.f.preview().isVisible() && !l.f.launcher().isEnabled();
                l.f.preview().close();
            });
            QTest::mouseClick(target, Qt::LeftButton);
            QVERIFY(sawPreview);
            QVERIFY(!l.f.program->context().isOpen(WindowId::Preview));
            QVERIFY(l.f.launcher().isEnabled());
        }
    }

    // Clicks that pile up while the preview opens reach an open window: no
    // second preview, no second set of slides.
    void repeatedOpenWhilePreviewIsUp()
    {
        Launcher l;
        l.f.program->prepare();
        // Stays -1 if the callback never ran, which the comparison with 7 then catches.
        int createdSlides = -1;
        whenEventLoopRuns([&] {
            for (int i = 0; i < 10; ++i)
                launcher::openPreview(l.f.program->context());
            // Counted while the preview is still open, after ten more requests to open it; a
            // second set of slides would raise the count above 7.
            createdSlides = l.f.program->context().pictures().count();
            l.f.preview().close();
        });
        launcher::openPreview(l.f.program->context());
        QCOMPARE(createdSlides, 7);
        QVERIFY(!l.f.program->context().isOpen(WindowId::Preview));
        QVERIFY(l.f.launcher().isEnabled());
    }

    // Input reaching the launcher through the window system is blocked while the preview is up.
    void launcherIgnoresInputWhilePreviewIsOpen()
    {
        Launcher l;
        l.f.program->prepare();
        l.f.platform.opened.clear(); // the notice's own open
        l.tabs().setCurrentPage(1);
        auto& link =
            l.f.control<ui::HyperlinkLabel>(WindowId::Launcher, launcher::names::kOrderLink);
        // The clicks go to the window, not to the label, so the point has to be in the launcher's
        // coordinates.
        const QPoint onLink = link.mapTo(&l.f.launcher(), QPoint(20, 10));
        bool launcherStayed = false;
        whenEventLoopRuns([&] {
            QWindow* window = l.f.launcher().windowHandle();
            // Sent to the window handle so that Qt's blocking of windows behind a modal one
            // applies; an event given straight to the widget would not test it.
            QTest::mouseClick(window, Qt::LeftButton, {}, onLink);
            QTest::keyClick(window, Qt::Key_Escape);
            // Read before the preview closes, so it tells whether Escape closed the launcher while
            // it was blocked.
            launcherStayed = l.f.program->context().isOpen(WindowId::Launcher);
            l.f.preview().close();
        });
        l.f.program->context().loadWindow(WindowId::Preview, true);
        QVERIFY(launcherStayed);
        QVERIFY(l.f.platform.opened.empty());

        // Enabled again, the same click opens the page.
        QTest::mouseClick(l.f.launcher().windowHandle(), Qt::LeftButton, {}, onLink);
        // Shows that the point does lie on the link, without which the empty list above would
        // prove nothing.
        QCOMPARE(l.f.platform.opened, std::vector<QByteArray>{LUMAQI_PROMOTION_URL});
    }
};

QTEST_MAIN(LoadingTest)
#include "tst_loading.moc"
