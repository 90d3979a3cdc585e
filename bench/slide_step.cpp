// What one slide step costs, from the tick to the new picture painted, for the
// largest slide, beside TurboJPEG decoding the same file alone and Qt's own
// image loader followed by a smooth scale to the same size. One run, medians.
#include "content/pictures.h"
#include "ui/picture_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Median time of `step`; `before` runs untimed ahead of each one.
double medianMicroseconds(
    int repeats, const std::function<void()>& step, const std::function<void()>& before = [] {})
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        before();
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int repeats = 60;

    const std::array slides{&content::SLIDE_1, &content::SLIDE_2, &content::SLIDE_3,
                            &content::SLIDE_4, &content::SLIDE_5, &content::SLIDE_6,
                            &content::SLIDE_7};
    const content::Picture& largest = **std::max_element(
        slides.begin(), slides.end(), [](auto* a, auto* b) { return a->size() < b->size(); });
    const auto* other =
        largest.bytes() == content::SLIDE_4.bytes() ? &content::SLIDE_1 : &content::SLIDE_4;

    QWidget window;
    window.resize(991, 609);
    ui::PictureBox box({.mode = ui::DisplayMode::FitCentre}, &window);
    box.setGeometry(8, 8, 984, 536);
    window.show();
    QApplication::processEvents();

    // Each timed step changes the picture to the largest slide, from another.
    const double step = medianMicroseconds(
        repeats,
        [&] {
            box.setPicture(largest.bytes(), largest.size());
            box.repaint();
        },
        [&] {
            box.setPicture(other->bytes(), other->size());
            box.repaint();
        });

    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, sub = 0, space = 0;
    tjDecompressHeader3(handle, const_cast<unsigned char*>(largest.bytes()), largest.size(), &width,
                        &height, &sub, &space);
    QImage target(width, height, QImage::Format_RGB32);
    const double turbo = medianMicroseconds(repeats, [&] {
        tjDecompress2(handle, const_cast<unsigned char*>(largest.bytes()), largest.size(),
                      target.bits(), width, int(target.bytesPerLine()), height, TJPF_BGRA, 0);
    });
    tjDestroy(handle);

    const QSize drawn =
        ui::PictureBox::placement(ui::DisplayMode::FitCentre, box.size(), {width, height}).size();
    const double qt = medianMicroseconds(repeats, [&] {
        QImage image = QImage::fromData(largest.bytes(), int(largest.size()), "JPEG");
        if (image.size() != drawn)
            image = image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });

    std::printf("largest slide: %u bytes, %dx%d, drawn %dx%d\n\n", largest.size(), width, height,
                drawn.width(), drawn.height());
    std::printf("| what | median µs | ratio to TurboJPEG alone |\n|---|---|---|\n");
    std::printf("| slide step: set picture + paint | %.0f | %.2f |\n", step, step / turbo);
    std::printf("| TurboJPEG decode alone | %.0f | 1.00 |\n", turbo);
    std::printf("| Qt image loader + smooth scale | %.0f | %.2f |\n", qt, qt / turbo);
    return 0;
}
