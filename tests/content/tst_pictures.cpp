/*
 * Checks the embedded pictures byte by byte. The JPEG files are cut into marker segments by
 * split(), and their headers and tables are compared with expected bytes that the helpers build
 * from the published standard tables; a second test decodes the same files with TurboJPEG and
 * looks at the pixels. The icon is compared field by field with a fixed layout, and its one-bit
 * mask is checked against the alpha channel. Both JPEG tests take their rows from jpegRows(), and
 * the tests share no state, so they can run in any order.
 */
#include "content/pictures.h"
#include "content/slides.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <QtEndian>

#include <turbojpeg.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

// The second byte of a JPEG marker, the one after 0xFF. The enum is unscoped so that its values
// compare directly with the ints held in Segment.
enum Marker : std::uint8_t
{
    SOF0 = 0xC0,
    DHT = 0xC4,
    SOI = 0xD8,
    EOI = 0xD9,
    SOS = 0xDA,
    DQT = 0xDB,
    APP0 = 0xE0,
};

// ITU-T T.81 tables K.1 and K.2 in row order; DQT stores them in zigzag order.
constexpr std::array<int, 64> kLuminanceBase = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominanceBase = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Each entry is the row-order index of the value stored at that place in the file: the third value
// stored is number 8, the first of the second row.
constexpr std::array<int, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The table as a DQT carries it at quality 90 (IJG scaling factor 20).
QByteArray quality90(const std::array<int, 64>& base)
{
    // The first luminance entry, 16, becomes (16 * 20 + 50) / 100 = 3, and a chrominance 99
    // becomes 20. The loop walks kZigzag, so the result is already in file order and can be
    // compared with a DQT payload directly.
    QByteArray table;
    for (int natural : kZigzag)
        table.append(char(qBound(1, (base[natural] * 20 + 50) / 100, 255)));
    return table;
}

// Each value is cut to one byte, so callers split larger numbers into high and low bytes
// themselves.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// sequence(0, 12) gives the bytes 0 to 11, the symbols of both DC tables.
QByteArray sequence(int from, int count)
{
    QByteArray out;
    for (int v = from; v < from + count; ++v)
        out.append(char(v));
    return out;
}

// ITU-T T.81 tables K.3 to K.6: sixteen code counts, then the symbols, keyed by
// table class (0 DC, 1 AC) times 16 plus table number.
QMap<int, QByteArray> standardHuffmanTables()
{
    // The sixteen counts of a table add up to the number of symbols after them: 12 for the DC
    // tables, 162 for the AC ones. The layout is that of a DHT table without its leading class and
    // number byte, which serves as the key here.
    QMap<int, QByteArray> tables;
    tables[0x00] = bytes({0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}) + sequence(0, 12);
    tables[0x01] = bytes({0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}) + sequence(0, 12);
    tables[0x10] =
        bytes({0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}) +
        bytes({0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51,
               0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1,
               0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18,
               0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
               0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57,
               0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75,
               0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92,
               0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
               0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
               0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8,
               0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2,
               0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa});
    tables[0x11] =
        bytes({0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}) +
        bytes({0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07,
               0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09,
               0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25,
               0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38,
               0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56,
               0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74,
               0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
               0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
               0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
               0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6,
               0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2,
               0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa});
    return tables;
}

QByteArray view(const content::Picture& picture)
{
    // Nothing is copied: the array points into the picture's own bytes and must not outlive them.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(picture.bytes()),
                                   qsizetype(picture.size()));
}

struct Segment
{
    int marker;
    QByteArray payload; // without the marker and the length field
};

// The segments between SOI and the scan, the scan header included. The scan's
// coded data must run to an EOI that ends the file, with no marker on the way
// (a restart marker would need a restart interval, which the program does not use).
struct Stream
{
    QList<Segment> segments;
    QString error;
};

