// The longest stall of the UI thread while the preview window opens: a 1 ms
// precise timer stamps the event loop, and the longest gap between two of its
// ticks from just before the window is shown until its frame is known (and
// 100 ms more) is one opening's figure. The window is the real preview, built
// from its layout, shown with ui::Window::showCentred(); taking turns with it,
// the same window shown the way the program did before: the same request,
// then the frame extents property polled every 0.5 ms on Qt's own
// connection, as the reference.
//
// usage: open_stall [openings]   (each way; on an X server, with or without a
// window manager)
// Prints one line: RESULT wm=yes|no openings=N event_ms=... polling_ms=...
// event_call_ms=... polling_call_ms=... (medians; *_call_ms is the time
// inside the call that shows the window)
#include "bench_support.h"

#include "platform/frame_extents.h"
#include "platform/linux/x11.h"
#include "preview/preview_layout.h"
#include "ui/window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

using platform::x11::atom;
using platform::x11::property32;
using platform::x11::qtConnection;

// The earlier way: the request the program sends, then the property read on
// Qt's own connection every 0.5 ms for up to 200 ms.
void showPolling(ui::Window& window)
{
    std::optional<QMargins> announced;
    if (platform::askFrameExtents(window)) {
        xcb_connection_t* c = qtConnection();
        const auto win = static_cast<xcb_window_t>(window.winId());
        const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
        QElapsedTimer waited;
        waited.start();
        do {
            const std::vector<uint32_t> v = property32(c, win, extents, XCB_ATOM_CARDINAL);
            if (v.size() == 4) {
                announced = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
                break;
            }
            QThread::usleep(500);
        } while (waited.elapsed() < 200);
        // Lets the program's own watcher stop listening to this window.
        platform::awaitFrameExtents(window, 0);
    }
    const QSize outer = window.layout().outerSize;
    const QMargins frame = announced.value_or(QMargins());
    window.setFixedSize(outer.shrunkBy(frame));
    window.setGeometry(
        QRect(window.centredPosition() + QPoint(frame.left(), frame.top()), window.size()));
    window.show();
}

} // namespace

int main(int argc, char** argv)
{
    bench::WatchedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int openings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    if (!qtConnection()) {
        std::fprintf(stderr, "open_stall needs an X server (QT_QPA_PLATFORM=xcb)\n");
        return 2;
    }

    ui::Services services;
    services.handler = [](const char*) -> ui::Handler { return [] {}; };
    services.openLink = [](const QByteArray&) { return true; };

    // Gaps between ticks of the event loop, in nanoseconds.
    qint64 lastTick = -1;
    qint64 longest = 0;
    bool measuring = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        const qint64 now = app.now();
        if (measuring && lastTick >= 0)
            longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    ticker.start();

    std::vector<double> stalls[2], calls[2]; // 0: showCentred, 1: the polling reference
    bool windowManager = false;
    for (int n = 0; n < 2 * openings + 2; ++n) {
        const int way = n % 2;
        std::unique_ptr<ui::Window> window = ui::Window::build(preview::layout(), services);
        if (!window)
            return 1;
        // The window as the program has it just before showing: built, its
        // first events handled.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        const qint64 before = app.now();
        lastTick = before;
        longest = 0;
        measuring = true;
        if (way == 0)
            window->showCentred();
        else
            showPolling(*window);
        const qint64 call = app.now() - before;
        // Until the window is on screen with its frame (or, with nobody to
        // frame it, exposed), then 100 ms more.
        QElapsedTimer shown;
        shown.start();
        qint64 framedAt = -1;
        while (shown.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const bool framed = window->frameGeometry() != window->geometry();
            if (framedAt < 0 && window->windowHandle() && window->windowHandle()->isExposed() &&
                (framed || shown.elapsed() > 500)) {
                framedAt = shown.elapsed();
                windowManager = windowManager || framed;
            }
            if (framedAt >= 0 && shown.elapsed() > framedAt + 100)
                break;
        }
        measuring = false;
        if (n >= 2) { // the first of each only warms caches up
            stalls[way].push_back(longest / 1e6);
            calls[way].push_back(call / 1e6);
        }
        window->close();
        window.reset();
        QCoreApplication::processEvents();
    }
    std::printf("RESULT wm=%s openings=%d event_ms=%.3f polling_ms=%.3f event_call_ms=%.3f "
                "polling_call_ms=%.3f event_max_ms=%.3f polling_max_ms=%.3f\n",
                windowManager ? "yes" : "no", openings, bench::median(stalls[0]),
                bench::median(stalls[1]), bench::median(calls[0]), bench::median(calls[1]),
                *std::max_element(stalls[0].begin(), stalls[0].end()),
                *std::max_element(stalls[1].begin(), stalls[1].end()));
    return 0;
}
