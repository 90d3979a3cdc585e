#pragma once

#include "support/fake_platform.h"

#include "shell/memory.h"
#include "shell/program.h"

#include <map>
#include <memory>

// Counts every block and refuses requests when told to.
class CountingAllocator final : public shell::Allocator
{
public:
    void* allocate(std::size_t size) override;
    void* reallocate(void* block, std::size_t size) override;
    void free(void* block) override;

    // Blocks obtained and not yet freed, with their sizes.
    std::map<void*, std::size_t> live;
    int frees = 0;
    int doubleFrees = 0;
    // Requests of at least this many bytes fail.
    std::size_t refuseFrom = static_cast<std::size_t>(-1);
};

// A program on the fake platform, with the real layouts and handlers.
struct ProgramFixture
{
    ProgramFixture();
    ~ProgramFixture();

    FakePlatform platform;
    CountingAllocator allocator;
    std::unique_ptr<shell::Program> program;

    ui::Window& launcher() { return program->context().window(shell::WindowId::Launcher); }
    ui::Window& preview() { return program->context().window(shell::WindowId::Preview); }
    template <class T> T& control(shell::WindowId id, const char* name)
    {
        return program->context().control<T>(id, name);
    }
};

// Runs `action` from inside the next modal loop (or right away in the event
// loop), as a person acting while a window waits would.
void whenEventLoopRuns(std::function<void()> action, int delayMs = 0);