// Stops at the first problem and describes it in error; an empty error means the whole file was
// walked up to its EOI. Segments found before a failure stay in the result.
Stream split(const QByteArray& file)
{
    Stream s;
    // QByteArray holds char, which may be signed; without the cast 0xFF could read as -1 and match
    // no marker.
    const auto u8 = [&](qsizetype i) { return std::uint8_t(file.at(i)); };
    if (file.size() < 4 || u8(0) != 0xFF || u8(1) != SOI) {
        s.error = QStringLiteral("no SOI at the start");
        return s;
    }
    qsizetype i = 2;
    for (;;) {
        // A segment starts with four bytes, the marker and its length, and all four must be
        // present before they are read.
        if (i + 4 > file.size() || u8(i) != 0xFF) {
            s.error = QStringLiteral("no marker at offset %1").arg(i);
            return s;
        }
        const int marker = u8(i + 1);
        // Big-endian, and the length counts its own two bytes but not the marker: 0x00 0x43 is 67,
        // which leaves a payload of 65, one quantisation table.
        const int length = u8(i + 2) << 8 | u8(i + 3);
        // A length below 2 would make the payload size negative, which mid() takes as "all the
        // rest".
        if (length < 2 || i + 2 + length > file.size()) {
            s.error = QStringLiteral("segment %1 overruns the file").arg(marker, 2, 16);
            return s;
        }
        s.segments.append({marker, file.mid(i + 4, length - 2)});
        // Moves on before the test for SOS, so that after the loop i stands on the first byte of
        // coded data.
        i += 2 + length;
        if (marker == SOS)
            break;
    }
    for (; i + 1 < file.size(); ++i) {
        // In coded data a 0xFF byte is followed by a stuffed 0x00; with anything else after it, it
        // is taken as a marker.
        if (u8(i) != 0xFF || u8(i + 1) == 0x00)
            continue;
        // The first marker met settles the matter: it must be EOI and its two bytes must be the
        // last of the file, so trailing bytes are an error too.
        if (u8(i + 1) != EOI || i + 2 != file.size())
            s.error = QStringLiteral("marker %1 at offset %2 inside or after the scan")
                          .arg(u8(i + 1), 2, 16)
                          .arg(i);
        return s;
    }
    s.error = QStringLiteral("no EOI");
    return s;
}

// The markers in file order, each run of DQT or DHT segments counted once,
// written as hex so that a failure shows the whole stream.
QString outline(const QList<Segment>& segments)
{
    QStringList names;
    // No marker is -1, so the first segment is always listed.
    int previous = -1;
    for (const Segment& segment : segments) {
        // E0 DB DB C0 C4 C4 DA becomes "E0 DB C0 C4 DA", so it does not matter whether tables
        // share a segment or have one each. Other markers are listed every time, which makes a
        // second APP0 or SOF0 visible.
        if (segment.marker != previous || (segment.marker != DQT && segment.marker != DHT))
            names.append(QString::number(segment.marker, 16).toUpper());
        previous = segment.marker;
    }
    return names.join(QLatin1Char(' '));
}

// Keeps file order and is empty when the marker is absent. Callers that take first() depend on an
// earlier check that the segment exists.
QList<QByteArray> payloadsOf(const QList<Segment>& segments, int marker)
{
    QList<QByteArray> out;
    for (const Segment& segment : segments)
        if (segment.marker == marker)
            out.append(segment.payload);
    return out;
}

// Reads without a bounds check, so the caller makes sure that offset + width lies inside the data.
// Widths other than 1 and 2 are read as four bytes.
quint32 le(const QByteArray& data, qsizetype offset, int width)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + offset;
    switch (width) {
    case 1:
        return *p;
    case 2:
        return qFromLittleEndian<quint16>(p);
    default:
        return qFromLittleEndian<quint32>(p);
    }
}

constexpr int kIconSide = 128;
// Written out as a number, yet equal to the sum of the parts: 22 + 40 bytes of headers, 65536 of
// pixels and 2048 of mask.
constexpr int kIconFileSize = 67646;
// Six bytes of file header and one directory entry of sixteen.
constexpr int kIconImageOffset = 22;
constexpr int kIconPixelsOffset = kIconImageOffset + 40;
constexpr int kIconMaskOffset = kIconPixelsOffset + kIconSide * kIconSide * 4;
// One bit per pixel gives 16 bytes a row. Mask rows are padded to a multiple of four bytes, which
// 16 already is, so no padding is added.
constexpr int kIconMaskStride = kIconSide / 8;

} // namespace

class PicturesTest : public QObject
{
    Q_OBJECT

