#include "preview/preview_layout.h"
#include "support/program_fixture.h"

#include "app/handlers.h"
#include "content/pictures.h"
#include "content/slides.h"
#include "content/texts.h"
#include "preview/slideshow.h"
#include "ui/cp936.h"
#include "ui/hyperlink_label.h"
#include "ui/picture_box.h"
#include "ui/picture_decoder.h"
#include "ui/picture_frames.h"
#include "ui/push_button.h"
#include "ui/timer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <array>
#include <cstring>

using shell::WindowId;

namespace {

// The one place the period is written: a slide every ten seconds. The tests
// below take the layout's constant.
static_assert(preview::kSlidePeriod == 10'000);

// Decodes with the program's own decoder, so that a slide on show can be compared with its source
// pixel by pixel.
QImage decoded(const content::Picture& picture)
{
    return ui::decodePicture(picture.bytes(), picture.size());
}

// Holds a prepared program with the launcher open. The accessors look up controls of the preview,
// so they are for use inside whileOpen, while that window exists.
struct Slideshow
{
    ProgramFixture f;

    Slideshow() { f.program->prepare(); }

    template <class T> T& control(const char* name)
    {
        return f.control<T>(WindowId::Preview, name);
    }
    ui::PictureBox& box() { return control<ui::PictureBox>(preview::names::kSlide); }
    ui::PushButton& play() { return control<ui::PushButton>(preview::names::kPlayButton); }
    ui::Timer& timer() { return control<ui::Timer>(preview::names::kSlideTimer); }
    // Advances the show without the timer, so timer state checked in a test comes from opening or
    // clicking and not from this call.
    void tick() { preview::showNextSlide(f.program->context()); }
    void click() { QTest::mouseClick(&play(), Qt::LeftButton); }

    // Opens the preview, runs `inside` while it is up, then closes it.
    void whileOpen(std::function<void()> inside)
    {
        // Tells a finished action from one that never ran, which would otherwise look like a pass.
        bool ran = false;
        whenEventLoopRuns([&] {
            // A failed check in the action returns from that lambda alone, so the preview is still
            // closed and the modal call below can end.
            inside();
            ran = true;
            f.preview().close();
        });
        // Blocks until the preview is closed, so the action has to be queued before this line.
        f.program->context().loadWindow(WindowId::Preview, true);
        QVERIFY(ran);
    }

    // The slide on show, found by comparing decoded pixels; 0 when none matches.
    int shownSlide()
    {
        // Numbers are 1-based to match the entries of the picture list; that leaves 0 free to mean
        // no match.
        const QImage shown = box().picture();
        for (std::size_t i = 0; i < content::kSlides.size(); ++i) {
            if (shown == decoded(*content::kSlides[i]))
                return int(i) + 1;
        }
        return 0;
    }
};

} // namespace

class SlideshowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstTenTicksOfTheFirstOpening()
    {
        Slideshow s;
        QList<int> seen;
        s.whileOpen([&] {
            seen << s.shownSlide();
            for (int i = 0; i < 10; ++i) {
                s.tick();
                seen << s.shownSlide();
            }
        });
        // The layout itself shows slide 4. The ticks then start at entry 1, go up to 7 and wrap to
        // 1, so ten ticks end on 3, which is also the value of the counter.
        QCOMPARE(seen, (QList<int>{4, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3}));
        QCOMPARE(s.f.program->context().slideCounter(), 3);
    }

    void everyOpeningAppendsCopiesOfTheSevenSlides()
    {
        Slideshow s;
        for (int opening = 1; opening <= 3; ++opening) {
            s.whileOpen([] {});
            shell::PictureList& list = s.f.program->context().pictures();
            QCOMPARE(list.count(), 7 * opening);
            for (int n = 1; n <= list.count(); ++n) {
                // Entry numbers start at 1 and the slides repeat every seven: entry 8 gives (8 -
                // 1) % 7 = 0, the first slide again.
                const content::Picture& original = *content::kSlides[(n - 1) % 7];
                const shell::PictureList::Entry entry = list.entry(n);
                QCOMPARE(entry.size, original.size());
                // Comparing the addresses shows that the entry has memory of its own; the next
                // check shows that its content is the same.
                QVERIFY(entry.bytes != original.bytes()); // a copy, not the constant
                QVERIFY(std::memcmp(entry.bytes, original.bytes(), entry.size) == 0);
            }
        }
        // 21 entry blocks and the list block; each freed exactly once at the end.
        QCOMPARE(s.f.allocator.live.size(), std::size_t(22));
        // Closing the preview leaves the list in place. The end of the program releases it.
        s.f.program->end();
        QVERIFY(s.f.allocator.live.empty());
        QCOMPARE(s.f.allocator.frees, 22);
        QCOMPARE(s.f.allocator.doubleFrees, 0);
    }

