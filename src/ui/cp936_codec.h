#pragma once

#include <QByteArray>

#include <cstddef>

namespace ui {

// The system's own converter between CP936 and UTF-8, in one direction; each
// system has a file of its own for it (cp936_linux.cpp, cp936_windows.cpp).
// What to do with what it cannot convert is decided in cp936.cpp.
class Cp936Codec
{
public:
    enum class Direction
    {
        FromCp936, // CP936 to UTF-8
        ToCp936    // UTF-8 to CP936
    };

    explicit Cp936Codec(Direction direction);
    ~Cp936Codec();
    Cp936Codec(const Cp936Codec&) = delete;
    Cp936Codec& operator=(const Cp936Codec&) = delete;

    bool isOpen() const;

    // Converts from the front of the `left` bytes at `src` onto `out`,
    // advancing both, until all are converted (true) or what is left begins
    // with a sequence that cannot be converted or is cut short (false).
    bool convert(const char*& src, std::size_t& left, QByteArray& out);

private:
    [[maybe_unused]] Direction m_direction; // for a codec that has no state of its own
    void* m_state = nullptr;
};

} // namespace ui
