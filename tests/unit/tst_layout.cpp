#include "launcher/launcher_layout.h"
#include "preview/preview_layout.h"
#include "shell/handlers.h"
#include "ui/push_button.h"
#include "ui/tabbed_container.h"
#include "ui/window.h"

#include <QTest>

#include <cstring>
#include <functional>

namespace {

ui::Handler knownHandler(const char* name)
{
    for (const auto& [known, function] : shell::programHandlers()) {
        if (std::strcmp(known, name) == 0)
            return [] {};
    }
    return {};
}

ui::Services services()
{
    return {.handler = &knownHandler,
            .openLink = [](const QByteArray&) { return true; },
            .exhausted = {}};
}

ui::ControlLayout& named(ui::WindowLayout& layout, const char* name)
{
    for (ui::ControlLayout& control : layout.controls) {
        if (std::strcmp(control.name, name) == 0)
            return control;
    }
    qFatal("no control %s", name);
}

} // namespace

using Mutation = std::function<void(ui::WindowLayout&)>;
Q_DECLARE_METATYPE(Mutation)

class LayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programLayoutsAreReadable()
    {
        QVERIFY(ui::isReadable(launcher::layout(), &knownHandler));
        QVERIFY(ui::isReadable(preview::layout(), &knownHandler));
    }

    // Each damage to the launcher's table must make it unreadable.
    void damagedLayoutIsUnreadable_data()
    {
        QTest::addColumn<Mutation>("damage");
        QTest::newRow("duplicate name")
            << Mutation([](ui::WindowLayout& l) { named(l, "按钮2").name = "按钮1"; });
        QTest::newRow("unknown container")
            << Mutation([](ui::WindowLayout& l) { named(l, "标签1").container = "选择夹9"; });
        QTest::newRow("page beyond the pages")
            << Mutation([](ui::WindowLayout& l) { named(l, "标签1").page = 2; });
        QTest::newRow("label used as container")
            << Mutation([](ui::WindowLayout& l) { named(l, "按钮1").container = "标签2"; });
        QTest::newRow("button inside a picture box") << Mutation([](ui::WindowLayout& l) {
            ui::ControlLayout& button = named(l, "按钮1");
            button.container = "图片框1";
            button.page = -1;
        });
        QTest::newRow("container listed before what it holds") << Mutation(
            [](ui::WindowLayout& l) { std::swap(l.controls.front(), l.controls.back()); });
        QTest::newRow("unknown handler") << Mutation([](ui::WindowLayout& l) {
            l.bindings.push_back({"按钮1", ui::Event::Clicked, "noSuchHandler"});
        });
        QTest::newRow("click bound to a label") << Mutation([](ui::WindowLayout& l) {
            l.bindings.push_back({"标签1", ui::Event::Clicked, "openPreview"});
        });
        QTest::newRow("tick bound to a button") << Mutation([](ui::WindowLayout& l) {
            l.bindings.push_back({"按钮1", ui::Event::Tick, "loadingStep"});
        });
        QTest::newRow("binding to a missing control") << Mutation([](ui::WindowLayout& l) {
            l.bindings.push_back({"按钮9", ui::Event::Clicked, "openPreview"});
        });
        QTest::newRow("window bound to a click") << Mutation([](ui::WindowLayout& l) {
            l.bindings.push_back({nullptr, ui::Event::Clicked, "openPreview"});
        });
        QTest::newRow("no size") << Mutation([](ui::WindowLayout& l) { l.outerSize = {}; });
    }
    void damagedLayoutIsUnreadable()
    {
        QFETCH(Mutation, damage);
        ui::WindowLayout copy = launcher::layout();
        damage(copy);
        QVERIFY(!ui::isReadable(copy, &knownHandler));
    }

    void launcherOpensOnItsLoadingPage()
    {
        auto window = ui::Window::build(launcher::layout(), services());
        QVERIFY(window);
        window->show();
        const auto visible = [&](const char* name) {
            return window->findChild<QWidget*>(QString::fromUtf8(name))->isVisible();
        };
        for (const char* name : {"标签1", "进度条1", "图片框1"})
            QVERIFY2(visible(name), name);
        for (const char* name :
             {"超级链接框1", "图片框2", "标签2", "按钮1", "按钮2", "按钮3", "按钮4"})
            QVERIFY2(!visible(name), name);

        window->control<ui::TabbedContainer>("选择夹1")->setCurrentPage(1);
        for (const char* name : {"标签1", "进度条1", "图片框1"})
            QVERIFY2(!visible(name), name);
        for (const char* name :
             {"超级链接框1", "图片框2", "标签2", "按钮1", "按钮2", "按钮3", "按钮4"})
            QVERIFY2(visible(name), name);
    }

    // The first control listed lies on top: the label overlaps the banner's bottom edge.
    void firstListedLiesOnTop()
    {
        auto window = ui::Window::build(launcher::layout(), services());
        window->show();
        auto* tabs = window->control<ui::TabbedContainer>("选择夹1");
        QCOMPARE(tabs->childAt(20, 420)->objectName(), QStringLiteral("标签1"));
        QCOMPARE(tabs->childAt(20, 300)->objectName(), QStringLiteral("图片框1"));
    }

    void tabOrderFollowsTheLayout_data()
    {
        QTest::addColumn<const ui::WindowLayout*>("layout");
        QTest::addColumn<QStringList>("cycle");
        QTest::newRow("launcher menu")
            << &launcher::layout() << QStringList{"按钮1", "按钮3", "按钮2", "按钮4", "按钮1"};
        QTest::newRow("preview") << &preview::layout()
                                 << QStringList{"按钮2", "按钮_播放", "按钮2"};
    }
    void tabOrderFollowsTheLayout()
    {
        QFETCH(const ui::WindowLayout*, layout);
        QFETCH(QStringList, cycle);
        auto window = ui::Window::build(*layout, services());
        if (auto* tabs = window->control<ui::TabbedContainer>("选择夹1"))
            tabs->setCurrentPage(1);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->findChild<QWidget*>(cycle.front())->setFocus();
        for (const QString& name : cycle.mid(1)) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
        }
    }

    void onlyButtonsTakeFocus()
    {
        auto window = ui::Window::build(preview::layout(), services());
        for (QWidget* child : window->findChildren<QWidget*>()) {
            const bool button = qobject_cast<ui::PushButton*>(child) != nullptr;
            QCOMPARE(child->focusPolicy() != Qt::NoFocus, button);
        }
    }
};

QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
