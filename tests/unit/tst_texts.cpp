/*
 * Checks the program's fixed texts and the conversion between CP936 and Unicode in both
 * directions. Data slots supply pairs of bytes and text, and the slots of the same name compare
 * them through fromCp936 and toCp936. Other tests pin down exact bytes and the handling of input
 * that cannot be converted, where system codecs could differ.
 */
#include "content/texts.h"
#include "ui/cp936.h"

#include <QTest>

// The texts are stored as CP936 bytes; decoded, each must read exactly as written here.
class TextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesToItsWording_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("wording");
        // The wording is read as UTF-8, independently of the CP936 conversion under test.
        const auto row = [](const char* name, const char* stored, const char* utf8) {
            QTest::newRow(name) << QByteArray(stored) << QString::fromUtf8(utf8);
        };
        using namespace content;
        row("launcher title", kLauncherTitle, "Lumaqi高效学习法 官方最新版3.9");
        row("loading", kLoadingCaption, "加载中...");
        row("menu heading", kMenuHeading, "请选择相应功能：");
        row("read", kReadFast, "读得快");
        row("calculate", kCalculateFast, "算得快");
        row("write", kWriteFast, "写得快");
        row("remember", kRememberFast, "记得快");
        row("order link", kOrderLinkCaption, "在线订购Lumaqi学习法，享最高5折优惠！货到付款！");
        row("order button", kOrderButtonCaption, "在线订购");
        row("pause", kPauseCaption, "暂停播放");
        row("continue", kContinueCaption, "继续播放");
        row("page 1", kPageLoading, "1");
        row("page 2", kPageMenu, "2");
        row("threshold", kNoticeThreshold, "2013-07-25");
        row("question", kNoticeQuestion, "Lumaqi学习法官网发布最新消息，是否查看官网？");
        row("information", kNoticeInformation, "Lumaqi学习法官网最新优惠信息，最低可享5折优惠！");
        row("box title", kMessageBoxDefaultTitle, "信息：");
        row("button OK", kButtonOk, "确定");
        row("button Yes", kButtonYes, "是");
        row("button No", kButtonNo, "否");
        // The leading space is part of the text: the suffix is joined directly to the launcher's
        // title.
        row("preview suffix", kPreviewTitleSuffix, " 预览窗口");
        row("picture opens promotion", kPictureOpensPromotion, "查看Lumaqi学习法官网");
        row("error title", kErrorTitle, "错误");
        row("report head", kReportHead, "运行时出错!\r\n\r\n");
        row("report code", kReportCode, "错误代码：");
        row("report message", kReportMessage, "错误信息：");
        row("layout unreadable", kErrorLayoutUnreadable, "载入窗口模板数据段出错!");
        row("launcher not created", kErrorLauncherNotCreated, "载入启动窗口失败");
        // The placeholder is stored as it stands; the size takes its place when the error is
        // reported, as in "分配 5000 字节内存失败!".
        row("allocation", kErrorAllocation, "分配 %d 字节内存失败!");
        row("unknown window", kErrorUnknownWindow, "未载入欲访问窗口组件所在的窗口");
        row("window not open", kErrorWindowNotOpen, "指定窗口尚未载入");
        row("remainder by zero", kErrorRemainderByZero, "不能求余数于零");
        row("index below one", kErrorIndexBelowOne, "数组成员引用下标必须大于等于1");
        row("index above count", kErrorIndexAboveCount, "数组成员引用下标超出定义范围");
    }
    void decodesToItsWording()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, wording);
        // Decoding alone could hide a fault that a matching one in the encoder cancels, so the
        // wording is given separately and both directions are compared with it.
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
