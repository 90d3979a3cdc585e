#include "ui/cp936.h"

#include "platform/cp936.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>

namespace ui {

namespace {

class Converter
{
public:
    explicit Converter(platform::Cp936Direction direction) : m_direction(direction) {}

    bool isOpen() const { return platform::cp936Opens(m_direction); }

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
            if (platform::convertCp936(m_direction, src, srcLeft, out))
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
    platform::Cp936Direction m_direction;
};

Converter& decoder()
{
    static Converter converter(platform::Cp936Direction::FromCp936);
    return converter;
}

Converter& encoder()
{
    static Converter converter(platform::Cp936Direction::ToCp936);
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
