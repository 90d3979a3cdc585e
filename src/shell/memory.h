#pragma once

#include <QByteArray>

#include <cstddef>

namespace shell {

class FatalError;

// Where the memory service gets its blocks; tests substitute one that counts
// or refuses.
class Allocator
{
public:
    virtual ~Allocator() = default;
    virtual void* allocate(std::size_t size) = 0;
    virtual void* reallocate(void* block, std::size_t size) = 0;
    virtual void free(void* block) = 0;

    static Allocator& system();
};

// The process-wide memory service. Its only failure is exhaustion, which is
// fatal and reported with the size that was asked for.
class Memory
{
public:
    Memory(FatalError& fatal, Allocator& allocator = Allocator::system());
    ~Memory();
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // A block of size bytes; its contents are not cleared.
    void* obtain(std::size_t size);
    // The block, possibly moved, keeping its contents up to the smaller size.
    void* resize(void* block, std::size_t size);
    // Gives the block back; null is ignored.
    void release(void* block);

    // A request of size bytes that could not be met, here or wherever else
    // the program asks for memory for its own work: the fatal error. A size
    // of 0 is one not known where the memory was refused.
    [[noreturn]] void exhausted(std::size_t size);

    // The report's message for such a request.
    static QByteArray message(std::size_t size);

private:
    FatalError& m_fatal;
    Allocator& m_allocator;
    // Kept back for the report: what meets the limit first may be a small
    // request right at it, and the report's box needs some memory of its own.
    void* m_reserve;
};

} // namespace shell
