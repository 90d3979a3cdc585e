/*
 * Keeps picture copies behind one growing block of pointers. Its blocks come from Memory, so a
 * failed allocation ends the program instead of returning here. create must come before append,
 * which reads the count from the block; count and release also accept a list that does not exist.
 */
#include "shell/picture_list.h"

#include "content/texts.h"
#include "shell/fatal_error.h"
#include "shell/memory.h"

#include <cstring>

namespace shell {

// The count, padded to pointer alignment, followed by count entry references.
struct PictureList::Block
{
    alignas(void*) std::int32_t count;

    void** entries() { return reinterpret_cast<void**>(this + 1); }
    void* const* entries() const { return reinterpret_cast<void* const*>(this + 1); }

    // With 8-byte pointers the header takes 8 bytes, so three entries need 8 + 24 = 32.
    static std::size_t sizeFor(std::int32_t count)
    {
        return sizeof(Block) + sizeof(void*) * static_cast<std::size_t>(count);
    }
};

void PictureList::create()
{
    m_block = static_cast<Block*>(m_memory.obtain(Block::sizeFor(0)));
    m_block->count = 0;
}

void PictureList::append(const unsigned char* bytes, std::uint32_t size)
{
    auto* copy = static_cast<unsigned char*>(m_memory.obtain(sizeof(std::uint32_t) + size));
    std::memcpy(copy, &size, sizeof size);
    if (size != 0)
        std::memcpy(copy + sizeof size, bytes, size);

    const std::int32_t count = m_block->count;
    // Resizing may move the list, so m_block is replaced before the new slot is written.
    m_block = static_cast<Block*>(m_memory.resize(m_block, Block::sizeFor(count + 1)));
    m_block->entries()[count] = copy;
    m_block->count = count + 1;
}

std::int32_t PictureList::count() const
{
    return m_block ? m_block->count : 0;
}

PictureList::Entry PictureList::entry(std::int32_t number) const
{
    if (number < 1)
        m_fatal.raise(content::kErrorIndexBelowOne, 4);
    // Without a list count() is 0, so every number is refused before m_block is read.
    if (number > count())
        m_fatal.raise(content::kErrorIndexAboveCount, 1);
    const auto* block = static_cast<const unsigned char*>(m_block->entries()[number - 1]);
    std::uint32_t size = 0;
    std::memcpy(&size, block, sizeof size);
    return {block + sizeof size, size};
}

void PictureList::release()
{
    if (!m_block)
        return;
    for (std::int32_t i = 0; i < m_block->count; ++i)
        m_memory.release(m_block->entries()[i]);
    // The entry pointers live in this block, so it goes last; the null then makes a repeated call
    // do nothing.
    m_memory.release(m_block);
    m_block = nullptr;
}

} // namespace shell
