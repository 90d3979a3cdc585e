#include "ui/cp936.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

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

    // Converts all of in; a byte sequence that cannot be converted is replaced
    // by `replacement` and skipped over one unit at a time.
    QByteArray run(const QByteArray& in, const QByteArray& replacement, int skip)
    {
        QByteArray out;
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            return out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = static_cast<size_t>(in.size());
        std::vector<char> buffer(in.size() * 4 + 16);
        while (srcLeft > 0) {
            char* dst = buffer.data();
            size_t dstLeft = buffer.size();
            const size_t result = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - dstLeft));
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

} // namespace

QString fromCp936(const QByteArray& text)
{
    if (text.isEmpty())
        return {};
    static Converter decoder("UTF-8", "CP936");
    return QString::fromUtf8(decoder.run(text, "\xEF\xBF\xBD", 1));
}

QByteArray toCp936(const QString& text)
{
    if (text.isEmpty())
        return {};
    static Converter encoder("CP936", "UTF-8");
    const QByteArray utf8 = text.toUtf8();
    // Skip one whole UTF-8 sequence for a character CP936 lacks.
    return encoder.run(utf8, "?", 1);
}

} // namespace ui
