#include "content/picture.h"
#include "content/pictures.h"
#include "support/address_space.h"
#include "ui/picture_box.h"

#include <QTest>

#include <cstring>
#include <vector>

namespace {

// A real slide whose frame header claims 16000x16000 pixels: a gigabyte to
// decode into, which an address space kept small cannot give.
constexpr std::size_t kHugeSide = 16000;
constexpr std::size_t kHugeBytes = kHugeSide * kHugeSide * 4;

QByteArray hugeJpeg()
{
    QByteArray bytes(reinterpret_cast<const char*>(content::SLIDE_1.bytes()),
                     content::SLIDE_1.size());
    const qsizetype frame = bytes.indexOf("\xFF\xC0");
    // Marker, length, precision, then height and width, big-endian.
    for (const qsizetype at : {frame + 5, frame + 7}) {
        bytes[at] = static_cast<char>(kHugeSide >> 8);
        bytes[at + 1] = static_cast<char>(kHugeSide & 0xFF);
    }
    return bytes;
}

QByteArray damagedJpeg()
{
    QByteArray bytes = hugeJpeg().left(200);
    bytes[3] = '\x01'; // no marker where one must be
    return bytes;
}

} // namespace

class ExhaustionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer cannot run in a small address space");
#endif
    }

    // Every way a box comes to decode: set, decoded ahead after a paint, and
    // given with the box on a thread of its own. Memory it could not have is
    // told with the bytes asked for; a damaged file is no such failure.
    void pictureBoxTellsWhatItCouldNotHave_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qulonglong>("told");
        QTest::newRow("set") << "set" << hugeJpeg() << qulonglong(kHugeBytes);
        QTest::newRow("upcoming") << "upcoming" << hugeJpeg() << qulonglong(kHugeBytes);
        QTest::newRow("created with it") << "created" << hugeJpeg() << qulonglong(kHugeBytes);
        QTest::newRow("damaged, set") << "set" << damagedJpeg() << qulonglong(0);
        QTest::newRow("damaged, created with it") << "created" << damagedJpeg() << qulonglong(0);
    }

    void pictureBoxTellsWhatItCouldNotHave()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, bytes);
        QFETCH(qulonglong, told);
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
        const content::Picture picture(data, data + bytes.size());
        std::vector<std::size_t> refused;

        address_space::Limit limit(256u * 1024 * 1024);
        ui::PictureBox box({.picture = how == u"created" ? &picture : nullptr}, nullptr,
                           [&](std::size_t size) { refused.push_back(size); });
        box.resize(200, 100);
        if (how == u"set")
            box.setPicture(data, static_cast<std::size_t>(bytes.size()));
        if (how == u"upcoming")
            box.setUpcoming(data, static_cast<std::size_t>(bytes.size()));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        if (told == 0) {
            QTest::qWait(100); // a report would have come from the paint just done
            QCOMPARE(refused.size(), std::size_t(0));
            QVERIFY(box.picture().isNull());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!refused.empty(), 60000);
        QCOMPARE(refused.front(), std::size_t(told));
        QVERIFY(box.picture().isNull());
    }
};

QTEST_MAIN(ExhaustionTest)
#include "tst_exhaustion.moc"
