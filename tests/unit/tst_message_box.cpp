/*
 * Runs the desktop platform's real QMessageBox and answers it by keyboard. Since messageBox blocks
 * until the box closes, each test first arms whenBoxShows, whose timer fires inside the box's own
 * event loop and hands the visible box to the test. That action reads the buttons, presses a key
 * and so lets the blocked call return its answer. Texts and titles are passed as CP936 bytes,
 * while button texts are compared as Unicode strings.
 */
#include "shell/desktop_platform.h"
#include "ui/cp936.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace shell;

// Lets Qt::Key be used as a column type in the test data.
Q_DECLARE_METATYPE(Qt::Key)

namespace {

// Gives the first visible message box among the top-level windows, or nullptr when none is up.
// Hidden boxes are skipped, so one that has closed but still exists does not count.
QMessageBox* shownBox()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Waits from inside the box's own loop until it is up, then acts on it.
void whenBoxShows(std::function<void(QMessageBox&)> action)
{
    // On the heap because it has to outlive this function, which returns before the box exists.
    // The lambda holds its own copy of the action for the same reason.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        if (QMessageBox* box = shownBox()) {
            // Stopped before the action runs, so an action that spins an event loop is not started
            // again by the next tick. deleteLater is used because the timer is still emitting its
            // signal here.
            poll->stop();
            poll->deleteLater();
            action(*box);
        }
    });
    poll->start();
}

} // namespace

// The desktop platform's boxes as a person meets them: their buttons in the
// program's language, and the answer each key gives.
class MessageBoxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonsAndAnswers_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("taskModal");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<box::Answer>("answer");
        // A style joins a button set and an icon with bitwise or. The set decides which buttons
        // are expected: kOk gives one, kYesNo two.
        const int information = box::kOk | box::kIconInformation;
        const int question = box::kYesNo | box::kIconQuestion;
        const int error = box::kOk | box::kIconError;
        const QStringList ok{"确定"};
        const QStringList yesNo{"是", "否"};
        // A box with only an OK button gives OkOrNone for Return and Esc alike, so the caller
        // cannot tell the two keys apart.
        const auto none = box::Answer::OkOrNone, yes = box::Answer::Yes, no = box::Answer::No;
        QTest::newRow("information, Return") << information << true << Qt::Key_Return << ok << none;
        QTest::newRow("information, Esc") << information << true << Qt::Key_Escape << ok << none;
        QTest::newRow("question, Return is Yes")
            << question << true << Qt::Key_Return << yesNo << yes;
        QTest::newRow("question, Esc is No") << question << true << Qt::Key_Escape << yesNo << no;
        QTest::newRow("question, Y is Yes") << question << true << Qt::Key_Y << yesNo << yes;
        QTest::newRow("question, N is No") << question << true << Qt::Key_N << yesNo << no;
        // Reports are the rows that pass false for taskModal; their keys and answer match those of
        // the information box.
        QTest::newRow("fatal report, Return") << error << false << Qt::Key_Return << ok << none;
        QTest::newRow("fatal report, Esc") << error << false << Qt::Key_Escape << ok << none;
    }
    void buttonsAndAnswers()
    {
        QFETCH(int, style);
        QFETCH(bool, taskModal);
        QFETCH(Qt::Key, key);
        QFETCH(QStringList, buttons);
        QFETCH(box::Answer, answer);

        QStringList shown;
        bool closed = false;
        whenBoxShows([&](QMessageBox& box) {
            // Asks in the fixed order Ok, Yes, No, so the collected texts line up with the
            // expected list whatever the layout on screen. button() gives null for a button the
            // box lacks, which also makes an unexpected button show up as an extra entry.
            for (const auto which : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No}) {
                if (QAbstractButton* button = box.button(which))
                    shown << button->text();
            }
            QTest::keyClick(&box, key);
            // Whatever the key did, the test goes on.
            QTimer::singleShot(2000, [&closed] {
                if (QMessageBox* left = shownBox(); left && !closed)
                    left->done(-1);
            });
        });
        DesktopPlatform platform;
        // Blocks here while the action above runs; by the time it returns, shown has been filled.
        const box::Answer got =
            platform.messageBox(ui::toCp936(QStringLiteral("文字")), style,
                                ui::toCp936(QStringLiteral("信息：")), taskModal);
        closed = true;
        QCOMPARE(shown, buttons);
        QCOMPARE(got, answer);
    }

    // A second report asked for while the first one's box waits (as a failure
    // queued from a worker thread is delivered to that box's loop): one box,
    // and both calls end with its answer.
    void oneReportBoxAtATime()
    {
        DesktopPlatform platform;
        const int error = box::kOk | box::kIconError;
        const QByteArray title = ui::toCp936(QStringLiteral("错误"));
        // Stays -1 unless the delayed count runs, which keeps "never counted" apart from "no box
        // visible".
        int shownDuringSecond = -1;
        bool secondReturned = false;
        whenBoxShows([&](QMessageBox& first) {
            // A zero delay runs this from the first box's loop, with the first messageBox call
            // still waiting further down the stack.
            QTimer::singleShot(0, [&] {
                // Scheduled before the second messageBox call because that call blocks too. After
                // 300 ms both calls are pending, the visible boxes are counted, and Return on the
                // first box has to release both.
                QTimer::singleShot(300, [&] {
                    shownDuringSecond = 0;
                    for (QWidget* widget : QApplication::topLevelWidgets()) {
                        if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                            ++shownDuringSecond;
                    }
                    QTest::keyClick(&first, Qt::Key_Return);
                });
                // Should a second box have shown, it is closed for the test to go on.
                QTimer::singleShot(5000, [] {
                    if (QMessageBox* left = shownBox())
                        left->done(-1);
                });
                platform.messageBox(ui::toCp936(QStringLiteral("第二")), error, title, false);
                secondReturned = true;
            });
        });
        const box::Answer got =
            platform.messageBox(ui::toCp936(QStringLiteral("第一")), error, title, false);
        // The second call is nested in the first one's loop, so it must have returned by now.
        // Together with the count of 1, this shows that it waited on the existing box.
        QVERIFY(secondReturned);
        QCOMPARE(shownDuringSecond, 1);
        QCOMPARE(got, box::Answer::OkOrNone);
        QCOMPARE(shownBox(), nullptr);
    }
};

QTEST_MAIN(MessageBoxTest)
#include "tst_message_box.moc"