    // Run under a leak checker (the leaks.three_openings test): on the
    // system allocator, whatever the end of the program misses shows as lost.
    void threeOpeningsOnTheSystemAllocator()
    {
        // Built directly rather than through the fixture, whose counting allocator would stand
        // between the program and the system's.
        FakePlatform platform;
        shell::Program program(platform, app::programLayouts(), app::programHandlers());
        whenEventLoopRuns([&] {
            for (int opening = 0; opening < 3; ++opening) {
                // The closing action is queued anew for each opening, because the load on the next
                // line does not return until the preview is closed.
                whenEventLoopRuns([&] { program.context().window(WindowId::Preview).close(); });
                program.context().loadWindow(WindowId::Preview, true);
            }
            // Three openings of seven slides each, read while the launcher is still open and the
            // list exists.
            QCOMPARE(program.context().pictures().count(), 21);
            program.context().window(WindowId::Launcher).close();
        });
        QCOMPARE(program.start(), 0);
        QCOMPARE(program.end(), 0);
        QVERIFY(!program.context().pictures().exists());
    }

    // What the preview opens with and its first tick's slide are made ahead
    // once the menu is up, and the slide of a later opening's first tick
    // while the one before was up: neither waits for decoding or scaling once
    // the window is shown.
    void framesAreReadyBeforeThePreviewOpens()
    {
        Slideshow s;
        preview::prepareAhead(s.f.program->context());
        // Wraps the constant's bytes without copying them. This is allowed because the slide data
        // outlives the array.
        const QByteArray layoutPicture =
            QByteArray::fromRawData(reinterpret_cast<const char*>(content::SLIDE_4.bytes()),
                                    static_cast<qsizetype>(content::SLIDE_4.size()));
        // Frames are looked up by picture, display mode, size and pixel ratio. This size must
        // equal that of the slide control, which is checked once the preview is open.
        const QSize box(984, 536);
        const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        ui::PictureFrames& frames = s.f.program->context().frames();
        // The frame need not be there as soon as prepareAhead returns, so the check is repeated
        // with events running until it holds or times out.
        QTRY_VERIFY(frames.ready(layoutPicture, ui::DisplayMode::FitCentre, box, ratio));

        s.whileOpen([&] {
            QCOMPARE(s.box().size(), box);
            QTRY_VERIFY(s.box().upcomingReady());
            // Two ticks show slides 1 and 2, which makes slide 3 the one for the first tick of the
            // next opening.
            s.tick();
            s.tick();
        });
        // What the next opening's first tick shows outlives the window.
        const QByteArray third =
            QByteArray::fromRawData(reinterpret_cast<const char*>(content::SLIDE_3.bytes()),
                                    static_cast<qsizetype>(content::SLIDE_3.size()));
        QVERIFY(frames.expects(third, ui::DisplayMode::FitCentre));
        QTRY_VERIFY(frames.ready(third, ui::DisplayMode::FitCentre, box, ratio));
        s.whileOpen([&] {
            // A plain check without retrying: the frame must be there at the moment the window is
            // up, since waiting here would hide a late one.
            QVERIFY(s.box().upcomingReady());
            QCOMPARE(s.shownSlide(), 4);
            s.tick();
            QCOMPARE(s.shownSlide(), 3);
            QTRY_VERIFY(s.box().upcomingReady());
        });
        // The frame of the layout's picture is still kept after two openings, ready for another.
        QVERIFY(frames.ready(layoutPicture, ui::DisplayMode::FitCentre, box, ratio));
    }

    void titleFollowsTheLauncher_data()
    {
        QTest::addColumn<QByteArray>("launcherTitle");
        QTest::addColumn<QString>("previewTitle");
        QTest::newRow("layout title") << QByteArray(content::kLauncherTitle)
                                      << QStringLiteral("Lumaqi高效学习法 官方最新版3.9 预览窗口");
        // The suffix begins with a space, so an empty launcher title leaves that space at the
        // front of the preview's title.
        QTest::newRow("empty joins as nothing") << QByteArray() << QStringLiteral(" 预览窗口");
    }
    void titleFollowsTheLauncher()
    {
        QFETCH(QByteArray, launcherTitle);
        QFETCH(QString, previewTitle);
        Slideshow s;
        // Set before the preview is opened, since its title is put together from the launcher's
        // title on opening.
        s.f.launcher().setTitle(launcherTitle);
        QString shownWhenVisible;
        s.whileOpen([&] { shownWhenVisible = s.f.preview().windowTitle(); });
        QCOMPARE(shownWhenVisible, previewTitle);
    }

