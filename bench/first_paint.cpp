// Show -> end of the first paint of the launcher and of the preview, in the
// real program (notice answered at once, nothing opened), or of bare Qt
// windows of the same sizes as the floor to compare with. The first paint of
// a window is every paint event its widgets get until the event that started
// them (an expose or an update request) has been handled.
//
// usage: first_paint program|program-notice|bare [openings]
// program-notice lays out and draws the notice off screen instead of showing
// it, so the launcher finds the fonts and caches as the notice leaves them in
// the real program.
// Prints one line: RESULT mode=... launcher_ms=... preview_ms=a,b,...
// (the preview once per opening, the first opening first). A person sees the
// first start of a process, so bench/run starts this once per sample.
#include "bench_support.h"
#include "launcher/launcher_layout.h"
#include "launcher/loading.h"
#include "preview/slideshow.h"

#include "app/handlers.h"
#include "shell/program.h"
#include "ui/cp936.h"
#include "ui/push_button.h"
#include "ui/tabbed_container.h"
#include "ui/timer.h"

#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr shell::WindowId kLauncher = shell::WindowId::Launcher;
constexpr shell::WindowId kPreview = shell::WindowId::Preview;

class NoticePlatform final : public shell::DesktopPlatform
{
public:
    explicit NoticePlatform(bool draw) : m_draw(draw) {}
    shell::box::Answer messageBox(const QByteArray& text, int, const QByteArray& title,
                                  bool) override
    {
        if (m_draw) {
            QMessageBox box(QMessageBox::Information, ui::fromCp936(title), ui::fromCp936(text),
                            QMessageBox::Ok);
            box.adjustSize();
            QImage image(box.size(), QImage::Format_RGB32);
            box.render(&image);
        }
        return shell::box::Answer::OkOrNone;
    }
    bool openAddress(const QByteArray&) override { return true; }

private:
    bool m_draw;
};

struct Pending
{
    QPointer<QWidget> window;
    QString name;
    qint64 shownAt = 0;
    qint64 lastPaintEnd = -1;
    int paintDepth = 0; // deliveries around the first paint event
};

} // namespace

int main(int argc, char** argv)
{
    bench::WatchedApplication app(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "program";
    const bool bare = std::strcmp(mode, "bare") == 0;
    const int openings = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

    std::vector<Pending> pending;
    double launcherMs = -1;
    std::vector<double> previewMs;
    std::function<void(const QString&)> painted;

    app.before = [&](QObject* receiver, QEvent::Type type) {
        if (type != QEvent::Show || !receiver->isWidgetType())
            return;
        auto* widget = static_cast<QWidget*>(receiver);
        const QString name = widget->objectName();
        if (!widget->isWindow() || (name != u"launcher" && name != u"preview"))
            return;
        for (const Pending& p : pending) {
            if (p.window == widget)
                return;
        }
        pending.push_back({widget, name, app.now()});
    };
    app.after = [&](QObject* receiver, QEvent::Type type, int depth) {
        if (type == QEvent::Paint && receiver->isWidgetType()) {
            const QWidget* window = static_cast<QWidget*>(receiver)->window();
            for (Pending& p : pending) {
                if (p.window != window)
                    continue;
                if (p.lastPaintEnd < 0)
                    p.paintDepth = depth;
                p.lastPaintEnd = app.now();
            }
        }
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->lastPaintEnd < 0 || depth >= it->paintDepth) {
                ++it;
                continue;
            }
            const double ms = (it->lastPaintEnd - it->shownAt) / 1e6;
            const QString name = it->name;
            it = pending.erase(it);
            if (name == u"launcher")
                launcherMs = ms;
            else
                previewMs.push_back(ms);
            painted(name);
        }
    };

    if (bare) {
        QWidget launcher;
        launcher.setObjectName(QStringLiteral("launcher"));
        launcher.resize(675, 509);
        const std::function<void()> openNext = [&] {
            if (int(previewMs.size()) == openings) {
                QCoreApplication::quit();
                return;
            }
            auto* preview = new QWidget;
            preview->setAttribute(Qt::WA_DeleteOnClose);
            preview->setObjectName(QStringLiteral("preview"));
            preview->resize(993, 630);
            preview->show();
        };
        painted = [&](const QString& name) {
            if (name == u"launcher") {
                QTimer::singleShot(0, &app, openNext);
                return;
            }
            QTimer::singleShot(0, &app, [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (w->objectName() == u"preview" && w->isVisible())
                        w->close();
                }
                openNext();
            });
        };
        launcher.show();
        QApplication::exec();
    } else {
        NoticePlatform platform(std::strcmp(mode, "program-notice") == 0);
        shell::Program program(platform, app::programLayouts(), app::programHandlers());
        shell::Context& context = program.context();
        std::function<void()> openNext = [&] {
            if (int(previewMs.size()) >= openings) {
                context.window(kLauncher).close();
                return;
            }
            // Returns once the preview has been closed again.
            context.control<ui::PushButton>(kLauncher, launcher::names::kReadFast).click();
            QTimer::singleShot(0, &app, openNext);
        };
        painted = [&](const QString& name) {
            if (name == u"launcher") {
                // The loading runs to the menu at once, and the menu page is
                // painted before the first opening, as a person sees it
                // before clicking.
                QTimer::singleShot(0, &app, [&] {
                    auto& pages =
                        context.control<ui::TabbedContainer>(kLauncher, launcher::names::kPages);
                    while (pages.currentPage() != launcher::kMenuPage)
                        launcher::loadingStep(context, &preview::prepareAhead);
                    QTimer::singleShot(100, &app, openNext);
                });
                return;
            }
            QTimer::singleShot(0, &app, [&] { context.window(kPreview).close(); });
        };
        program.start();
        program.end();
    }

    std::printf("RESULT mode=%s launcher_ms=%.3f preview_ms=", mode, launcherMs);
    for (std::size_t i = 0; i < previewMs.size(); ++i)
        std::printf("%s%.3f", i ? "," : "", previewMs[i]);
    std::printf("\n");
    return 0;
}
