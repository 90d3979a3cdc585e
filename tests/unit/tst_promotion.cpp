#include "launcher/launcher_layout.h"
#include "preview/preview_layout.h"
#include "support/program_fixture.h"

#include "content/texts.h"
#include "launcher/date_time.h"
#include "launcher/notice.h"
#include "ui/picture_box.h"
#include "ui/push_button.h"
#include "ui/tabbed_container.h"

#include <QTest>

using shell::WindowId;
namespace dt = launcher::date_time;

// Lets launcher::Notice be used as a column type in the test data.
Q_DECLARE_METATYPE(launcher::Notice)

namespace {

const QByteArray kAddress = LUMAQI_PROMOTION_URL;

// Builds a moment in local time; the time of day defaults to midnight, which gives a whole day
// number.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

class PromotionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dateText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("notice threshold") << QByteArray("2013-07-25") << 41480.0;
        QTest::newRow("day zero") << QByteArray("1899-12-30") << 0.0;
        QTest::newRow("day before") << QByteArray("1899-12-29") << -1.0;
        // The smallest readable date has the same number that the unreadable texts below give, so
        // a caller cannot tell the two apart from the result.
        QTest::newRow("smallest") << QByteArray("0100-01-01") << -657434.0;
        QTest::newRow("largest") << QByteArray("9999-12-31") << 2958465.0;
        // Month and day may have one digit: 2013-07-05 is 20 days before the threshold, 41480 - 20
        // = 41460.
        QTest::newRow("single digits") << QByteArray("2013-7-5") << 41460.0;
        QTest::newRow("empty") << QByteArray() << -657434.0;
        QTest::newRow("no month") << QByteArray("2013-07") << -657434.0;
        QTest::newRow("month 13") << QByteArray("2013-13-01") << -657434.0;
        QTest::newRow("not a leap year") << QByteArray("2013-02-29") << -657434.0;
        QTest::newRow("letters") << QByteArray("abcd-ef-gh") << -657434.0;
        // A plain integer parse would take "+7" as 7; here the sign makes the whole text
        // unreadable.
        QTest::newRow("signed part") << QByteArray("2013-+7-25") << -657434.0;
        QTest::newRow("with a time") << QByteArray("2013-07-25 10:00") << -657434.0;
        QTest::newRow("before year 100") << QByteArray("0099-12-31") << -657434.0;
    }
    void dateText()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, value);
        QCOMPARE(dt::fromText(text), value);
    }

    void momentToDayNumber_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<double>("value");
        QTest::newRow("noon of the threshold") << at(2013, 7, 25, 12) << 41480.5;
        // A second is 1/86400 of a day, about 1.2e-5. QCOMPARE's relative tolerance at this size
        // is about 4e-8, so the difference is still seen.
        QTest::newRow("one second before") << at(2013, 7, 24, 23, 59, 59) << 41480.0 - 1 / 86400.0;
        // Before day zero the time of day is subtracted from the day number: 1899-12-29 is -1, and
        // 06:00 makes it -1.25, not -0.75.
        QTest::newRow("before day zero") << at(1899, 12, 29, 6) << -1.25;
        QTest::newRow("day zero at six") << at(1899, 12, 30, 6) << 0.25;
    }
    void momentToDayNumber()
    {
        QFETCH(QDateTime, moment);
        QFETCH(double, value);
        QCOMPARE(dt::fromDateTime(moment), value);
    }

    void comparableReading_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("reading");
        QTest::newRow("positive unchanged") << 41480.5 << 41480.5;
        // Undoes that subtraction so that values sort by time: -1.25 is day -1 plus 0.25, which
        // reads -0.75.
        QTest::newRow("negative fraction counts forward") << -1.25 << -0.75;
        QTest::newRow("negative whole day") << -2.0 << -2.0;
        // Values outside the range are clamped to the day numbers of 9999-12-31 and 0100-01-01.
        QTest::newRow("above the largest") << 3e6 << 2958465.0;
        QTest::newRow("below the smallest") << -1e7 << -657434.0;
    }
    void comparableReading()
    {
        QFETCH(double, value);
        QFETCH(double, reading);
        QCOMPARE(dt::comparable(value), reading);
    }

    void noticeChoice_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QByteArray>("threshold");
        QTest::addColumn<launcher::Notice>("notice");
        using launcher::Notice;
        const QByteArray t = content::kNoticeThreshold;
        QTest::newRow("last second before") << at(2013, 7, 24, 23, 59, 59) << t << Notice::Question;
        // A moment equal to the threshold already gets the information box; the question is only
        // for moments strictly before it.
        QTest::newRow("the threshold itself") << at(2013, 7, 25) << t << Notice::Information;
        QTest::newRow("today") << at(2026, 12, 18, 9) << t << Notice::Information;
        QTest::newRow("year 100") << at(100, 1, 1) << t << Notice::Question;
        QTest::newRow("before day zero") << at(1899, 12, 29, 6) << t << Notice::Question;
        QTest::newRow("day zero") << at(1899, 12, 30) << t << Notice::Question;
        QTest::newRow("last day") << at(9999, 12, 31) << t << Notice::Information;
        // Year 12000 is clamped to the largest day number, which is still past the threshold.
        QTest::newRow("beyond the last day") << at(12000, 5, 1) << t << Notice::Information;
        // An unreadable threshold becomes -657434. Even the first moment of year 100 equals that,
        // so the information box is chosen.
        QTest::newRow("unreadable threshold")
            << at(100, 1, 1) << QByteArray("soon") << Notice::Information;
        // Later moments before day zero still compare later.
        QTest::newRow("18:00 beats 06:00 before day zero")
            << at(1899, 12, 29, 18) << QByteArray("1899-12-29") << Notice::Information;
    }
    void noticeChoice()
    {
        QFETCH(QDateTime, now);
        QFETCH(QByteArray, threshold);
        QFETCH(launcher::Notice, notice);
        QCOMPARE(launcher::noticeFor(dt::fromDateTime(now), threshold), notice);
    }

    // What the notice shows and opens, as the program runs it at start.
    void noticeAtStart_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<shell::box::Answer>("answer");
        QTest::addColumn<int>("style");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("opens");
        using shell::box::Answer;
        const QByteArray question = content::kNoticeQuestion;
        const QByteArray information = content::kNoticeInformation;
        const QDateTime before = at(2013, 7, 24, 23, 59, 59);
        const QDateTime from = at(2013, 7, 25);
        QTest::newRow("question, yes") << before << Answer::Yes << 36 << question << true;
        QTest::newRow("question, no") << before << Answer::No << 36 << question << false;
        // OkOrNone is not a Yes: the question opens the page on an explicit Yes and on nothing
        // else.
        QTest::newRow("question, box not shown")
            << before << Answer::OkOrNone << 36 << question << false;
        QTest::newRow("information, ok") << from << Answer::OkOrNone << 64 << information << true;
        // The information box opens the page whatever the answer; No stands here for any way of
        // closing it other than OK.
        QTest::newRow("information, closed otherwise")
            << from << Answer::No << 64 << information << true;
    }
    void noticeAtStart()
    {
        QFETCH(QDateTime, now);
        QFETCH(shell::box::Answer, answer);
        QFETCH(int, style);
        QFETCH(QByteArray, text);
        QFETCH(bool, opens);
        ProgramFixture f;
        f.platform.now = now;
        f.platform.boxAnswers = {answer};
        // Runs while the box is up and fixes the order: the launcher is still hidden and nothing
        // has been opened, so the page has to wait for the answer.
        f.platform.whileBoxShown = [&](const FakePlatform::Box&) {
            QVERIFY(!f.launcher().isVisible());
            QVERIFY(f.platform.opened.empty());
        };
        f.program->prepare();
        QCOMPARE(f.platform.boxes.size(), std::size_t(1));
        QCOMPARE(f.platform.boxes[0].style, style);
        QCOMPARE(f.platform.boxes[0].text, text);
        QCOMPARE(f.platform.boxes[0].title, QByteArray(content::kMessageBoxDefaultTitle));
        QVERIFY(f.platform.boxes[0].taskModal);
        // Compares the whole list, so a page opened twice fails as well as one not opened.
        QCOMPARE(f.platform.opened,
                 opens ? std::vector<QByteArray>{kAddress} : std::vector<QByteArray>{});
        QVERIFY(f.launcher().isVisible());
    }

    // The open operation falls back to the browser; when both fail the
    // program carries on without a word.
    void openFallsBackToTheBrowser_data()
    {
        QTest::addColumn<bool>("openWorks");
        QTest::addColumn<bool>("browserWorks");
        QTest::addColumn<std::size_t>("browserCalls");
        // When the open operation works the browser is not tried, hence no calls. In the other two
        // rows it is tried once, and its failure leads to no second attempt.
        QTest::newRow("handler") << true << true << std::size_t(0);
        QTest::newRow("browser") << false << true << std::size_t(1);
        QTest::newRow("neither") << false << false << std::size_t(1);
    }
    void openFallsBackToTheBrowser()
    {
        QFETCH(bool, openWorks);
        QFETCH(bool, browserWorks);
        QFETCH(std::size_t, browserCalls);
        ProgramFixture f;
        f.platform.openSucceeds = openWorks;
        f.platform.browserSucceeds = browserWorks;
        f.program->prepare();
        QCOMPARE(f.platform.boxes.size(), std::size_t(1)); // nothing reported
        QCOMPARE(f.platform.browsed.size(), browserCalls);
        // The "handler" row leaves browsed empty, so its first entry is read only when a call is
        // expected.
        if (browserCalls)
            QCOMPARE(f.platform.browsed[0], kAddress);
        QVERIFY(f.launcher().isVisible());
    }

    void launcherPicturesOpenThePageOnLeftPress()
    {
        ProgramFixture f;
        f.program->prepare();
        // Drops the address that the notice opened during prepare(), so the counts below come from
        // the pictures alone.
        f.platform.opened.clear();
        // A press that soon after the show is the double-click that opened the window.
        QTRY_VERIFY(!f.launcher().justShown());
        auto* banner = f.launcher().findChild<ui::PictureBox*>(launcher::names::kBanner);
        QTest::mousePress(banner, Qt::RightButton, {}, QPoint(100, 100));
        QVERIFY(f.platform.opened.empty());
        // Only presses are sent, no releases, so the page opens on the press itself. Shift makes
        // no difference, and neither does a spot close to the corner.
        QTest::mousePress(banner, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
        QTest::mousePress(banner, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(f.platform.opened, (std::vector<QByteArray>{kAddress, kAddress}));

        // The icon is pressed with the menu page selected. The list is not cleared in between, so
        // its press brings the total from 2 to 3.
        f.control<ui::TabbedContainer>(WindowId::Launcher, launcher::names::kPages)
            .setCurrentPage(1);
        auto* icon = f.launcher().findChild<ui::PictureBox*>(launcher::names::kIcon);
        QTest::mousePress(icon, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(f.platform.opened.size(), std::size_t(3));
    }

    void previewOrderLinksOpenThePage()
    {
        ProgramFixture f;
        f.program->prepare();
        f.platform.opened.clear();
        // Set up before loadWindow, which does not return until the preview closes; the closing
        // call at the end of the callback lets it go on.
        whenEventLoopRuns([&] {
            QTRY_VERIFY(!f.preview().justShown());
            auto* slide = f.preview().findChild<ui::PictureBox*>(preview::names::kSlide);
            QTest::mousePress(slide, Qt::RightButton, {}, QPoint(50, 50));
            QTest::mousePress(slide, Qt::LeftButton, {}, QPoint(50, 50));
            QTest::mouseClick(f.preview().findChild<ui::PushButton*>(preview::names::kOrderButton),
                              Qt::LeftButton);
            QTest::mouseClick(f.preview().findChild<ui::PushButton*>(preview::names::kOrderButton),
                              Qt::LeftButton);
            f.preview().close();
        });
        f.program->context().loadWindow(WindowId::Preview, true);
        // One left press on the slide and two clicks on the button make three. The right press
        // adds nothing, and the second click shows that the button keeps working after its first
        // use.
        QCOMPARE(f.platform.opened, (std::vector<QByteArray>{kAddress, kAddress, kAddress}));
    }
};

QTEST_MAIN(PromotionTest)
#include "tst_promotion.moc"
