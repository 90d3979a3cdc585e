#include "ui/picture_decoder.h"

#include <QtEndian>

#include <turbojpeg.h>

#include <cstring>

namespace ui {

namespace {

// Larger pictures than this are refused rather than decoded into gigabytes.
constexpr int kMaxSide = 16384;

// TurboJPEG tells of memory it could not get only in its error text: its
// own "Memory allocation failure" or libjpeg's "Insufficient memory".
bool outOfMemory(const char* error)
{
    return error && (std::strstr(error, "Memory allocation failure") ||
                     std::strstr(error, "Insufficient memory"));
}

QImage refuse(Refusal* refused, std::size_t bytes)
{
    if (refused)
        *refused = bytes;
    return {};
}

QImage decodeJpeg(const unsigned char* bytes, std::size_t size, std::vector<unsigned char>* storage,
                  JpegDecoder& decoder, Refusal* refused)
{
    void* const handle = decoder.handle();
    if (!handle)
        return refuse(refused, size);
    if (size > 0xFFFFFFFFu)
        return {};

    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    auto* data = const_cast<unsigned char*>(bytes);
    const auto length = static_cast<unsigned long>(size);
    if (tjDecompressHeader3(handle, data, length, &width, &height, &subsampling, &colourspace) != 0)
        return outOfMemory(tjGetErrorStr2(handle)) ? refuse(refused, size) : QImage();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return {};

    const auto stride = static_cast<qsizetype>(width) * 4;
    const auto needed = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    QImage image;
    try {
        if (storage) {
            if (storage->size() < needed)
                storage->resize(needed);
            image = QImage(storage->data(), width, height, stride, QImage::Format_RGB32);
        } else {
            image = QImage(width, height, QImage::Format_RGB32);
        }
    } catch (const std::bad_alloc&) {
        return refuse(refused, needed);
    }
    if (image.isNull())
        return refuse(refused, needed);
    // BGRA fills the fourth byte with 0xFF, which Format_RGB32 requires.
    const int format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRA : TJPF_ARGB;
    // The fast inverse DCT takes a tenth off a slide step and stays within a
    // level or two of the exact one at quality 90. (Fast chroma upsampling
    // would save more but visibly shifts colours along edges.)
    const int flags = TJFLAG_FASTDCT;
    if (tjDecompress2(handle, data, length, image.bits(), width,
                      static_cast<int>(image.bytesPerLine()), height, format, flags) != 0) {
        // A warning (a truncated file, say) still leaves a usable image.
        if (tjGetErrorCode(handle) != TJERR_WARNING)
            return outOfMemory(tjGetErrorStr2(handle)) ? refuse(refused, needed) : QImage();
    }
    return image;
}

// An icon file: 6-byte header, 16-byte directory entries, then images. Only
// uncompressed 32-bit images are read: pixels bottom-up as blue, green, red,
// alpha, followed by the 1-bit AND mask.
QImage decodeIcon(const unsigned char* bytes, std::size_t size, Refusal* refused)
{
    if (size < 6 + 16)
        return {};
    const int count = qFromLittleEndian<quint16>(bytes + 4);
    if (count < 1 || size < 6 + 16u * static_cast<std::size_t>(count))
        return {};

    // The largest 32-bit entry serves best at every size it is drawn.
    QImage best;
    for (int i = 0; i < count; ++i) {
        const unsigned char* entry = bytes + 6 + 16 * i;
        const quint32 length = qFromLittleEndian<quint32>(entry + 8);
        const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
        if (offset > size || length > size - offset || length < 40)
            continue;
        const unsigned char* dib = bytes + offset;
        const quint32 headerSize = qFromLittleEndian<quint32>(dib);
        const qint32 width = qFromLittleEndian<qint32>(dib + 4);
        const qint32 doubledHeight = qFromLittleEndian<qint32>(dib + 8);
        const quint16 bitCount = qFromLittleEndian<quint16>(dib + 14);
        const quint32 compression = qFromLittleEndian<quint32>(dib + 16);
        if (headerSize < 40 || headerSize > length || bitCount != 32 || compression != 0)
            continue;
        if (width <= 0 || width > 256 || doubledHeight <= 0 || doubledHeight % 2 != 0 ||
            doubledHeight / 2 > 256)
            continue;
        const qint32 height = doubledHeight / 2;
        const std::size_t pixelBytes = std::size_t(width) * std::size_t(height) * 4;
        const std::size_t maskStride = ((std::size_t(width) + 31) / 32) * 4;
        const bool hasMask = length - headerSize >= pixelBytes + maskStride * std::size_t(height);
        if (length - headerSize < pixelBytes)
            continue;
        if (!best.isNull() && best.width() * best.height() >= width * height)
            continue;

        const unsigned char* pixels = dib + headerSize;
        const unsigned char* mask = pixels + pixelBytes;
        QImage image(width, height, QImage::Format_ARGB32);
        if (image.isNull())
            return refuse(refused, pixelBytes);
        bool anyAlpha = false;
        for (int y = 0; y < height; ++y) {
            const unsigned char* row =
                pixels + std::size_t(height - 1 - y) * std::size_t(width) * 4;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = row + 4 * x;
                out[x] = qRgba(p[2], p[1], p[0], p[3]);
                anyAlpha = anyAlpha || p[3] != 0;
            }
        }
        // Icons without alpha take their transparency from the AND mask.
        if (!anyAlpha) {
            for (int y = 0; y < height; ++y) {
                const unsigned char* maskRow = mask + std::size_t(height - 1 - y) * maskStride;
                auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    const bool transparent = hasMask && (maskRow[x / 8] & (0x80 >> (x % 8)));
                    out[x] = transparent ? 0 : (out[x] | 0xFF000000u);
                }
            }
        }
        best = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (best.isNull())
            return refuse(refused, pixelBytes);
    }
    return best;
}

QImage decode(const unsigned char* bytes, std::size_t size, std::vector<unsigned char>* storage,
              JpegDecoder& decoder, Refusal* refused)
{
    if (!bytes || size < 4)
        return {};
    if (bytes[0] == 0xFF && bytes[1] == 0xD8)
        return decodeJpeg(bytes, size, storage, decoder, refused);
    if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0)
        return decodeIcon(bytes, size, refused);
    return {};
}

} // namespace

JpegDecoder::JpegDecoder() = default;
JpegDecoder::~JpegDecoder() = default;
JpegDecoder::JpegDecoder(JpegDecoder&&) noexcept = default;
JpegDecoder& JpegDecoder::operator=(JpegDecoder&&) noexcept = default;

void JpegDecoder::Deleter::operator()(void* handle) const
{
    tjDestroy(handle);
}

void* JpegDecoder::handle()
{
    if (!m_handle)
        m_handle.reset(tjInitDecompress());
    return m_handle.get();
}

QImage decodePicture(const unsigned char* bytes, std::size_t size, Refusal* refused)
{
    JpegDecoder decoder;
    return decode(bytes, size, nullptr, decoder, refused);
}

QImage decodePicture(const unsigned char* bytes, std::size_t size,
                     std::vector<unsigned char>& storage, JpegDecoder& decoder, Refusal* refused)
{
    return decode(bytes, size, &storage, decoder, refused);
}

} // namespace ui
