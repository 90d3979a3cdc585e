/*
 * Exercises the user interface controls and the picture code one at a time, without the rest of
 * the program. Most tests set a property or send an event, then compare what the control reports,
 * and the drawing tests also compare grabbed pixels. For pictures the path runs from embedded
 * bytes through decodePicture() and placement() to PictureBox, with PictureFrames holding scaled
 * frames made ahead of need. Such frames are made in the background, so tests wait for
 * upcomingReady() or ready() wherever they depend on a finished one.
 */
#include "content/pictures.h"
#include "content/slides.h"
#include "ui/hyperlink_label.h"
#include "ui/picture_box.h"
#include "ui/picture_decoder.h"
#include "ui/picture_frames.h"
#include "ui/progress_bar.h"
#include "ui/tabbed_container.h"
#include "ui/timer.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <array>
#include <memory>

// Lets the display mode be a column of the test tables.
Q_DECLARE_METATYPE(ui::DisplayMode)

namespace {

// Two pages, so the valid page numbers are 0 and 1.
constexpr const char* kTwoPages[] = {"1", "2"};

QByteArray bytesOf(const content::Picture& picture)
{
    // This constructor copies, so the result has another address than the embedded picture.
    // Lookups with it succeed only if they compare contents.
    return QByteArray(reinterpret_cast<const char*>(picture.bytes()),
                      static_cast<qsizetype>(picture.size()));
}

} // namespace

