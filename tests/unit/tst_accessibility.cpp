/*
 * Checks the accessible interfaces that the program's real widgets hand to a screen reader: role,
 * name, value, state and actions. Each test builds its own ProgramFixture and calls prepare()
 * before it looks anything up, usually by object name through accessible(). Actions are run
 * through the interface alone, and the addresses recorded in the fixture's platform show what they
 * did. Tests that compare those addresses clear the record first, so that nothing from the
 * preparation is counted.
 */
#include "launcher/launcher_layout.h"
#include "preview/preview_layout.h"
#include "support/program_fixture.h"

#include "ui/progress_bar.h"
#include "ui/tabbed_container.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QTest>

using shell::WindowId;

namespace {

// Searches the window's children by object name; the window itself is not among them. The result
// is null when no child has that name. Qt keeps the interface in its own cache, so callers must
// not delete it.
QAccessibleInterface* accessible(QWidget& window, const char* name)
{
    auto* widget = window.findChild<QWidget*>(QString::fromUtf8(name));
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

} // namespace

// What a screen reader is told about each control.
class AccessibilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void launcherControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("loading label")
            << launcher::names::kLoadingLabel << int(QAccessible::StaticText) << "加载中...";
        QTest::newRow("heading") << launcher::names::kMenuHeading << int(QAccessible::StaticText)
                                 << "请选择相应功能：";
        // The expected name is the loading label's text, so a change of that text touches both
        // rows.
        QTest::newRow("progress bar, by its label")
            << launcher::names::kProgressBar << int(QAccessible::ProgressBar) << "加载中...";
        QTest::newRow("link") << launcher::names::kOrderLink << int(QAccessible::Link)
                              << "在线订购Lumaqi学习法，享最高5折优惠！货到付款！";
        QTest::newRow("banner") << launcher::names::kBanner << int(QAccessible::Graphic)
                                << "查看Lumaqi学习法官网";
        QTest::newRow("icon") << launcher::names::kIcon << int(QAccessible::Graphic)
                              << "查看Lumaqi学习法官网";
        QTest::newRow("button") << launcher::names::kReadFast << int(QAccessible::Button)
                                << "读得快";
    }
    void launcherControls()
    {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        ProgramFixture f;
        f.program->prepare();
        QAccessibleInterface* iface = accessible(f.launcher(), control.toUtf8().constData());
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        // A row with an empty name would check the role alone.
        if (!name.isEmpty())
            QCOMPARE(iface->text(QAccessible::Name), name);
    }

    void progressBarReportsItsShownValue()
    {
        ProgramFixture f;
        f.program->prepare();
        // 107 lies beyond the maximum of 100. The bar keeps it as its position, but the interface
        // has to give the shown value, 100, so that a reader does not announce more than a full
        // bar.
        f.control<ui::ProgressBar>(WindowId::Launcher, launcher::names::kProgressBar)
            .setPosition(107);
        QAccessibleInterface* iface = accessible(f.launcher(), launcher::names::kProgressBar);
        QCOMPARE(iface->valueInterface()->currentValue().toInt(), 100);
        QCOMPARE(iface->valueInterface()->maximumValue().toInt(), 100);
    }

    void linkActionOpensThePage()
    {
        ProgramFixture f;
        f.program->prepare();
        f.platform.opened.clear();
        // Page 1 is the menu page; it is brought to the front before the link is pressed.
        f.control<ui::TabbedContainer>(WindowId::Launcher, launcher::names::kPages)
            .setCurrentPage(1);
        QAccessibleInterface* iface = accessible(f.launcher(), launcher::names::kOrderLink);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.platform.opened, std::vector<QByteArray>{LUMAQI_PROMOTION_URL});
        // Traversed is Qt's state for a visited link. It is read from the same interface after the
        // action, so it has to follow the widget.
        QVERIFY(iface->state().traversed);
    }

    // A screen reader's Press on a picture does what a left press does, once,
    // and only where a press could reach it.
    void pictureActionOpensThePage_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("opened");
        QTest::newRow("banner on the loading page") << launcher::names::kBanner << 0 << 1;
        QTest::newRow("icon on the menu page") << launcher::names::kIcon << 1 << 1;
        QTest::newRow("banner while the menu page is shown") << launcher::names::kBanner << 1 << 0;
        QTest::newRow("icon while the loading page is shown") << launcher::names::kIcon << 0 << 0;
    }
    void pictureActionOpensThePage()
    {
        QFETCH(QString, control);
        QFETCH(int, page);
        QFETCH(int, opened);
        ProgramFixture f;
        f.program->prepare();
        f.platform.opened.clear();
        f.control<ui::TabbedContainer>(WindowId::Launcher, launcher::names::kPages)
            .setCurrentPage(page);
        QAccessibleInterface* iface = accessible(f.launcher(), control.toUtf8().constData());
        // The action is offered on either page. In the rows that expect 0 openings it is still
        // listed, but running it must do nothing.
        QVERIFY(iface->actionInterface());
        QCOMPARE(iface->actionInterface()->actionNames(),
                 QStringList{QAccessibleActionInterface::pressAction()});
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(f.platform.opened.size(), std::size_t(opened));
    }

    void previewPictureActionOpensThePageNotTheLaunchers()
    {
        ProgramFixture f;
        f.program->prepare();
        f.platform.opened.clear();
        // The checks need the preview open, and loadWindow() below is expected to return only once
        // it has closed. They are therefore queued beforehand, and their last step closes the
        // window so that the call can return.
        whenEventLoopRuns([&] {
            QAccessibleInterface* banner = accessible(f.launcher(), launcher::names::kBanner);
            banner->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QVERIFY(f.platform.opened.empty()); // the launcher is disabled meanwhile
            QAccessibleInterface* slide = accessible(f.preview(), preview::names::kSlide);
            QCOMPARE(slide->text(QAccessible::Name), QStringLiteral("查看Lumaqi学习法官网"));
            slide->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            f.preview().close();
        });
        f.program->context().loadWindow(WindowId::Preview, true);
        // Exactly one address: the slide's press counts, the one tried on the launcher's banner
        // does not.
        QCOMPARE(f.platform.opened, std::vector<QByteArray>{LUMAQI_PROMOTION_URL});
    }

    void windowsAreNamedByTheirTitles()
    {
        ProgramFixture f;
        f.program->prepare();
        // accessible() searches children only, so the window's own interface is asked for
        // directly.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&f.launcher());
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Lumaqi高效学习法 官方最新版3.9"));
        QCOMPARE(window->role(), QAccessible::Window);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
