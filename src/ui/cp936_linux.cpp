/*
 * Converts between CP936 and UTF-8 through iconv, with one descriptor opened at construction and
 * reused by each conversion until the destructor closes it. A conversion stops at the first
 * sequence iconv refuses and leaves the caller's pointer there, so the caller decides what takes
 * its place.
 */
#include "ui/cp936_codec.h"

#include <iconv.h>

#include <cerrno>

namespace ui {

namespace {

iconv_t handle(void* state)
{
    return static_cast<iconv_t>(state);
}

} // namespace

Cp936Codec::Cp936Codec(Direction direction) : m_direction(direction)
{
    const iconv_t cd = direction == Direction::FromCp936 ? iconv_open("UTF-8", "CP936")
                                                         : iconv_open("CP936", "UTF-8");
    // iconv_open() reports failure as -1, not null; m_state then stays null, which isOpen() and
    // the destructor test for.
    if (cd != reinterpret_cast<iconv_t>(-1))
        m_state = cd;
}

Cp936Codec::~Cp936Codec()
{
    if (m_state)
        iconv_close(handle(m_state));
}

bool Cp936Codec::isOpen() const
{
    return m_state != nullptr;
}

bool Cp936Codec::convert(const char*& src, std::size_t& left, QByteArray& out)
{
    const iconv_t cd = handle(m_state);
    // Back to the initial state, so that nothing carries over from a call that stopped partway.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(src);
    // On the stack: a long text is converted a buffer at a time (E2BIG).
    char buffer[1024];
    bool complete = true;
    while (left > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &left, &dst, &dstLeft);
        // Appended before the result is looked at, since a call that fails has still converted
        // what came before the stop.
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

} // namespace ui
