#include "content/texts.h"
#include "text_wordings.h"
#include "ui/cp936.h"

#include <QTest>

// The texts are stored as CP936 bytes; decoded, each must read exactly as its
// table writes it.
class TextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every row of the table the header is made from
    // (src/content/tools/make_texts.py).
    void decodesToItsWording_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("wording");
        for (const TextWording& text : kTextWordings)
            QTest::newRow(text.name) << QByteArray(text.stored) << QString::fromUtf8(text.utf8);
    }
    void decodesToItsWording()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, wording);
        QCOMPARE(ui::fromCp936(stored), wording);
        // And the bytes are CP936, not UTF-8 passed through.
        QCOMPARE(ui::toCp936(wording), stored);
    }

    // The slideshow compares captions byte for byte.
    void captionBytesAreExact()
    {
        // Written as byte values so that the check does not depend on the converter. Each caption
        // is four characters of two bytes; the last four bytes are the same in both, so the first
        // four tell them apart.
        QCOMPARE(QByteArray(content::kPauseCaption),
                 QByteArray("\xD4\xDD\xCD\xA3\xB2\xA5\xB7\xC5"));
        QCOMPARE(QByteArray(content::kContinueCaption),
                 QByteArray("\xBC\xCC\xD0\xF8\xB2\xA5\xB7\xC5"));
    }

    // One '?' for each character CP936 lacks, whatever its length in UTF-8.
    void encodesWhatItLacksAsOneMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("emoji between letters") << QString::fromUtf8("a😀b") << QByteArray("a?b");
        QTest::newRow("two-byte sequence") << QString::fromUtf8("ƒ1") << QByteArray("?1");
        QTest::newRow("three-byte sequence") << QString::fromUtf8("☃学") << QByteArray("?\xD1\xA7");
        QTest::newRow("two lacking in a row") << QString::fromUtf8("😀𠀀.") << QByteArray("??.");
    }
    void encodesWhatItLacksAsOneMark()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        QCOMPARE(ui::toCp936(text), stored);
    }

    // Each system converts with its own codec; for what the program can meet
    // they must agree, down to what counts as not CP936.
    void decodesAsCp936_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("decoded");
        // The literal is split because a hex escape takes in all hex digits that follow, and "B"
        // is one. The byte 0x80 is a whole character here, not the first half of a pair.
        QTest::newRow("euro sign") << QByteArray("A\x80"
                                                 "B")
                                   << QStringLiteral("A\u20ACB");
        QTest::newRow("ideographic space") << QByteArray("\xA1\xA1") << QStringLiteral("\u3000");
        QTest::newRow("pinyin letter") << QByteArray("\xA8\xA6") << QStringLiteral("\u00E9");
        // A pair from this area is not accepted as one character: each of its two bytes becomes a
        // replacement character.
        QTest::newRow("user-defined area")
            << QByteArray("\xAA\xA1") << QStringLiteral("\uFFFD\uFFFD");
        // Four-byte sequences are not read as a unit. 0x81 followed by 0x30 is no valid pair, so
        // the first byte is replaced and 0x30 stays the digit 0, twice over.
        QTest::newRow("GB18030 four bytes") << QByteArray("\x81\x30\x81\x30")
                                            << QStringLiteral("\uFFFD"
                                                              "0\uFFFD"
                                                              "0");
        // A lead byte at the end of the input has no second half; it gives one replacement
        // character and the text before it is kept.
        QTest::newRow("cut short") << QByteArray("A\xB6") << QStringLiteral("A\uFFFD");
    }
    void decodesAsCp936()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, decoded);
        QCOMPARE(ui::fromCp936(stored), decoded);
    }

    void encodesAsCp936_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("euro sign") << QStringLiteral("\u20AC") << QByteArray("\x80");
        QTest::newRow("pinyin letter") << QStringLiteral("\u00E9") << QByteArray("\xA8\xA6");
        // ASCII stays at one byte per character while the Chinese character takes two, so four
        // characters become five bytes.
        QTest::newRow("mixed") << QStringLiteral("3.9\u7248") << QByteArray("3.9\xB0\xE6");
    }
    void encodesAsCp936()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        QCOMPARE(ui::toCp936(text), stored);
    }

    // A character CP936 lacks becomes question marks, with what is around it
    // kept.
    void missingCharacterIsSubstituted()
    {
        const QByteArray stored = ui::toCp936(QStringLiteral("A\u0E01B"));
        QVERIFY2(stored.startsWith('A') && stored.endsWith('B') && stored.size() > 2,
                 stored.toHex().constData());
        for (const char c : stored.mid(1, stored.size() - 2))
            QCOMPARE(c, '?');
    }

    void invalidBytesDecodeToReplacement()
    {
        // 0xFF cannot start a pair, so it must not swallow the letter after it: one replacement
        // character appears and "B" survives.
        QCOMPARE(ui::fromCp936(QByteArray("A\xFF"
                                          "B")),
                 QStringLiteral("A\uFFFDB"));
        QCOMPARE(ui::fromCp936(QByteArray("\xB6")), QStringLiteral("\uFFFD"));
    }
};

// No application object is created, since the conversions tested here need neither windows nor an
// event loop.
QTEST_APPLESS_MAIN(TextsTest)
#include "tst_texts.moc"
