#pragma once

#include <QImage>

#include <cstddef>
#include <vector>

namespace ui {

// Decodes one complete image file: JPEG (through TurboJPEG) or an icon file
// with a 32-bit image. Anything else, or a damaged file, gives a null image.
QImage decodePicture(const unsigned char* bytes, std::size_t size);

// The same, decoding a JPEG into `storage`, which grows as needed and is kept
// for the next picture: a fresh buffer for every picture would cost its page
// faults each time. The image refers to `storage` and is valid while it is.
QImage decodePicture(const unsigned char* bytes, std::size_t size,
                     std::vector<unsigned char>& storage);

} // namespace ui
