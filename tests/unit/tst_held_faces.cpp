// The faces the texts are drawn with, held from the start: a face that cannot
// be loaded draws boxes and says nothing, and holding it tells the characters
// it lacked, only those a font of the system's has.
#include "support/address_space.h"
#include "ui/held_faces.h"

#include <QFontDatabase>
#include <QTest>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

} // namespace

class HeldFacesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tellsWhatCouldNotLoad_data()
    {
        QTest::addColumn<bool>("addressSpaceUsedUp");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unloaded");
        const QString heading = QStringLiteral("Lumaqi 请选择相应功能：5折");
        // First, before any Chinese face is loaded: once one is, Qt draws
        // from it what the face it cannot load would have drawn.
        QTest::newRow("address space used up")
            << true << heading << QStringLiteral("请选择相应功能：折");
        QTest::newRow("the faces load") << false << heading << QString();
        QTest::newRow("a character no font has")
            << false << QStringLiteral("A\U0010FFFD") << QString();
    }

    void tellsWhatCouldNotLoad()
    {
        QFETCH(bool, addressSpaceUsedUp);
        QFETCH(QString, text);
        QFETCH(QString, unloaded);
        if (addressSpaceUsedUp && kAddressSanitizer)
            QSKIP("AddressSanitizer cannot run in a small address space");
        const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese)
                                         .filter(QStringLiteral("Sans CJK SC"));
        if (families.isEmpty())
            QSKIP("needs the Noto CJK fonts (scripts/install-deps)");
        QFont font(families.first());
        // Qt keeps the box it drew for a font whose face did not load, even
        // once there is memory again: the other rows use another size.
        font.setPixelSize(addressSpaceUsedUp ? 21 : 20);
        font.setWeight(QFont::Bold);

        ui::HeldFaces faces;
        if (!addressSpaceUsedUp) {
            QCOMPARE(faces.hold(font, text), unloaded);
            return;
        }
        // Each Chinese face's file is larger than what is left to map; the
        // font library's own lists still fit.
        address_space::Limit limit(12u * 1024 * 1024);
        QCOMPARE(faces.hold(font, text), unloaded);
    }
};

QTEST_MAIN(HeldFacesTest)
#include "tst_held_faces.moc"
