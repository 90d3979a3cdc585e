// The faces the texts are drawn with, held from the start: a face that cannot
// be loaded draws boxes and says nothing, and holding it tells the characters
// it lacked, only those a font of the system's has.
#include "ui/held_faces.h"

#include <QFile>
#include <QFontDatabase>
#include <QTest>

#include <sys/resource.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Keeps the address space within `headroom` of what is in use while it lives.
class SmallAddressSpace
{
public:
    explicit SmallAddressSpace(rlim_t headroom)
    {
        getrlimit(RLIMIT_AS, &m_saved);
        rlimit small = m_saved;
        small.rlim_cur = inUse() + headroom;
        setrlimit(RLIMIT_AS, &small);
    }
    ~SmallAddressSpace() { setrlimit(RLIMIT_AS, &m_saved); }

private:
    static rlim_t inUse()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmSize:"))
                    return line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
            }
        }
        return 0;
    }

    rlimit m_saved{};
};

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
        SmallAddressSpace limit(12u * 1024 * 1024);
        QCOMPARE(faces.hold(font, text), unloaded);
    }
};

QTEST_MAIN(HeldFacesTest)
#include "tst_held_faces.moc"
