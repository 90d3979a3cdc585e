#pragma once

#include <cstdint>

namespace content {

// One complete image file (JPEG or icon) held in the program's read-only data.
class Picture
{
public:
    constexpr Picture(const unsigned char* begin, const unsigned char* end)
        : m_bytes(begin), m_size(static_cast<std::uint32_t>(end - begin))
    {}

    const unsigned char* bytes() const { return m_bytes; }
    std::uint32_t size() const { return m_size; }

private:
    const unsigned char* m_bytes;
    std::uint32_t m_size;
};

} // namespace content
