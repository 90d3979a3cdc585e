#include "ui/cp936.h"

#include "ui/cp936_codec.h"

#include <QStringDecoder>

#include <algorithm>

namespace ui {

namespace {

class Converter
{
public:
    explicit Converter(Cp936Codec::Direction direction) : m_codec(direction) {}

    bool isOpen() const { return m_codec.isOpen(); }

    // Converts all of in; a byte sequence that cannot be converted is replaced
    // by `replacement` and skipped over one unit at a time.
    QByteArray run(const QByteArray& in, const QByteArray& replacement, int skip)
    {
        QByteArray out;
        if (!isOpen())
            return out;
        const char* src = in.constData();
        std::size_t srcLeft = static_cast<std::size_t>(in.size());
        while (srcLeft > 0) {
            if (m_codec.convert(src, srcLeft, out))
                break;
            // An invalid or truncated sequence.
            out += replacement;
            const std::size_t step = std::min<std::size_t>(static_cast<std::size_t>(skip), srcLeft);
            src += step;
            srcLeft -= step;
        }
        return out;
    }

private:
    Cp936Codec m_codec;
};

Converter& decoder()
{
    static Converter converter(Cp936Codec::Direction::FromCp936);
    return converter;
}

Converter& encoder()
{
    static Converter converter(Cp936Codec::Direction::ToCp936);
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
    const QByteArray utf8 = text.toUtf8();
    // Skip one whole UTF-8 sequence for a character CP936 lacks.
    return encoder().run(utf8, "?", 1);
}

bool cp936Available()
{
    return decoder().isOpen() && encoder().isOpen();
}

} // namespace ui
