// Preloaded into the program: every allocation from the Nth call on is
// refused, N read from REFUSE_ALLOCATIONS_FROM (counting from 1), as on a
// machine where memory has run out at that point. Before that, and without
// the variable, each call goes to the C library's own allocator.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

unsigned long calls = 0;
unsigned long refuseFrom = 0; // 0: not read yet
bool refusing = false;

bool refused()
{
    if (refuseFrom == 0) {
        // getenv allocates nothing.
        const char* from = std::getenv("REFUSE_ALLOCATIONS_FROM");
        refuseFrom = from ? std::strtoul(from, nullptr, 10) : static_cast<unsigned long>(-1);
    }
    if (!refusing && __atomic_add_fetch(&calls, 1, __ATOMIC_RELAXED) >= refuseFrom)
        refusing = true;
    if (refusing)
        errno = ENOMEM;
    return refusing;
}

} // namespace

extern "C" void* malloc(std::size_t size)
{
    return refused() ? nullptr : __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    return refused() ? nullptr : __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size)
{
    return refused() ? nullptr : __libc_realloc(block, size);
}

extern "C" void* memalign(std::size_t alignment, std::size_t size)
{
    return refused() ? nullptr : __libc_memalign(alignment, size);
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return memalign(alignment, size);
}

extern "C" int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    void* made = memalign(alignment, size);
    if (!made)
        return ENOMEM;
    *block = made;
    return 0;
}
