// Arbitrary bytes handed to a picture box: whatever they are, decoding ends
// with an image or with nothing, and placing the result stays inside reason.
#include "ui/picture_decoder.h"
#include "ui/picture_frames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QImage image = ui::decodePicture(data, size);
    if (image.isNull())
        return 0;
    if (image.width() <= 0 || image.height() <= 0 || image.width() > 16384 ||
        image.height() > 16384)
        std::abort();
    for (const ui::DisplayMode mode :
         {ui::DisplayMode::TopLeft, ui::DisplayMode::Stretch, ui::DisplayMode::FitCentre}) {
        const QRect r = ui::placement(mode, QSize(984, 536), image.size());
        if (mode == ui::DisplayMode::FitCentre &&
            (r.width() > 984 || r.height() > 536 || r.x() < 0 || r.y() < 0))
            std::abort();
    }
    return 0;
}