    void pauseThenContinue()
    {
        Slideshow s;
        s.whileOpen([&] {
            s.tick(); // SLIDE_1
            s.click();
            QCOMPARE(s.play().caption(), QByteArray(content::kContinueCaption));
            QCOMPARE(s.timer().interval(), 0);
            QVERIFY(!s.timer().isRunning());
            QCOMPARE(s.shownSlide(), 1);

            QTest::qWait(50);
            s.click();
            QCOMPARE(s.shownSlide(), 2); // at once
            QCOMPARE(s.play().caption(), QByteArray(content::kPauseCaption));
            QCOMPARE(s.timer().interval(), preview::kSlidePeriod);
            QVERIFY(s.timer().isRunning());
        });
    }

    // Continuing starts a new ten-second period from the click.
    void continueRestartsThePeriod()
    {
        Slideshow s;
        s.whileOpen([&] {
            QTest::qWait(300);
            s.click();
            QElapsedTimer sinceContinue;
            sinceContinue.start();
            s.click();
            // A period kept from before would have at most 0.3 s less left.
            const int remaining = s.timer().remainingTime();
            QVERIFY2(remaining >= preview::kSlidePeriod - sinceContinue.elapsed() - 1,
                     qPrintable(QStringLiteral("%1 ms left %2 ms after continuing")
                                    .arg(remaining)
                                    .arg(sinceContinue.elapsed())));
        });
    }

    void clickBeforeTheFirstTickPausesThenShowsEntryOne()
    {
        Slideshow s;
        s.whileOpen([&] {
            s.click();
            // Pausing keeps the layout's picture, slide 4. Continuing then steps the counter from
            // 0 to 1 and shows entry 1.
            QCOMPARE(s.shownSlide(), 4);
            s.click();
            QCOMPARE(s.shownSlide(), 1);
            QCOMPARE(s.f.program->context().slideCounter(), 1);
        });
    }

    void anyOtherCaptionMakesAClickDoNothing()
    {
        Slideshow s;
        s.whileOpen([&] {
            s.play().setCaption("x");
            s.click();
            QCOMPARE(s.play().caption(), QByteArray("x"));
            QCOMPARE(s.timer().interval(), preview::kSlidePeriod);
            QCOMPARE(s.shownSlide(), 4);
        });
    }

    void reopeningContinuesTheRotation()
    {
        Slideshow s;
        s.whileOpen([&] {
            for (int i = 0; i < 3; ++i)
                s.tick();
            QCOMPARE(s.shownSlide(), 3);
        });
        int layoutPicture = 0, firstTick = 0;
        s.whileOpen([&] {
            layoutPicture = s.shownSlide();
            s.tick();
            firstTick = s.shownSlide();
        });
        QCOMPARE(s.f.program->context().pictures().count(), 14);
        QCOMPARE(layoutPicture, 4);
        // Both values are 4 for different reasons: the layout always opens with slide 4, and the
        // counter, left at 3, moves on to entry 4. The counter check below shows that the tick
        // really advanced.
        QCOMPARE(firstTick, 4);
        QCOMPARE(s.f.program->context().slideCounter(), 4);
    }

    void closedWhilePausedReopensPlaying()
    {
        Slideshow s;
        s.whileOpen([&] { s.click(); });
        QByteArray caption;
        int interval = -1;
        bool running = false;
        s.whileOpen([&] {
            caption = s.play().caption();
            interval = s.timer().interval();
            running = s.timer().isRunning();
        });
        QCOMPARE(caption, QByteArray(content::kPauseCaption));
        QCOMPARE(interval, preview::kSlidePeriod);
        QVERIFY(running);
    }

    void hyperlinkPointsAtThePromotionPage()
    {
        Slideshow s;
        // Drops what was recorded during preparation, so that the final comparison covers the link
        // alone.
        s.f.platform.opened.clear();
        s.whileOpen([&] {
            auto& link =
                s.f.control<ui::HyperlinkLabel>(WindowId::Preview, preview::names::kOrderLink);
            QCOMPARE(link.linkTarget(), QByteArray(LUMAQI_PROMOTION_URL));
            // A press without a release is enough to follow the link and mark it visited, and it
            // must open the page exactly once.
            QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(30, 10));
            QVERIFY(link.isVisited());
        });
        QCOMPARE(s.f.platform.opened, std::vector<QByteArray>{LUMAQI_PROMOTION_URL});
    }
};

QTEST_MAIN(SlideshowTest)
#include "tst_slideshow.moc"
