#pragma once

#include <QByteArray>

#include <cstddef>

namespace platform {

// The system's own converter between CP936 and UTF-8, one per direction, held
// for the life of the process. What to do with what it cannot convert is
// decided by its callers (ui/cp936.cpp).
enum class Cp936Direction
{
    FromCp936, // CP936 to UTF-8
    ToCp936    // UTF-8 to CP936
};

// Whether the system can convert in that direction at all.
bool cp936Opens(Cp936Direction direction);

// Converts from the front of the `left` bytes at `src` onto `out`, advancing
// both, until all are converted (true) or what is left begins with a sequence
// that cannot be converted or is cut short (false).
bool convertCp936(Cp936Direction direction, const char*& src, std::size_t& left, QByteArray& out);

} // namespace platform
