#pragma once

#include <cstdint>

namespace shell {

class FatalError;
class Memory;

// Fixed by design: the blocks below and the fatal error codes 1 and 4.
// The program-wide list of pictures, entries numbered from 1. It is one block
// holding the count and a reference per entry; each entry is a block of its
// own holding a copy of one picture (its length, then its bytes).
class PictureList
{
public:
    struct Entry
    {
        const unsigned char* bytes;
        std::uint32_t size;
    };

    PictureList(Memory& memory, FatalError& fatal) : m_memory(memory), m_fatal(fatal) {}
    PictureList(const PictureList&) = delete;
    PictureList& operator=(const PictureList&) = delete;

    // Makes the empty list in a block of its own.
    void create();
    bool exists() const { return m_block != nullptr; }

    // Adds a copy of the bytes as a new last entry.
    void append(const unsigned char* bytes, std::uint32_t size);
    std::int32_t count() const;
    // Entry number n; a number outside 1..count is fatal.
    Entry entry(std::int32_t number) const;

    // Releases every entry block from the first to the last, then the list.
    void release();

private:
    struct Block;

    Memory& m_memory;
    FatalError& m_fatal;
    Block* m_block = nullptr;
};

} // namespace shell
