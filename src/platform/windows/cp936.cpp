#include "platform/cp936.h"

#include <windows.h>

#include <string>

namespace platform {

namespace {

// Always code page 936 itself, never the system's ANSI code page: the
// program's texts are CP936 whatever the user's locale.
constexpr UINT kCp936 = 936;

// The length of the character that begins with this byte: two for a CP936
// lead byte, up to four for UTF-8, one for a byte that begins none (which the
// system then refuses).
std::size_t characterLength(Cp936Direction direction, unsigned char lead)
{
    if (direction == Cp936Direction::FromCp936)
        return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

bool toWide(UINT codePage, const char* src, std::size_t length, std::wstring& wide)
{
    const int count =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, src, int(length), nullptr, 0);
    if (count <= 0)
        return false;
    wide.resize(std::size_t(count));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, src, int(length), wide.data(),
                               count) == count;
}

bool fromWide(UINT codePage, const std::wstring& wide, QByteArray& out)
{
    // Only code page 936 can say it had to put in a default character; for
    // UTF-8 the system refuses the flag and every UTF-16 text converts.
    BOOL usedDefault = FALSE;
    BOOL* const substituted = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    const int count = WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), nullptr,
                                          0, nullptr, substituted);
    if (count <= 0 || usedDefault)
        return false;
    const qsizetype at = out.size();
    out.resize(at + count);
    return WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), out.data() + at,
                               count, nullptr, substituted) == count &&
           !usedDefault;
}

// Windows gives CP936's user-defined areas (and the byte 0xFF) characters of
// the Private Use Area; the codec of the Linux build knows none of them. So
// that a text reads the same on both, they count as not convertible, either way.
bool hasPrivateUse(const std::wstring& wide)
{
    for (const wchar_t c : wide) {
        if (c >= 0xE000 && c <= 0xF8FF)
            return true;
    }
    return false;
}

// One stretch, all or nothing.
bool convertAll(Cp936Direction direction, const char* src, std::size_t length, QByteArray& out)
{
    const bool from = direction == Cp936Direction::FromCp936;
    std::wstring wide;
    const qsizetype before = out.size();
    if (toWide(from ? kCp936 : CP_UTF8, src, length, wide) && !hasPrivateUse(wide) &&
        fromWide(from ? CP_UTF8 : kCp936, wide, out))
        return true;
    out.truncate(before);
    return false;
}

} // namespace

bool cp936Opens(Cp936Direction)
{
    return IsValidCodePage(kCp936) != 0;
}

bool convertCp936(Cp936Direction direction, const char*& src, std::size_t& left, QByteArray& out)
{
    // The whole text at once, as it nearly always converts; else a character
    // at a time up to the first that does not.
    if (convertAll(direction, src, left, out)) {
        src += left;
        left = 0;
        return true;
    }
    while (left > 0) {
        const std::size_t length = characterLength(direction, static_cast<unsigned char>(*src));
        if (length > left || !convertAll(direction, src, length, out))
            return false;
        src += length;
        left -= length;
    }
    return true;
}

} // namespace platform
