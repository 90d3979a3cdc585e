/*
 * Wraps an allocator so that callers need no null check: obtain and resize either return a block
 * or end in exhausted, which raises the fatal error. The reserve comes straight from malloc, not
 * through the allocator, and is given up only there or in the destructor.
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
    void* block = m_allocator.allocate(size == 0 ? 1 : size);
    if (!block)
        exhausted(size);
    return block;
}

void* Memory::resize(void* block, std::size_t size)
{
    if (!block)
        return obtain(size);
    // Size 0 becomes 1, since realloc with 0 may free the block and return null, which would read
    // as exhaustion here.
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
    // Freed first, because the message and the report allocate; the exchange leaves null, so
    // nothing frees the reserve twice.
    std::free(std::exchange(m_reserve, nullptr));
    QByteArray message = content::kErrorAllocation;
    message.replace("%d", QByteArray::number(static_cast<qulonglong>(size)));
    m_fatal.raise(message);
}

} // namespace shell
