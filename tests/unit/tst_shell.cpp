#include "support/program_fixture.h"

#include "app/handlers.h"
#include "content/texts.h"
#include "launcher/launcher_layout.h"
#include "preview/preview_layout.h"
#include "shell/fatal_error.h"
#include "ui/cp936.h"
#include "ui/progress_bar.h"
#include "ui/timer.h"

#include <QApplication>
#include <QTest>

#include <cstring>

namespace {

// Report texts are CP936 bytes, so expected values written as UTF-8 literals are converted before
// the comparison.
QByteArray cp936(const char* utf8)
{
    return ui::toCp936(QString::fromUtf8(utf8));
}

// Runs `action`, which must end the process through a fatal error; returns the
// text of the report box.
template <class Action> QByteArray fatalReport(FakePlatform& platform, Action action)
{
    // Counting from here lets one platform serve several fatal errors in a row: each call asks for
    // exactly one new box, however many came before.
    const std::size_t boxesBefore = platform.boxes.size();
    try {
        // An action that returns normally falls through to the last return. The failure texts are
        // ordinary return values, so the caller's comparison fails and prints the reason.
        action();
    } catch (const ProcessExit& exit) {
        // Both conditions matter: the exit code must be -1, and the error must have been shown
        // once, neither silently nor twice.
        if (exit.code != -1 || platform.boxes.size() != boxesBefore + 1)
            return "wrong exit";
        const FakePlatform::Box& box = platform.boxes.back();
        // The box must carry the error title, an OK button and the error icon, and must not be
        // task modal.
        if (box.title != content::kErrorTitle ||
            box.style != (shell::box::kOk | shell::box::kIconError) || box.taskModal)
            return "wrong box";
        return box.text;
    }
    return "no fatal error";
}

} // namespace

class ShellTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportText_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("report");
        // The rows cover the four combinations of two optional parts. A code of 0 leaves out the
        // code line and an empty message leaves out the message line. With both present, as here,
        // a blank line separates them.
        QTest::newRow("code and message")
            << QByteArray(content::kErrorIndexBelowOne) << 4
            << cp936("运行时出错!"
                     "\r\n\r\n错误代码：4\r\n\r\n错误信息：数组成员引用下标必须大于等于1\r\n");
        QTest::newRow("message only") << QByteArray(content::kErrorWindowNotOpen) << 0
                                      << cp936("运行时出错!\r\n\r\n错误信息：指定窗口尚未载入\r\n");
        // The code part brings its own blank line, so a report without a message still ends in two
        // line breaks.
        QTest::newRow("code only")
            << QByteArray() << 1 << cp936("运行时出错!\r\n\r\n错误代码：1\r\n\r\n");
        QTest::newRow("neither") << QByteArray() << 0 << cp936("运行时出错!\r\n\r\n");
    }
    void reportText()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, code);
        QFETCH(QByteArray, report);
        QCOMPARE(shell::FatalError::report(message, code), report);
    }

    // A fatal error drops the clean-up routine: the shared state is not released.
    void fatalErrorSkipsCleanup()
    {
        FakePlatform platform;
        shell::FatalError fatal(platform);
        bool cleaned = false;
        fatal.setCleanup([&] { cleaned = true; });
        // The code is left out here, and the report closes with the message and one line break.
        QVERIFY(fatalReport(platform, [&] { fatal.raise("x"); }).endsWith("x\r\n"));
        // The routine set above has been dropped by raise, so this call finds nothing to run.
        fatal.runCleanup();
        QVERIFY(!cleaned);
        // The exit is the last thing the platform is asked to do, after the report box.
        QCOMPARE(platform.calls.back(), std::string("exit -1"));
    }

    void cleanupRunsOnce()
    {
        FakePlatform platform;
        shell::FatalError fatal(platform);
        int runs = 0;
        fatal.setCleanup([&] { ++runs; });
        fatal.runCleanup();
        // The first call uses the routine up, so a second one has no effect.
        fatal.runCleanup();
        QCOMPARE(runs, 1);
    }

    void exhaustedMemoryIsFatalWithTheSize()
    {
        ProgramFixture f;
        f.allocator.refuseFrom = 1000;
        QCOMPARE(fatalReport(f.platform, [&] { f.program->context().memory().obtain(123456); }),
                 cp936("运行时出错!\r\n\r\n错误信息：分配 123456 字节内存失败!\r\n"));
        void* block = f.program->context().memory().obtain(10);
        QCOMPARE(
            fatalReport(f.platform, [&] { f.program->context().memory().resize(block, 5000); }),
            cp936("运行时出错!\r\n\r\n错误信息：分配 5000 字节内存失败!\r\n"));
        // Never "0 bytes": a zero-sized request asks for one byte, and a
        // refusal whose size is not known still says that memory ran out.
        f.allocator.refuseFrom = 0;
        QCOMPARE(fatalReport(f.platform, [&] { f.program->context().memory().obtain(0); }),
                 cp936("运行时出错!\r\n\r\n错误信息：分配 1 字节内存失败!\r\n"));
        f.allocator.refuseFrom = 1000;
        QCOMPARE(fatalReport(f.platform, [&] { f.program->context().memory().exhausted(0); }),
                 cp936("运行时出错!\r\n\r\n错误信息：分配内存失败!\r\n"));
        f.program->context().memory().release(nullptr); // ignored
        f.program->context().memory().release(block);
        QVERIFY(f.allocator.live.empty());
    }

    void pictureListCopiesAndChecksNumbers()
    {
        ProgramFixture f;
        shell::PictureList& list = f.program->context().pictures();
        // The list is created by hand because the fixture's program has not been prepared, which
        // is what otherwise creates it.
        list.create();
        QCOMPARE(list.count(), 0);
        unsigned char first[] = {1, 2, 3};
        unsigned char second[] = {9};
        list.append(first, sizeof first);
        list.append(second, sizeof second);
        first[0] = 42; // the list holds copies
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.entry(1).size, 3u);
        QCOMPARE(list.entry(1).bytes[0], 1);
        QCOMPARE(list.entry(2).bytes[0], 9);

        // Entries are numbered from 1. With two entries, 0 and -7 both give the "below one"
        // message with code 4, while 3, the first number past the end, gives the "above count"
        // message with code 1.
        QCOMPARE(fatalReport(f.platform, [&] { list.entry(0); }),
                 shell::FatalError::report(content::kErrorIndexBelowOne, 4));
        QCOMPARE(fatalReport(f.platform, [&] { list.entry(-7); }),
                 shell::FatalError::report(content::kErrorIndexBelowOne, 4));
        QCOMPARE(fatalReport(f.platform, [&] { list.entry(3); }),
                 shell::FatalError::report(content::kErrorIndexAboveCount, 1));
    }

    void releaseFreesEveryBlockOnce()
    {
        ProgramFixture f;
        shell::PictureList& list = f.program->context().pictures();
        list.create();
        const unsigned char byte = 7;
        for (int i = 0; i < 21; ++i)
            list.append(&byte, 1);
        // 21 copies of one byte plus the block of the list itself make 22 live blocks.
        QCOMPARE(f.allocator.live.size(), std::size_t(22));
        list.release();
        QVERIFY(f.allocator.live.empty());
        // Exactly 22 frees also shows that growing the list through 21 appends was not counted as
        // freeing blocks.
        QCOMPARE(f.allocator.frees, 22);
        QCOMPARE(f.allocator.doubleFrees, 0);
    }

    void remainder_data()
    {
        QTest::addColumn<double>("dividend");
        QTest::addColumn<double>("divisor");
        QTest::addColumn<double>("result");
        QTest::newRow("0 mod 7") << 0.0 << 7.0 << 0.0;
        QTest::newRow("7 mod 7") << 7.0 << 7.0 << 0.0;
        QTest::newRow("9 mod 7") << 9.0 << 7.0 << 2.0;
        // The quotient is cut towards zero: -9 is -1 times 7 with -2 left over, so the result is
        // -2 and not 5.
        QTest::newRow("sign of the dividend") << -9.0 << 7.0 << -2.0;
    }
    void remainder()
    {
        QFETCH(double, dividend);
        QFETCH(double, divisor);
        QFETCH(double, result);
        ProgramFixture f;
        QCOMPARE(f.program->context().remainder(dividend, divisor), result);
    }

    void remainderByZeroIsFatal()
    {
        ProgramFixture f;
        // The expected report is built with code 0, so it holds the message without a code line.
        QCOMPARE(fatalReport(f.platform, [&] { f.program->context().remainder(5, 0); }),
                 shell::FatalError::report(content::kErrorRemainderByZero, 0));
    }

    void accessToAWindowThatIsNotOpenIsFatal()
    {
        ProgramFixture f;
        // Two cases are told apart: a known window that is not open now, and below it a number
        // that stands for no window of the program.
        QCOMPARE(
            fatalReport(f.platform, [&] { f.program->context().window(shell::WindowId::Preview); }),
            shell::FatalError::report(content::kErrorWindowNotOpen, 0));
        QCOMPARE(fatalReport(f.platform,
                             [&] { f.program->context().window(static_cast<shell::WindowId>(9)); }),
                 shell::FatalError::report(content::kErrorUnknownWindow, 0));
    }

    void unreadableLayoutIsFatalAtStart()
    {
        FakePlatform platform;
        // Works on a copy, since the layout is shared, and adds a binding whose handler name is
        // not in the program's table. The copy is declared before the program, which receives its
        // address, and so outlives it.
        ui::WindowLayout broken = preview::layout();
        broken.bindings.push_back(
            {preview::names::kOrderButton, ui::Event::Clicked, "noSuchHandler"});
        shell::Program program(platform, {&launcher::layout(), &broken}, app::programHandlers());
        // Construction accepts the faulty layout; prepare is what reports it. The fault lies in
        // the preview's layout, yet the launcher is not opened either.
        QCOMPARE(fatalReport(platform, [&] { program.prepare(); }),
                 shell::FatalError::report(content::kErrorLayoutUnreadable, 0));
        QVERIFY(!program.context().isOpen(shell::WindowId::Launcher));
    }

    // Start: the created event (the notice) runs before the launcher is shown.
    void launcherIsShownAfterItsCreatedEvent()
    {
        ProgramFixture f;
        // Starts as true so that the test also fails if the notice never appears and the callback
        // never runs.
        bool visibleDuringNotice = true;
        f.platform.whileBoxShown = [&](const FakePlatform::Box&) {
            visibleDuringNotice = f.launcher().isVisible();
        };
        f.program->prepare();
        QCOMPARE(f.platform.boxes.size(), std::size_t(1));
        QVERIFY(!visibleDuringNotice);
        QVERIFY(f.launcher().isVisible());
        QCOMPARE(f.launcher().windowTitle(), QStringLiteral("Lumaqi高效学习法 官方最新版3.9"));
        // Preparing also creates the picture list, still empty, and leaves the slide counter at 0.
        QVERIFY(f.program->context().pictures().exists());
        QCOMPARE(f.program->context().pictures().count(), 0);
        QCOMPARE(f.program->context().slideCounter(), 0);
    }

    void loadingAnOpenWindowRaisesNoSecondCreatedEvent()
    {
        ProgramFixture f;
        f.program->prepare();
        // Loading a window that is already open succeeds, and the box count stays at the one
        // notice from prepare.
        QVERIFY(f.program->context().loadWindow(shell::WindowId::Launcher, false));
        QCOMPARE(f.platform.boxes.size(), std::size_t(1));
    }

    // The modal loop disables the launcher, keeps delivering its timer ticks,
    // and enables it again before the preview goes.
    void modalLoadDisablesAndRestores()
    {
        ProgramFixture f;
        f.program->prepare();
        auto& bar =
            f.control<ui::ProgressBar>(shell::WindowId::Launcher, launcher::names::kProgressBar);
        // The starting values are the opposite of what is expected, so an action that never ran
        // cannot pass unnoticed.
        bool launcherEnabledInside = true;
        int positionWhenOpened = -1;
        bool enabledWhenPreviewWent = false;
        whenEventLoopRuns([&] {
            launcherEnabledInside = f.launcher().isEnabled();
            positionWhenOpened = bar.position();
            QObject::connect(&f.preview(), &QObject::destroyed, qApp, [&] {});
        });
        // The first action notes the bar's position and this later one compares it. The bar can
        // only have moved if the launcher's timer went on firing while the launcher was disabled.
        whenEventLoopRuns(
            [&] {
                QVERIFY(bar.position() > positionWhenOpened); // ticks reached the launcher
                f.preview().close();
                // Read straight after close, before loadWindow has returned: the launcher must be
                // enabled by then, not just once the modal call is over.
                enabledWhenPreviewWent = f.launcher().isEnabled();
            },
            1600);
        f.platform.draws.assign(200, 5);
        QVERIFY(f.program->context().loadWindow(shell::WindowId::Preview, true));
        QVERIFY(!launcherEnabledInside);
        QVERIFY(enabledWhenPreviewWent);
        QVERIFY(f.launcher().isEnabled());
        QVERIFY(!f.program->context().isOpen(shell::WindowId::Preview));
        QVERIFY(f.program->context().isOpen(shell::WindowId::Launcher));
    }

    // A disabled launcher keeps its own state: enabling restores what it had.
    void modalLoadRestoresRememberedState()
    {
        ProgramFixture f;
        f.program->prepare();
        // Disabled before the modal load, so the expected result is a launcher that is still
        // disabled, not one enabled without regard to its earlier state.
        f.launcher().setEnabled(false);
        whenEventLoopRuns([&] { f.preview().close(); });
        f.program->context().loadWindow(shell::WindowId::Preview, true);
        QVERIFY(!f.launcher().isEnabled());
    }

    void closingThePreviewNeverEndsTheProgram()
    {
        ProgramFixture f;
        f.program->prepare();
        bool launcherOpenAfterPreview = false;
        // Two loops are nested: the outer action runs in runEventLoop, and the inner one, queued
        // from it, runs in the modal loop of loadWindow. Closing the preview ends only the inner
        // loop; closing the launcher then lets runEventLoop return.
        whenEventLoopRuns([&] {
            whenEventLoopRuns([&] { f.preview().close(); });
            f.program->context().loadWindow(shell::WindowId::Preview, true);
            launcherOpenAfterPreview = f.program->context().isOpen(shell::WindowId::Launcher);
            f.launcher().close();
        });
        f.program->runEventLoop();
        QVERIFY(launcherOpenAfterPreview);
        QVERIFY(!f.program->context().isOpen(shell::WindowId::Preview));
        QVERIFY(!f.program->context().isOpen(shell::WindowId::Launcher));
        QCOMPARE(f.program->end(), 0);
    }

    void escapeClosesTheLauncherAndStartReturnsZero()
    {
        ProgramFixture f;
        // The launcher is looked up inside the action because it does not exist until start has
        // prepared the program.
        whenEventLoopRuns([&] { QTest::keyClick(&f.launcher(), Qt::Key_Escape); });
        QCOMPARE(f.program->start(), 0);
        QVERIFY(!f.program->context().isOpen(shell::WindowId::Launcher));
        // start returns without releasing the picture list; that is left to end, which must
        // therefore still be called.
        QCOMPARE(f.allocator.live.size(), std::size_t(1)); // the empty list
        f.program->end();
        QVERIFY(f.allocator.live.empty());
    }

    // A disabled window refuses to close, whatever asks it to.
    void disabledLauncherCannotBeClosed()
    {
        ProgramFixture f;
        f.program->prepare();
        bool stillOpen = false;
        // While the preview is up modally the launcher is disabled, so neither close nor the
        // Escape key may take it away. The preview is closed last to let loadWindow return.
        whenEventLoopRuns([&] {
            f.launcher().close();
            QTest::keyClick(&f.launcher(), Qt::Key_Escape);
            stillOpen = f.program->context().isOpen(shell::WindowId::Launcher);
            f.preview().close();
        });
        f.program->context().loadWindow(shell::WindowId::Preview, true);
        QVERIFY(stillOpen);
        QVERIFY(f.program->context().isOpen(shell::WindowId::Launcher));
    }
};

// The main function made here creates the application object that the windows need. The moc output
// is included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
