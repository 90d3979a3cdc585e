/*
 * Runs the real layouts and handlers against the fake platform, with an allocator that keeps a
 * ledger of live blocks for tests to inspect.
 */
#include "support/program_fixture.h"

#include "app/handlers.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>

void* CountingAllocator::allocate(std::size_t size)
{
    if (size >= refuseFrom)
        return nullptr;
    void* block = std::malloc(size);
    live[block] = size;
    return block;
}

void* CountingAllocator::reallocate(void* block, std::size_t size)
{
    // A refusal leaves the old block live and untouched, as a failed realloc does.
    if (size >= refuseFrom)
        return nullptr;
    live.erase(block);
    void* moved = std::realloc(block, size);
    live[moved] = size;
    return moved;
}

void CountingAllocator::free(void* block)
{
    ++frees;
    // An address not in the ledger is only counted; passing it to std::free could crash the test.
    if (live.erase(block) == 0) {
        ++doubleFrees;
        return;
    }
    std::free(block);
}

ProgramFixture::ProgramFixture()
    : program(std::make_unique<shell::Program>(platform, app::programLayouts(),
                                               app::programHandlers(), allocator))
{}

ProgramFixture::~ProgramFixture()
{
    // The program goes first, as it may still free blocks; the loop then releases the leftovers.
    program.reset();
    for (auto& [block, size] : allocator.live)
        std::free(block);
}

void whenEventLoopRuns(std::function<void()> action, int delayMs)
{
    QTimer::singleShot(delayMs, qApp, std::move(action));
}