// A slot whose name ends in _data fills the table for the slot named without it, which Qt Test
// then runs once for each row. The widgets are local to each run, so no row sees the state that
// another left in them.
class ControlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The value read back is the value stored; only drawing is limited to the range.
    void progressBarStoresClampedPosition_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("inside") << 40 << 40 << 40;
        QTest::newRow("exactly full") << 100 << 100 << 100;
        QTest::newRow("above maximum") << 107 << 107 << 100;
        // Storing has a limit of its own, 32767, apart from the bar's maximum: 40000 is stored as
        // 32767 and shown as 100.
        QTest::newRow("above limit") << 40000 << 32767 << 100;
        QTest::newRow("negative") << -3 << 0 << 0;
    }
    void progressBarStoresClampedPosition()
    {
        QFETCH(int, set);
        QFETCH(int, stored);
        QFETCH(int, shown);
        ui::ProgressBar bar({.minimum = 0, .maximum = 100}, nullptr);
        bar.resize(573, 24);
        bar.setPosition(set);
        QCOMPARE(bar.position(), stored);
        QCOMPARE(bar.shownValue(), shown);
        // The fill is measured on the width less two pixels, 571 here, and rounded down: 40 gives
        // 40 * 571 / 100 = 228, and 107, shown as 100, gives the whole 571.
        QCOMPARE(bar.filledWidth(), shown * (573 - 2) / 100);
    }

    void progressBarRangeRunsFromSmallerToLarger()
    {
        // The ends are given the wrong way round. The range still runs from 0 to 100, so position
        // 150 is shown as 100 and not as 0.
        ui::ProgressBar bar({.minimum = 100, .maximum = 0, .position = 150}, nullptr);
        QCOMPARE(bar.shownValue(), 100);
        // Both ends are held within 0 to 32767, the same bounds as the position: -5 becomes 0 and
        // 99999 becomes 32767.
        bar.setMinimum(-5);
        bar.setMaximum(99999);
        QCOMPARE(bar.minimum(), 0);
        QCOMPARE(bar.maximum(), 32767);
    }

    // A full bar is drawn up to its right edge; an empty one draws no segment.
    void progressBarDrawsSegmentsUpToValue()
    {
        QWidget host;
        host.setPalette(QPalette(Qt::white));
        ui::ProgressBar bar({.minimum = 0, .maximum = 100}, &host);
        bar.setGeometry(0, 0, 200, 24);
        // Taken from the bar itself, so the test holds whatever highlight colour the palette
        // gives. Row 12, used below, is the middle of the 24 pixel height.
        const QColor fill = bar.palette().color(QPalette::Highlight);
        bar.setPosition(0);
        QImage empty = bar.grab().toImage();
        QVERIFY(empty.pixelColor(100, 12) != fill);
        // Half of the 198 usable pixels is 99, so column 3 lies in the fill and column 150 beyond
        // it.
        bar.setPosition(50);
        QImage half = bar.grab().toImage();
        QCOMPARE(half.pixelColor(3, 12), fill);
        QVERIFY(half.pixelColor(150, 12) != fill);
        bar.setPosition(107);
        QImage full = bar.grab().toImage();
        bool segmentNearEnd = false;
        // The fill is made of segments, so one chosen column could fall into a gap. Any filled
        // pixel near the right edge is enough.
        for (int x = 180; x < 198; ++x)
            segmentNearEnd = segmentNearEnd || full.pixelColor(x, 12) == fill;
        QVERIFY(segmentNearEnd);
    }

    void tabbedContainerClampsPage_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("page");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("second") << 1 << 1;
        QTest::newRow("beyond the last") << 5 << 1;
        QTest::newRow("negative") << -1 << 0;
    }
    void tabbedContainerClampsPage()
    {
        QFETCH(int, set);
        QFETCH(int, page);
        QWidget window;
        ui::TabbedContainer tabs({.pages = kTwoPages}, &window);
        // Declared after their parent, so they are destroyed before it and take themselves off its
        // list of children. In the other order the parent would try to delete objects on the
        // stack.
        QWidget first(&tabs), second(&tabs);
        tabs.addToPage(&first, 0, true);
        tabs.addToPage(&second, 1, true);
        // isVisible() is true only when all parents are shown as well, so without this both checks
        // below would see false.
        window.show();
        tabs.setCurrentPage(set);
        QCOMPARE(tabs.currentPage(), page);
        QCOMPARE(first.isVisible(), page == 0);
        QCOMPARE(second.isVisible(), page == 1);
    }

    void tabbedContainerKeepsInvisibleControlsHidden()
    {
        QWidget window;
        ui::TabbedContainer tabs({.pages = kTwoPages}, &window);
        QWidget hidden(&tabs);
        // The last argument is the control's own visibility. Showing its page must not override a
        // false there.
        tabs.addToPage(&hidden, 1, false);
        window.show();
        tabs.setCurrentPage(1);
        QVERIFY(!hidden.isVisible());
    }

    void timerIntervalRules()
    {
        QObject owner;
        ui::Timer timer({.interval = 500}, &owner);
        QElapsedTimer running; // started after the timer: it runs at least this long
        running.start();
        QVERIFY(timer.isRunning());
        QSignalSpy ticks(&timer, &ui::Timer::tick);

        // The same value again must not restart the running period: what is
        // left of it is at most what was left before, however long the wait
        // (a coarse timer may be set up to 5 % later; a restarted one would
        // have nearly all of it left).
        QTest::qWait(300);
        // Read before the remaining time, so it can only be too small, which makes the bound below
        // looser and not stricter.
        const qint64 waited = running.elapsed();
        timer.setInterval(500);
        const int left = timer.remainingTime();
        // After 300 ms the limit is 500 - 300 + 25 + 1 = 226 ms, where 25 is the 5 % allowance. A
        // restarted timer would report close to 500.
        QVERIFY2(left <= 500 - waited + 500 / 20 + 1,
                 qPrintable(QStringLiteral("%1 ms left after %2 ms").arg(left).arg(waited)));
        QTRY_COMPARE(ticks.size(), 1);

        // A negative interval is stored as 0, and 0 means stopped.
        timer.setInterval(-20);
        QCOMPARE(timer.interval(), 0);
        QVERIFY(!timer.isRunning());
        // Setting 0 again must not start the timer either.
        timer.setInterval(0);
        QVERIFY(!timer.isRunning());
        // A positive interval starts a stopped timer again without any other call. One tick was
        // counted before, so a total of two proves that it runs.
        timer.setInterval(50);
        QVERIFY(timer.isRunning());
        QTRY_VERIFY(ticks.size() >= 2);
    }

    void placement_data()
    {
        QTest::addColumn<ui::DisplayMode>("mode");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("drawn");
        using ui::DisplayMode;
        // 618 * 632 / 994 is 392 when rounded down, and (424 - 392) / 2 = 16 is left above the
        // picture.
        QTest::newRow("banner scaled by width") << DisplayMode::FitCentre << QSize(632, 424)
                                                << QSize(994, 618) << QRect(0, 16, 632, 392);
        // Smaller than the box both ways, so it keeps its size: (984 - 968) / 2 = 8 and (536 -
        // 420) / 2 = 58.
        QTest::newRow("slide that fits is centred") << DisplayMode::FitCentre << QSize(984, 536)
                                                    << QSize(968, 420) << QRect(8, 58, 968, 420);
        // 613 is more than the box height of 536, so the height sets the scale. The width becomes
        // 978 * 536 / 613 = 855, with 64 pixels to its left.
        QTest::newRow("taller slide scaled by height")
            << DisplayMode::FitCentre << QSize(984, 536) << QSize(978, 613)
            << QRect(breadth(978, 536, 613), 0, 978 * 536 / 613, 536);
        // The odd remainder is rounded down: (100 - 11) / 2 = 44.
        QTest::newRow("small picture never enlarged")
            << DisplayMode::FitCentre << QSize(100, 100) << QSize(11, 20) << QRect(44, 40, 11, 20);
        QTest::newRow("icon at top left")
            << DisplayMode::TopLeft << QSize(144, 128) << QSize(128, 128) << QRect(0, 0, 128, 128);
        // The rectangle may be larger than the box. It keeps the picture's size and leaves the
        // cutting to the drawing.
        QTest::newRow("top left is cut, not scaled")
            << DisplayMode::TopLeft << QSize(50, 50) << QSize(80, 90) << QRect(0, 0, 80, 90);
        QTest::newRow("stretch") << DisplayMode::Stretch << QSize(50, 60) << QSize(10, 10)
                                 << QRect(0, 0, 50, 60);
    }
    void placement()
    {
        QFETCH(ui::DisplayMode, mode);
        QFETCH(QSize, box);
        QFETCH(QSize, picture);
        QFETCH(QRect, drawn);
        QCOMPARE(ui::placement(mode, box, picture), drawn);
    }

    void decodesTheEmbeddedPictures_data()
    {
        // The column holds only the address; the embedded pictures last as long as the program.
        QTest::addColumn<const content::Picture*>("picture");
        QTest::addColumn<QSize>("size");
        QTest::newRow("banner") << &content::LAUNCHER_BANNER << QSize(994, 618);
        QTest::newRow("slide 1") << &content::SLIDE_1 << QSize(978, 613);
        QTest::newRow("slide 4") << &content::SLIDE_4 << QSize(968, 420);
        QTest::newRow("icon") << &content::DEFAULT_ICON << QSize(128, 128);
    }
    void decodesTheEmbeddedPictures()
    {
        QFETCH(const content::Picture*, picture);
        QFETCH(QSize, size);
        const QImage image = ui::decodePicture(picture->bytes(), picture->size());
        QCOMPARE(image.size(), size);
    }

    void iconKeepsItsTransparency()
    {
        const QImage icon =
            ui::decodePicture(content::DEFAULT_ICON.bytes(), content::DEFAULT_ICON.size());
        // A decoder that dropped the alpha channel would give 255 in this corner. The search below
        // guards against the opposite, an icon that is transparent all over.
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        bool opaque = false;
        for (int y = 0; y < icon.height() && !opaque; ++y)
            for (int x = 0; x < icon.width() && !opaque; ++x)
                opaque = qAlpha(icon.pixel(x, y)) == 255;
        QVERIFY(opaque);
    }

    // Bytes that are no picture, or a damaged one, leave only the background.
    void badBytesShowOnlyTheBackground_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray jpeg(reinterpret_cast<const char*>(content::SLIDE_4.bytes()),
                              content::SLIDE_4.size());
        const QByteArray icon(reinterpret_cast<const char*>(content::DEFAULT_ICON.bytes()),
                              content::DEFAULT_ICON.size());
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a picture at all");
        // Two bytes are only the marker that starts a JPEG file, with no image behind it.
        QTest::newRow("jpeg header only") << jpeg.left(2);
        QTest::newRow("jpeg cut in its tables") << jpeg.left(300);
        // An icon file starts with a 6 byte header, followed by 16 bytes for each image. 22 bytes
        // thus describe an image whose data is not there.
        QTest::newRow("icon header only") << icon.left(22);
        QByteArray farOffset = icon.left(6 + 16);
        // Byte 18 is the lowest byte of the entry's data offset. With 0x7F there the offset is at
        // least 127, far past the 22 bytes that are left.
        farOffset[18] = '\x7F';
        QTest::newRow("icon entry pointing outside") << farOffset;
        QByteArray hugeWidth = icon;
        // The image's own header starts at byte 22 and has its width from byte 4 on, lowest byte
        // first. Two bytes of 0xFF make that width at least 65535, while the data stays as it was.
        hugeWidth[22 + 4] = '\xFF';
        hugeWidth[22 + 5] = '\xFF';
        QTest::newRow("icon with impossible width") << hugeWidth;
    }
    void badBytesShowOnlyTheBackground()
    {
        QFETCH(QByteArray, bytes);
        QWidget host;
        ui::PictureBox box({.background = 0x123456}, &host);
        box.resize(40, 30);
        box.setPicture(reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<std::size_t>(bytes.size()));
        QVERIFY(box.picture().isNull());
        const QImage shown = box.grab().toImage();
        // The first pixel, the middle and the last pixel of the 40 by 30 box, so a partly drawn
        // picture would be noticed too.
        for (const QPoint p : {QPoint(0, 0), QPoint(20, 15), QPoint(39, 29)})
            QCOMPARE(shown.pixelColor(p), QColor(0x123456));
    }

    void pictureBoxKeepsItsOwnCopy()
    {
        QByteArray bytes(reinterpret_cast<const char*>(content::SLIDE_4.bytes()),
                         content::SLIDE_4.size());
        ui::PictureBox box({}, nullptr);
        box.setPicture(reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<std::size_t>(bytes.size()));
        // Overwrites the caller's buffer in place. A box that had kept only the pointer would now
        // read zeros instead of the two bytes that open a JPEG file.
        bytes.fill('\0');
        QCOMPARE(box.pictureBytes().size(), qsizetype(content::SLIDE_4.size()));
        QVERIFY(box.pictureBytes().startsWith("\xFF\xD8"));
    }

    // A picture made ahead is shown only for the same bytes, and making the
    // one after it must not write into the pixels on screen.
    void pictureBoxMakesTheUpcomingPictureAhead()
    {
        const auto set = [](ui::PictureBox& box, const content::Picture& p) {
            box.setPicture(p.bytes(), p.size());
        };
        const auto upcoming = [](ui::PictureBox& box, const content::Picture& p) {
            box.setUpcoming(p.bytes(), p.size());
        };
        const auto decoded = [](const content::Picture& p) {
            return ui::decodePicture(p.bytes(), p.size());
        };
        // The wait keeps the event loop running until the announced picture is finished.
        const auto settle = [](ui::PictureBox& box) { QTRY_VERIFY(box.upcomingReady()); };

        // Top left mode draws without scaling from the corner, so pixel (100, 100) of the box is
        // pixel (100, 100) of the picture and the two can be compared directly.
        ui::PictureBox box({.mode = ui::DisplayMode::TopLeft}, nullptr);
        box.resize(1000, 600);
        box.show();
        // The box has to be really on screen first, because a hidden one gives up its pixels.
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        set(box, content::SLIDE_1);
        upcoming(box, content::SLIDE_2);
        settle(box);
        // Announcing the next picture must leave the current one in place.
        QCOMPARE(box.picture(), decoded(content::SLIDE_1));

        set(box, content::SLIDE_2);
        QCOMPARE(box.picture(), decoded(content::SLIDE_2));
        // Setting the announced picture uses it up, so nothing is ready until the next
        // announcement.
        QVERIFY(!box.upcomingReady());
        upcoming(box, content::SLIDE_3);
        settle(box); // into the pixels SLIDE_1 had
        QCOMPARE(box.picture(), decoded(content::SLIDE_2));
        // picture() alone could be right while the screen shows something else, so a drawn pixel
        // is checked as well.
        QCOMPARE(box.grab().toImage().pixel(100, 100), decoded(content::SLIDE_2).pixel(100, 100));

        // Something else than announced: decoded on the spot.
        set(box, content::SLIDE_5);
        QCOMPARE(box.picture(), decoded(content::SLIDE_5));
        QCOMPARE(box.pictureBytes().size(), qsizetype(content::SLIDE_5.size()));
        set(box, content::SLIDE_3);
        QCOMPARE(box.picture(), decoded(content::SLIDE_3));

        // A hidden box lets its pixels go and has them back once shown; what
        // was announced meanwhile is made all the same, for when it is set.
        upcoming(box, content::SLIDE_6);
        box.hide();
        settle(box);
        box.show();
        QCOMPARE(box.grab().toImage().pixel(100, 100), decoded(content::SLIDE_3).pixel(100, 100));
        set(box, content::SLIDE_6);
        QCOMPARE(box.picture(), decoded(content::SLIDE_6));
    }

    // Made ahead or decoded on the spot, every slide comes out pixel for
    // pixel as a smooth drawing of the decoded picture in its place, scaled
    // down or not.
    void pictureBoxDrawsWhatASmoothDrawingGives_data()
    {
        QTest::addColumn<int>("slide");
        QTest::addColumn<bool>("ahead");
        // Slides are numbered from 1 in the row names, so the test takes one off to index kSlides.
        for (int slide = 1; slide <= int(content::kSlides.size()); ++slide) {
            QTest::addRow("slide %d, made ahead", slide) << slide << true;
            QTest::addRow("slide %d, on the spot", slide) << slide << false;
        }
    }
    void pictureBoxDrawsWhatASmoothDrawingGives()
    {
        QFETCH(int, slide);
        QFETCH(bool, ahead);
        const content::Picture& picture = *content::kSlides[std::size_t(slide - 1)];
        const QByteArray bytes = bytesOf(picture);
        constexpr auto mode = ui::DisplayMode::FitCentre;
        const QSize size(984, 536);

        // Declared before the box that uses it, so it outlives the box. A store of its own also
        // lets the test ask below what is left in it.
        ui::PictureFrames frames;
        QWidget host;
        host.resize(1000, 560);
        ui::PictureBox box({.mode = mode, .background = 0x123456}, &host, {}, &frames);
        box.setGeometry(QRect(QPoint(8, 8), size));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        if (ahead) {
            box.setUpcoming(picture.bytes(), picture.size());
            QTRY_VERIFY(box.upcomingReady());
        }
        box.setPicture(picture.bytes(), picture.size());
        // Holds for both kinds of row: setPicture() takes the frame made ahead out of the store,
        // and on the spot none was put there.
        QVERIFY(!frames.ready(bytes, mode, size, 1)); // taken, or never made
        QVERIFY(!box.upcomingReady());

        // The reference image: background first, then the decoded picture drawn smoothly into the
        // rectangle that placement() gives for the box size passed in.
        const auto smoothDrawing = [&](QSize in) {
            QImage expected(in, QImage::Format_RGB32);
            expected.fill(QColor(0x123456));
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const QImage decoded = ui::decodePicture(picture.bytes(), picture.size());
            painter.drawImage(ui::placement(mode, in, decoded.size()), decoded);
            return expected;
        };
        // Images of different formats compare as unequal, so the grabbed one is first brought to
        // the format of the reference.
        QCOMPARE(box.grab().toImage().convertToFormat(QImage::Format_RGB32), smoothDrawing(size));
        // A frame made for the old size is not drawn at the new one.
        box.resize(600, 400);
        // Every slide has to be placed anew: the first, 978 by 613, was 855 by 536 before and is
        // now 600 by 376, with 12 pixels above it.
        QCOMPARE(box.grab().toImage().convertToFormat(QImage::Format_RGB32),
                 smoothDrawing(QSize(600, 400)));
    }

    // Frames are found by their bytes (a copy finds them), box size, mode and
    // pixel ratio; a kept one serves every box, any other the first that
    // takes it, and only the two latest of those wait.
    void framesAreKeptOrTakenOnce()
    {
        constexpr auto mode = ui::DisplayMode::FitCentre;
        const QSize box(984, 536);
        const QByteArray slide1 = bytesOf(content::SLIDE_1), slide4 = bytesOf(content::SLIDE_4);
        ui::PictureFrames frames;
        // The last argument marks this frame as kept; the next call leaves it out, so that frame
        // can be taken only once.
        frames.prepare(slide4, mode, box, 1, true);
        frames.prepare(slide1, mode, box, 1);
        QTRY_VERIFY(frames.ready(slide4, mode, box, 1) && frames.ready(slide1, mode, box, 1));
        // Each of these differs from the prepared frame in one part of the key: box size, mode,
        // then pixel ratio.
        QVERIFY(!frames.ready(slide1, mode, QSize(500, 300), 1));
        QVERIFY(!frames.ready(slide1, ui::DisplayMode::Stretch, box, 1));
        QVERIFY(!frames.ready(slide1, mode, box, 2));

        // The bytes are copied to a new address, so the frame is found by content and not by
        // pointer.
        const std::optional<ui::Frame> taken =
            frames.take(QByteArray(slide1.constData(), slide1.size()), mode, box, 1);
        QVERIFY(taken);
        QCOMPARE(taken->pictureSize, QSize(978, 613));
        // The frame holds the picture already scaled to its place, while pictureSize still gives
        // the size before scaling.
        QCOMPARE(taken->target, QRect(64, 0, 855, 536));
        QCOMPARE(taken->image.size(), QSize(855, 536));
        // The first take removed this frame. The kept one below is handed out twice.
        QVERIFY(!frames.take(slide1, mode, box, 1));
        QVERIFY(frames.take(slide4, mode, box, 1));
        QVERIFY(frames.take(slide4, mode, box, 1));

        // Three frames that are not kept, with room for two: the third pushes out SLIDE_2, the
        // oldest. The kept slide 4 does not count towards the two and stays.
        for (const content::Picture* p : {&content::SLIDE_2, &content::SLIDE_3, &content::SLIDE_5})
            frames.prepare(bytesOf(*p), mode, box, 1);
        QVERIFY(!frames.expects(bytesOf(content::SLIDE_2), mode));
        QVERIFY(frames.expects(bytesOf(content::SLIDE_3), mode));
        QVERIFY(frames.expects(bytesOf(content::SLIDE_5), mode));
        QVERIFY(frames.expects(slide4, mode));
        // No wait for ready() comes before this, so take() has to deliver a frame that may still
        // be in the making.
        QVERIFY(frames.take(bytesOf(content::SLIDE_5), mode, box, 1));

        // Bytes that are no picture, and a ratio whose smooth drawing depends
        // on the place on screen, make no frame: the box draws those itself.
        frames.prepare("not a picture", mode, box, 1);
        QVERIFY(!frames.take("not a picture", mode, box, 1));
        frames.prepare(slide1, mode, box, 1.5);
        QVERIFY(!frames.take(slide1, mode, box, 1.5));
    }

    void pictureBoxReportsOnlyLeftPresses()
    {
        ui::PictureBox box({}, nullptr);
        box.resize(50, 50);
        box.show();
        QSignalSpy presses(&box, &ui::PictureBox::leftButtonPressed);
        QTest::mousePress(&box, Qt::RightButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&box, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(presses.size(), 0);
        // Control and Alt are held so that the last signal argument can be checked: they arrive as
        // the bits 1 and 4, together 5. The first two arguments are the position within the box.
        QTest::mousePress(&box, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier,
                          QPoint(7, 9));
        QCOMPARE(presses.size(), 1);
        QCOMPARE(presses[0][0].toInt(), 7);
        QCOMPARE(presses[0][1].toInt(), 9);
        QCOMPARE(presses[0][2].toInt(), 1 | 4);
    }

    // Opening on the press itself; visited reflects the last open only.
    void hyperlinkVisitedFollowsLastOpen()
    {
        std::vector<QByteArray> opened;
        bool succeeds = true;
        // The opener records each address and returns whatever succeeds holds at that moment, so
        // the test can switch between an open that works and one that fails.
        ui::HyperlinkLabel link(
            {.caption = "x"},
            [&](const QByteArray& a) {
                opened.push_back(a);
                return succeeds;
            },
            nullptr);
        link.resize(100, 20);
        link.show();

        QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(opened.empty()); // empty target: nothing to open
        QVERIFY(!link.isVisited());

        link.setLinkTarget("https://a.example/xuexi/?soft");
        QTest::mousePress(&link, Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(opened.empty());
        QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(5, 5));
        // Only the left press reaches the opener, without waiting for the release.
        QCOMPARE(opened, std::vector<QByteArray>{"https://a.example/xuexi/?soft"});
        QVERIFY(link.isVisited());

        succeeds = false;
        // The opener is called and fails, which takes back the visited state set by the earlier
        // success.
        link.open();
        QVERIFY(!link.isVisited());
        link.setLinkTarget("");
        succeeds = true;
        link.open();
        // Two calls in all, the press and the failed open. With an empty target open() returns
        // without calling the opener, even though it would now succeed.
        QCOMPARE(opened.size(), std::size_t(2));
        QVERIFY(!link.isVisited());
    }

    void hyperlinkColours()
    {
        ui::HyperlinkLabel link(
            {.caption = "x", .linkTarget = "https://a.example/"},
            [](const QByteArray&) { return true; }, nullptr);
        link.resize(100, 20);
        link.show();
        QCOMPARE(link.textColour(), QColor(0x0000FF));
        // Sent straight to the label, so the result does not depend on where the real pointer is.
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), link.mapToGlobal(QPointF(10, 10)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&link, &move);
        QVERIFY(link.isHovered());
        QCOMPARE(link.textColour(), QColor(0x0A246A));
        link.open();
        QCOMPARE(link.textColour(), QColor(0x0A246A)); // hover wins while over it
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&link, &leave);
        // The open during the hover did mark the link as visited; its colour appears only once the
        // pointer has left.
        QCOMPARE(link.textColour(), QColor(0x800000));
    }

    void hyperlinkShowsTargetWithoutCaption_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("target");
        // Bare strings are turned into QString by Qt Test, so the target column needs an explicit
        // QByteArray.
        QTest::newRow("web") << int(ui::LinkType::WebAddress) << "https://a.example/"
                             << QByteArray("https://a.example/");
        QTest::newRow("e-mail") << int(ui::LinkType::Email) << "me@a.example"
                                << QByteArray("mailto:me@a.example");
    }
    void hyperlinkShowsTargetWithoutCaption()
    {
        QFETCH(int, type);
        QFETCH(QString, shown);
        QFETCH(QByteArray, target);
        // Both addresses are set, so only the link type decides which is used. For e-mail the
        // target gains mailto: while the shown text stays without it. The empty opener is enough
        // because nothing is opened here.
        ui::HyperlinkLabel link({.caption = "",
                                 .linkType = ui::LinkType(type),
                                 .linkTarget = "https://a.example/",
                                 .email = "me@a.example"},
                                {}, nullptr);
        QCOMPARE(link.shownText(), shown);
        QCOMPARE(link.target(), target);
    }

private:
    // Gives the left margin of a picture scaled to the box height, for a box 984 wide. Both
    // divisions round down: 978 * 536 / 613 = 855, then (984 - 855) / 2 = 64.
    static int breadth(int width, int boxHeight, int height)
    {
        return (984 - width * boxHeight / height) / 2;
    }
};

// Widgets need the full application object that this macro creates.
QTEST_MAIN(ControlsTest)
#include "tst_controls.moc"
