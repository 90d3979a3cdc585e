#pragma once

#include <QImage>

#include <cstddef>

namespace ui {

// Decodes one complete image file: JPEG (through TurboJPEG) or an icon file
// with a 32-bit image. Anything else, or a damaged file, gives a null image.
QImage decodePicture(const unsigned char* bytes, std::size_t size);

} // namespace ui
