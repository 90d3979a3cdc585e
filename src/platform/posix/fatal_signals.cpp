#include "platform/fatal_signals.h"

#include <atomic>
#include <csignal>
#include <iterator>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

// About what the program's next steps map: a decoded picture, a window's
// backing store.
constexpr std::size_t kProbe = 8u * 1024 * 1024;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGABRT};

QByteArray* text = nullptr;
struct sigaction previous[std::size(kSignals)];
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

[[noreturn]] void waitForTheEnd()
{
    for (;;)
        pause();
}

bool addressSpaceUsedUp()
{
    void* probe =
        mmap(nullptr, kProbe, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED)
        return true;
    munmap(probe, kProbe);
    return false;
}

struct sigaction* previousFor(int signal)
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] == signal)
            return &previous[i];
    }
    return nullptr;
}

// Only system calls: the signal may have come from inside the allocator.
void onFatal(int signal, siginfo_t* info, void*)
{
    // Another thread is writing its report, and may have given back the
    // memory it held in reserve, so the probe would no longer tell.
    if (ending.load())
        waitForTheEnd();
    if (text && addressSpaceUsedUp()) {
        claimTheEnd();
        (void)!write(STDERR_FILENO, text->constData(), static_cast<std::size_t>(text->size()));
        _exit(-1 & 0xff);
    }
    // Back to what handled it before (the default, or a sanitizer's). A
    // faulting access is made again on return and faults there; a signal
    // sent by another process, or raised by abort() or raise(), happens once:
    // sent again, it stays pending while this handler blocks it and is
    // delivered to that action as the handler returns.
    sigaction(signal, previousFor(signal), nullptr);
    if (info == nullptr || info->si_code <= 0)
        raise(signal);
}

} // namespace

void reportFaultsWithoutMemory(const QByteArray& report)
{
    delete text;
    text = new QByteArray(report);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action
        {
        };
        action.sa_sigaction = &onFatal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, &previous[i]);
    }
}

void claimTheEnd()
{
    if (ending.exchange(true))
        waitForTheEnd();
}

} // namespace platform
