#pragma once

#include <QImage>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

// Set when a decode gave up because memory ran out, to the bytes it asked for
// and could not have. Where the memory was asked for inside Qt or TurboJPEG,
// which do not say how much, it is the size of the decoded picture (before its
// header is read, of the file).
using Refusal = std::optional<std::size_t>;

// Decodes one complete image file: JPEG (through TurboJPEG) or an icon file
// with a 32-bit image. Anything else, or a damaged file, gives a null image;
// so does exhausted memory, which is also told through `refused`.
QImage decodePicture(const unsigned char* bytes, std::size_t size, Refusal* refused = nullptr);

// A TurboJPEG decompressor kept from one picture to the next. It belongs to
// whoever holds it and goes with it, on the thread that drops it; it serves
// one decode at a time. Made on first use, and again if there was no memory
// for it then.
class JpegDecoder
{
public:
    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(JpegDecoder&&) noexcept;
    JpegDecoder& operator=(JpegDecoder&&) noexcept;

    // The handle, or null when it cannot be made.
    void* handle();

private:
    struct Deleter
    {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Deleter> m_handle;
};

// The same, decoding a JPEG with `decoder` into `storage`, which grows as
// needed and is kept for the next picture: a fresh buffer for every picture
// would cost its page faults each time. The image refers to `storage` and is
// valid while it is.
QImage decodePicture(const unsigned char* bytes, std::size_t size,
                     std::vector<unsigned char>& storage, JpegDecoder& decoder,
                     Refusal* refused = nullptr);

} // namespace ui
