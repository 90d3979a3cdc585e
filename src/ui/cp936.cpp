#include "ui/cp936.h"

#include <QList>
#include <QStringDecoder>

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace ui {

namespace {

class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool isOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in; a byte sequence that cannot be converted is replaced
    // by `replacement` and skipped over one unit at a time.
    QByteArray run(const QByteArray& in, const QByteArray& replacement, int skip)
    {
        QByteArray out;
        if (!isOpen())
            return out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = static_cast<size_t>(in.size());
        // On the stack: a long text is converted a buffer at a time (E2BIG).
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t result = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - dstLeft));
            if (result != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: an invalid or truncated sequence.
            out += replacement;
            const size_t step = std::min<size_t>(static_cast<size_t>(skip), srcLeft);
            src += step;
            srcLeft -= step;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t m_cd;
};

Converter& decoder()
{
    static Converter converter("UTF-8", "CP936");
    return converter;
}

Converter& encoder()
{
    static Converter converter("CP936", "UTF-8");
    return converter;
}

} // namespace

QString fromCp936(const QByteArray& text)
{
    if (text.isEmpty())
        return {};
    if (!decoder().isOpen())
        return QStringDecoder("GB18030").decode(text);
    return QString::fromUtf8(decoder().run(text, "\xEF\xBF\xBD", 1));
}

QByteArray toCp936(const QString& text)
{
    if (text.isEmpty())
        return {};
    // A character CP936 lacks becomes one '?', however many UTF-8 bytes it
    // takes: each is converted on its own and, if refused, skipped whole.
    QByteArray out;
    for (const char32_t c : text.toUcs4()) {
        const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
        out += encoder().run(utf8, "?", static_cast<int>(utf8.size()));
    }
    return out;
}

bool cp936Available()
{
    return decoder().isOpen() && encoder().isOpen();
}

} // namespace ui
