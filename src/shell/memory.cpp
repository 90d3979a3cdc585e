/*
 * Serves blocks through a replaceable allocator and makes every refusal fatal, so callers of
 * obtain and resize never get null. Both raise a size of 0 to 1 and hand a failed request to
 * exhausted. That frees the reserve held since construction, then raises the report.
 */
#include "shell/memory.h"

#include "content/texts.h"
#include "platform/system.h"
#include "shell/fatal_error.h"

#include <cstdlib>
#include <utility>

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

namespace {

// About what the report's box takes to be shown, its window and icon included.
constexpr std::size_t kReportReserve = 8u * 1024 * 1024;

} // namespace

// The reserve comes straight from malloc, so a substituted allocator neither counts nor refuses
// it.
Memory::Memory(FatalError& fatal, Allocator& allocator)
    : m_fatal(fatal), m_allocator(allocator), m_reserve(std::malloc(kReportReserve))
{}

Memory::~Memory()
{
    std::free(m_reserve);
}

Allocator& Allocator::system()
{
    static SystemAllocator allocator;
    return allocator;
}

void* Memory::obtain(std::size_t size)
{
    // A zero-sized request still yields a block of its own.
    const std::size_t asked = size == 0 ? 1 : size;
    void* block = m_allocator.allocate(asked);
    if (!block)
        exhausted(asked);
    return block;
}

void* Memory::resize(void* block, std::size_t size)
{
    if (!block)
        return obtain(size);
    // Reallocating to 0 bytes may free the block and return null, which would pass for exhaustion.
    const std::size_t asked = size == 0 ? 1 : size;
    void* moved = m_allocator.reallocate(block, asked);
    if (!moved)
        exhausted(asked);
    return moved;
}

void Memory::release(void* block)
{
    if (block)
        m_allocator.free(block);
}

void Memory::exhausted(std::size_t size)
{
    // Exchanged for null, so a second failure while the report waits, or the destructor, cannot
    // free it twice.
    std::free(std::exchange(m_reserve, nullptr));
    m_fatal.raise(message(size));
}

QByteArray Memory::message(std::size_t size)
{
    // Never reached from obtain or resize, whose sizes start at 1.
    if (size == 0)
        return content::kErrorAllocationUnknownSize;
    QByteArray text = content::kErrorAllocation;
    text.replace("%d", QByteArray::number(static_cast<qulonglong>(size)));
    return text;
}

} // namespace shell
