#include "shell/memory.h"

#include "content/texts.h"
#include "platform/system.h"
#include "shell/fatal_error.h"

#include <cstdlib>

namespace shell {

namespace {

class SystemAllocator final : public Allocator
{
public:
    SystemAllocator() { platform::tuneHeap(); }
    void* allocate(std::size_t size) override { return std::malloc(size); }
    void* reallocate(void* block, std::size_t size) override { return std::realloc(block, size); }
    void free(void* block) override { std::free(block); }
};

} // namespace

Allocator& Allocator::system()
{
    static SystemAllocator allocator;
    return allocator;
}

void* Memory::obtain(std::size_t size)
{
    // A zero-sized request still yields a block of its own.
    void* block = m_allocator.allocate(size == 0 ? 1 : size);
    if (!block)
        exhausted(size);
    return block;
}

void* Memory::resize(void* block, std::size_t size)
{
    if (!block)
        return obtain(size);
    void* moved = m_allocator.reallocate(block, size == 0 ? 1 : size);
    if (!moved)
        exhausted(size);
    return moved;
}

void Memory::release(void* block)
{
    if (block)
        m_allocator.free(block);
}

void Memory::exhausted(std::size_t size)
{
    QByteArray message = content::kErrorAllocation;
    message.replace("%d", QByteArray::number(static_cast<qulonglong>(size)));
    m_fatal.raise(message);
}

} // namespace shell
