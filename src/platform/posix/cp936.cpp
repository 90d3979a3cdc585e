#include "platform/cp936.h"

#include <iconv.h>

#include <cerrno>

namespace platform {

namespace {

// Opened on first use and kept: (iconv_t)-1 when the system has no converter.
iconv_t handle(Cp936Direction direction)
{
    static const iconv_t fromCp936 = iconv_open("UTF-8", "CP936");
    static const iconv_t toCp936 = iconv_open("CP936", "UTF-8");
    return direction == Cp936Direction::FromCp936 ? fromCp936 : toCp936;
}

} // namespace

bool cp936Opens(Cp936Direction direction)
{
    return handle(direction) != reinterpret_cast<iconv_t>(-1);
}

bool convertCp936(Cp936Direction direction, const char*& src, std::size_t& left, QByteArray& out)
{
    const iconv_t cd = handle(direction);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(src);
    // On the stack: a long text is converted a buffer at a time (E2BIG).
    char buffer[1024];
    bool complete = true;
    while (left > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &left, &dst, &dstLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - dstLeft));
        if (result != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: an invalid or truncated sequence.
        complete = false;
        break;
    }
    src = in;
    return complete;
}

} // namespace platform
