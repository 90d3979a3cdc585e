// What one slide step costs in the real preview, from the slide timer's tick
// to the end of the picture box's paint, for the largest slide, beside
// TurboJPEG decoding the same file alone and Qt's own image loader followed by
// a smooth scale to the size the slide is drawn at. The steps and the
// references take turns, so that a slow spell of the machine falls on all of
// them. As between real ticks, the next slide is decoded and scaled ahead
// (off the UI thread) before the next tick comes, and every step runs the
// rotation up to the largest slide, so that each slide is made afresh as in
// the real slideshow. The program's own decoder and scale are timed too, to
// show where a step's time goes.
// Run (offscreen is fine): slide_step [repeats]
#include "bench_support.h"
#include "launcher/launcher_layout.h"
#include "launcher/loading.h"
#include "preview/preview_layout.h"
#include "preview/slideshow.h"

#include "app/handlers.h"
#include "content/pictures.h"
#include "content/slides.h"
#include "shell/program.h"
#include "ui/picture_box.h"
#include "ui/picture_decoder.h"
#include "ui/push_button.h"
#include "ui/tabbed_container.h"
#include "ui/timer.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <turbojpeg.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr shell::WindowId kLauncher = shell::WindowId::Launcher;
constexpr shell::WindowId kPreview = shell::WindowId::Preview;

double processCpuMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

double microsecondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    bench::WatchedApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(5, std::atoi(argv[1])) : 41;

    int largest = 0; // index into content::kSlides: the largest file
    for (int i = 1; i < int(content::kSlides.size()); ++i) {
        if (content::kSlides[i]->size() > content::kSlides[largest]->size())
            largest = i;
    }
    const int other = largest == 0 ? 1 : 0;
    const content::Picture& picture = *content::kSlides[largest];
    auto* bytes = const_cast<unsigned char*>(picture.bytes());

    bench::QuietPlatform platform;
    shell::Program program(platform, app::programLayouts(), app::programHandlers());
    shell::Context& context = program.context();

    const QObject* watched = nullptr;
    qint64 paintStart = -1, paintEnd = -1;
    app.before = [&](QObject* receiver, QEvent::Type type) {
        if (type == QEvent::Paint && receiver == watched)
            paintStart = app.now();
    };
    app.after = [&](QObject* receiver, QEvent::Type type, int) {
        if (type == QEvent::Paint && receiver == watched)
            paintEnd = app.now();
    };

    std::map<std::string, std::vector<double>> times;
    QSize pictureSize, drawn;

    const auto measure = [&] {
        auto& box = context.control<ui::PictureBox>(kPreview, preview::names::kSlide);
        auto& timer = context.control<ui::Timer>(kPreview, preview::names::kSlideTimer);
        timer.stop();
        watched = &box;
        // One tick, as the timer gives it: the next slide number comes from
        // the counter, so the counter is set to the one before.
        // Where the step's time goes, and the CPU time it takes on every
        // thread (the smooth scale runs on Qt's thread pool).
        double inTick = 0, toPaint = 0, inPaint = 0, decodeAhead = 0, cpu = 0;
        const auto tickTo = [&](int number) {
            context.slideCounter() = number - 1;
            paintStart = paintEnd = -1;
            const double cpuBefore = processCpuMicroseconds();
            const qint64 start = app.now();
            Q_EMIT timer.tick();
            const qint64 ticked = app.now();
            QElapsedTimer guard;
            guard.start();
            while (paintEnd < 0 && guard.elapsed() < 5000)
                QCoreApplication::processEvents();
            // The slide after this one is then made ahead, as it is in the ten
            // seconds the timer gives it.
            while (!box.upcomingReady() && guard.elapsed() < 5000)
                QCoreApplication::processEvents();
            const qint64 ahead = app.now();
            cpu = processCpuMicroseconds() - cpuBefore;
            inTick = (ticked - start) / 1000.0;
            toPaint = (paintStart - ticked) / 1000.0;
            inPaint = (paintEnd - paintStart) / 1000.0;
            decodeAhead = (ahead - paintEnd) / 1000.0;
            return paintEnd < 0 ? -1.0 : (paintEnd - start) / 1000.0;
        };
        tickTo(other + 1);
        tickTo(largest + 1);
        pictureSize = box.picture().size();
        drawn = box.pictureRect().size();

        tjhandle handle = tjInitDecompress();
        QImage target(pictureSize, QImage::Format_RGB32);
        const QImage decoded = ui::decodePicture(picture.bytes(), picture.size());
        std::vector<unsigned char> pixels;
        ui::JpegDecoder jpeg;
        const std::array<std::pair<const char*, std::function<double()>>, 5> kinds{{
            {"step",
             [&] {
                 for (int k = 1; k < int(content::kSlides.size()); ++k)
                     tickTo((largest + k) % int(content::kSlides.size()) + 1);
                 const double step = tickTo(largest + 1);
                 times["in_tick"].push_back(inTick);
                 times["to_paint"].push_back(toPaint);
                 times["paint"].push_back(inPaint);
                 times["ahead"].push_back(decodeAhead);
                 times["step_cpu"].push_back(cpu);
                 return step;
             }},
            {"turbo",
             [&] {
                 return microsecondsOf([&] {
                     tjDecompress2(handle, bytes, picture.size(), target.bits(), target.width(),
                                   int(target.bytesPerLine()), target.height(), TJPF_BGRA, 0);
                 });
             }},
            {"qt",
             [&] {
                 return microsecondsOf([&] {
                     QImage image = QImage::fromData(picture.bytes(), int(picture.size()), "JPEG");
                     if (image.size() != drawn)
                         image =
                             image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                 });
             }},
            {"decode",
             [&] {
                 // Into a buffer kept from one decode to the next, as the
                 // picture box does.
                 return microsecondsOf([&] {
                     QImage image =
                         ui::decodePicture(picture.bytes(), picture.size(), pixels, jpeg);
                 });
             }},
            {"scale",
             [&] {
                 return microsecondsOf([&] {
                     QPixmap pixmap = QPixmap::fromImage(
                         decoded.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                 });
             }},
        }};
        for (int r = 0; r < repeats; ++r) {
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                const auto& [name, run] = kinds[(k + std::size_t(r)) % kinds.size()];
                times[name].push_back(run());
            }
        }
        tjDestroy(handle);
        context.window(kPreview).close();
        context.window(kLauncher).close();
    };

    QTimer::singleShot(0, &app, [&] {
        auto& pages = context.control<ui::TabbedContainer>(kLauncher, launcher::names::kPages);
        while (pages.currentPage() != launcher::kMenuPage)
            launcher::loadingStep(context, &preview::prepareAhead);
        // Runs inside the preview's modal loop, once the click has opened it.
        QTimer::singleShot(50, &app, measure);
        context.control<ui::PushButton>(kLauncher, launcher::names::kReadFast).click();
    });
    program.start();
    program.end();

    const double step = bench::median(times["step"]);
    const double turbo = bench::median(times["turbo"]);
    const double qt = bench::median(times["qt"]);
    const double decode = bench::median(times["decode"]);
    const double scale = bench::median(times["scale"]);
    const double inTick = bench::median(times["in_tick"]);
    const double toPaint = bench::median(times["to_paint"]);
    const double paint = bench::median(times["paint"]);
    const double ahead = bench::median(times["ahead"]);
    const double stepCpu = bench::median(times["step_cpu"]);
    std::printf("largest slide: slide_%d.jpg, %u bytes, %dx%d, drawn %dx%d; %d interleaved "
                "repeats, medians\n\n",
                largest + 1, picture.size(), pictureSize.width(), pictureSize.height(),
                drawn.width(), drawn.height(), repeats);
    std::printf("| what | median µs | ratio to TurboJPEG alone |\n|---|---:|---:|\n");
    std::printf("| slide step: tick → picture box painted | %.0f | %.2f |\n", step, step / turbo);
    std::printf("| TurboJPEG decode alone (default flags) | %.0f | 1.00 |\n", turbo);
    std::printf("| Qt image loader + smooth scale | %.0f | %.2f |\n", qt, qt / turbo);
    std::printf("| … the tick's handler (the slide made ahead taken) | %.0f | %.2f |\n", inTick,
                inTick / turbo);
    std::printf("| … then until the box's paint event begins | %.0f | %.2f |\n", toPaint,
                toPaint / turbo);
    std::printf("| … the box's paint event | %.0f | %.2f |\n", paint, paint / turbo);
    std::printf("| after it, until the next slide is made ahead | %.0f | %.2f |\n", ahead,
                ahead / turbo);
    std::printf("| CPU time of the step and the decoding ahead, every thread | %.0f | %.2f |\n",
                stepCpu, stepCpu / turbo);
    std::printf("| the program's decoder alone | %.0f | %.2f |\n", decode, decode / turbo);
    std::printf("| smooth scale + pixmap of the decoded slide | %.0f | %.2f |\n", scale,
                scale / turbo);
    std::printf("RESULT slide=slide_%d.jpg bytes=%u width=%d height=%d drawn_width=%d "
                "drawn_height=%d repeats=%d step_us=%.1f turbo_us=%.1f qt_us=%.1f "
                "decode_us=%.1f scale_us=%.1f in_tick_us=%.1f to_paint_us=%.1f paint_us=%.1f "
                "ahead_us=%.1f step_cpu_us=%.1f\n",
                largest + 1, picture.size(), pictureSize.width(), pictureSize.height(),
                drawn.width(), drawn.height(), repeats, step, turbo, qt, decode, scale, inTick,
                toPaint, paint, ahead, stepCpu);
    return 0;
}