    static void jpegRows()
    {
        // Column names and types have to match the QFETCH lines of both JPEG tests.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The slides' sizes, in the program's order of its slides.
        constexpr QSize kSlideSizes[] = {{978, 613}, {976, 577}, {980, 295}, {968, 420},
                                         {960, 360}, {930, 608}, {974, 609}};
        // A slide added without its size here stops the build instead of reading past the array.
        static_assert(std::size(kSlideSizes) == content::kSlides.size());
        for (std::size_t i = 0; i < content::kSlides.size(); ++i) {
            QTest::addRow("slide_%d", int(i + 1))
                << view(*content::kSlides[i]) << kSlideSizes[i].width() << kSlideSizes[i].height();
        }
        QTest::newRow("launcher_banner") << view(content::LAUNCHER_BANNER) << 994 << 618;
    }

private Q_SLOTS:
    // Baseline JFIF with the standard tables and nothing else: what the decoder
    // was written and measured against.
    void jpegIsPlainBaselineJfif_data() { jpegRows(); }
    void jpegIsPlainBaselineJfif()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, width);
        QFETCH(int, height);

        const Stream stream = split(file);
        // Comes first, as a broken file may have left only part of its segments in the list.
        QVERIFY2(stream.error.isEmpty(), qPrintable(stream.error));
        // No DRI, COM or APPn other than the one APP0 anywhere.
        QCOMPARE(outline(stream.segments), QStringLiteral("E0 DB C0 C4 DA"));

        // The outline above has shown one APP0, one SOF0 and one SOS and at least one segment of
        // each table kind, so first() finds something here and below.
        const QList<QByteArray> app0 = payloadsOf(stream.segments, APP0);
        // JFIF 1.01, density in dots per inch, 96 x 96, no thumbnail.
        QCOMPARE(app0.first(), QByteArray("JFIF\0\x01\x01\x01\x00\x60\x00\x60\x00\x00", 14));

        QMap<int, QByteArray> quantisation;
        for (const QByteArray& payload : payloadsOf(stream.segments, DQT)) {
            // A DQT segment may hold several tables, each one byte of precision and number
            // followed by 64 entries, hence steps of 65.
            for (qsizetype i = 0; i < payload.size(); i += 65) {
                QCOMPARE(std::uint8_t(payload.at(i)) >> 4, 0); // 8-bit entries
                QVERIFY2(i + 65 <= payload.size(), "short quantisation table");
                quantisation.insert(payload.at(i) & 0x0F, payload.mid(i + 1, 64));
            }
        }
        // QMap sorts its keys, so the order of the tables in the file does not matter. Two tables
        // of one number would leave only the later one.
        QCOMPARE(quantisation.keys(), QList<int>({0, 1}));
        QCOMPARE(quantisation.value(0), quality90(kLuminanceBase));
        QCOMPARE(quantisation.value(1), quality90(kChrominanceBase));

        // 8 bits, height, width, then Y sampled 2x2 with table 0 and Cb, Cr 1x1 with table 1.
        const QByteArray frame = bytes({8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 3,
                                        1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
        // For slide_1, 978 by 613, the height is written as 2, 101 and the width as 3, 210.
        QCOMPARE(payloadsOf(stream.segments, SOF0).first(), frame);

        QMap<int, QByteArray> huffman;
        for (const QByteArray& payload : payloadsOf(stream.segments, DHT)) {
            qsizetype i = 0;
            // One segment may carry several tables of different lengths, and only the counts tell
            // where the next one starts: a DC table with 12 symbols takes 17 + 12 = 29 bytes, an
            // AC table with 162 takes 179.
            while (i < payload.size()) {
                // The class and number byte and the sixteen counts must be there before the counts
                // are summed.
                QVERIFY2(i + 17 <= payload.size(), "short Huffman table");
                int symbols = 0;
                for (int k = 1; k <= 16; ++k)
                    symbols += std::uint8_t(payload.at(i + k));
                QVERIFY2(i + 17 + symbols <= payload.size(), "short Huffman table");
                // Kept from the counts onwards, the same layout standardHuffmanTables() uses, so
                // the values compare byte for byte.
                huffman.insert(std::uint8_t(payload.at(i)), payload.mid(i + 1, 16 + symbols));
                i += 17 + symbols;
            }
        }
        const QMap<int, QByteArray> standard = standardHuffmanTables();
        // Compared before the values, because value() returns an empty array for a missing table
        // and would report it less clearly.
        QCOMPARE(huffman.keys(), standard.keys());
        QCOMPARE(huffman.value(0x00), standard.value(0x00)); // DC luminance
        QCOMPARE(huffman.value(0x01), standard.value(0x01)); // DC chrominance
        QCOMPARE(huffman.value(0x10), standard.value(0x10)); // AC luminance
        QCOMPARE(huffman.value(0x11), standard.value(0x11)); // AC chrominance

        // One interleaved scan of the whole spectrum, Y on tables 0, chroma on tables 1.
        QCOMPARE(payloadsOf(stream.segments, SOS).first(),
                 bytes({3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
    }

    void jpegDecodesCleanly_data() { jpegRows(); }
    // Complements the structural test, which does not look inside the coded data: here the scan
    // itself is decoded to the last row.
    void jpegDecodesCleanly()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, width);
        QFETCH(int, height);

        tjhandle decoder = tjInitDecompress();
        QVERIFY(decoder);
        // A failing check returns from the function at once, so the decoder is released by a
        // guard. It is set up after the null check and never sees a null handle.
        const auto release = qScopeGuard([&] { tjDestroy(decoder); });
        const auto* data = reinterpret_cast<const unsigned char*>(file.constData());
        const auto length = static_cast<unsigned long>(file.size());

        int w = 0, h = 0, subsampling = -1, colourspace = -1;
        QVERIFY2(tjDecompressHeader3(decoder, data, length, &w, &h, &subsampling, &colourspace) ==
                     0,
                 tjGetErrorStr2(decoder));
        // Checked before the buffer is allocated, so its size comes from known dimensions and not
        // from whatever the header says.
        QCOMPARE(w, width);
        QCOMPARE(h, height);
        // 4:2:0 is what the sampling factors 2x2 for Y and 1x1 for Cb and Cr in the frame header
        // amount to.
        QCOMPARE(subsampling, int(TJSAMP_420));
        QCOMPARE(colourspace, int(TJCS_YCbCr));

        // A warning here means corrupt or missing coded data, so it counts as failure.
        std::vector<unsigned char> rgb(std::size_t(w) * std::size_t(h) * 3);
        // A pitch of 0 means rows packed without padding, w * 3 bytes each, which is what the
        // buffer was sized for.
        QVERIFY2(tjDecompress2(decoder, data, length, rgb.data(), w, 0, h, TJPF_RGB,
                               TJFLAG_STOPONWARNING) == 0,
                 tjGetErrorStr2(decoder));

        // The files replaced flat placeholders; a drawing that came out as one
        // fill would still pass everything above.
        QSet<quint32> colours;
        // Looks at every seventh pixel and stops at 1000 different colours. The smallest picture,
        // 980 by 295, still gives 41300 samples. The index stays a multiple of 3, so the three
        // bytes read belong to one pixel and lie inside the buffer.
        for (std::size_t i = 0; i < rgb.size() && colours.size() < 1000; i += 3 * 7)
            colours.insert(quint32(rgb[i]) << 16 | quint32(rgb[i + 1]) << 8 | rgb[i + 2]);
        QVERIFY2(colours.size() >= 1000, "the picture is nearly a single colour");
    }

    // Header, one directory entry, bitmap header, pixels, mask: nothing more or less.
    void iconSize() { QCOMPARE(view(content::DEFAULT_ICON).size(), qsizetype(kIconFileSize)); }

    void iconHeader_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        QTest::addColumn<quint32>("expected");
        // The parameter type turns the int constants into quint32, the type the "expected" column
        // was declared with; streaming an int there would be a type mismatch.
        const auto row = [](const char* name, int offset, int width, quint32 expected) {
            QTest::newRow(name) << offset << width << expected;
        };
        row("reserved", 0, 2, 0);
        row("type icon", 2, 2, 1);
        row("one image", 4, 2, 1);
        row("entry width", 6, 1, kIconSide);
        row("entry height", 7, 1, kIconSide);
        row("entry colour count", 8, 1, 0);
        row("entry reserved", 9, 1, 0);
        row("entry planes", 10, 2, 1);
        row("entry bit count", 12, 2, 32);
        // Everything after the directory: 67646 - 22 = 67624 bytes, made up of bitmap header,
        // pixels and mask.
        row("entry bytes in resource", 14, 4, kIconFileSize - kIconImageOffset);
        row("entry image offset", 18, 4, kIconImageOffset);
        row("bitmap header size", 22, 4, 40);
        row("bitmap width", 26, 4, kIconSide);
        // 256 for an icon 128 pixels high.
        row("bitmap height counts the mask", 30, 4, 2 * kIconSide);
        row("bitmap planes", 34, 2, 1);
        row("bitmap bit count", 36, 2, 32);
        row("bitmap uncompressed", 38, 4, 0);
        // Offset 42, the image size, is left out of the rows because two values are accepted
        // there; iconImageSizeIsZeroOrThePixels() checks it.
        row("bitmap horizontal resolution", 46, 4, 0);
        row("bitmap vertical resolution", 50, 4, 0);
        row("bitmap colours used", 54, 4, 0);
        row("bitmap colours important", 58, 4, 0);
    }
    void iconHeader()
    {
        QFETCH(int, offset);
        QFETCH(int, width);
        QFETCH(quint32, expected);
        const QByteArray icon = view(content::DEFAULT_ICON);
        // Covers the unchecked reads of le(): the last field ends at 58 + 4 = 62, which is
        // kIconPixelsOffset.
        QVERIFY(icon.size() >= kIconPixelsOffset);
        QCOMPARE(le(icon, offset, width), expected);
    }

    void iconImageSizeIsZeroOrThePixels()
    {
        const quint32 sizeImage = le(view(content::DEFAULT_ICON), 42, 4);
        // The pixel size is 128 * 128 * 4 = 65536 and leaves the mask out.
        QVERIFY2(sizeImage == 0 || sizeImage == kIconSide * kIconSide * 4,
                 qPrintable(QString::number(sizeImage)));
    }

    // The mask marks exactly the fully transparent pixels, its rows in the same
    // bottom-up order as theirs, so shells that ignore alpha cut the same outline.
    void iconMaskFollowsAlpha()
    {
        const QByteArray icon = view(content::DEFAULT_ICON);
        // With the exact size established, the pixel and mask offsets computed in the loops all
        // fall inside the file.
        QCOMPARE(icon.size(), qsizetype(kIconMaskOffset + kIconSide * kIconMaskStride));
        int clear = 0, opaque = 0, partial = 0;
        for (int row = 0; row < kIconSide; ++row) {
            for (int x = 0; x < kIconSide; ++x) {
                // Alpha is the last of a pixel's four bytes, hence the + 3.
                const int a =
                    std::uint8_t(icon.at(kIconPixelsOffset + (row * kIconSide + x) * 4 + 3));
                const auto maskByte =
                    std::uint8_t(icon.at(kIconMaskOffset + row * kIconMaskStride + x / 8));
                // The leftmost pixel is the highest bit: x = 10 lies in byte 1 of the row under
                // the bit 0x80 >> 2 = 0x20.
                const bool masked = maskByte & (0x80 >> (x % 8));
                if (masked != (a == 0))
                    QFAIL(qPrintable(QStringLiteral("mask disagrees with alpha %1 at x %2, row %3")
                                         .arg(a)
                                         .arg(x)
                                         .arg(row)));
                (a == 0 ? clear : a == 255 ? opaque : partial)++;
            }
        }
        // The loop alone would also accept an icon of one uniform alpha with a matching mask; the
        // three counts demand that each kind of pixel occurs.
        QVERIFY2(clear > 0, "no transparent ground");
        QVERIFY2(opaque > 0, "no opaque pixels");
        QVERIFY2(partial > 0, "no anti-aliased edge");
        // The books stand on a transparent ground, not on a filled square.
        for (const int corner :
             {0, kIconSide - 1, (kIconSide - 1) * kIconSide, kIconSide * kIconSide - 1})
            QCOMPARE(le(icon, kIconPixelsOffset + corner * 4, 4), 0u);
    }
};

// Runs the tests without creating an application object; they work on bytes in memory and need no
// event loop. The class is declared in a source file, so its moc output has to be included after
// it.
QTEST_APPLESS_MAIN(PicturesTest)
#include "tst_pictures.moc"
