#include "platform/fatal_signals.h"

#include <csignal>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

// About what the program's next steps map: a decoded picture, a window's
// backing store.
constexpr std::size_t kProbe = 8u * 1024 * 1024;

QByteArray* text = nullptr;
struct sigaction previousSegv, previousBus;

bool addressSpaceUsedUp()
{
    void* probe =
        mmap(nullptr, kProbe, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED)
        return true;
    munmap(probe, kProbe);
    return false;
}

// Only system calls: the signal may have come from inside the allocator.
void onFault(int signal)
{
    if (text && addressSpaceUsedUp()) {
        (void)!write(STDERR_FILENO, text->constData(), static_cast<std::size_t>(text->size()));
        _exit(-1 & 0xff);
    }
    // Back to what handled it before (the default, or a sanitizer's): the
    // access is made again on return and faults there.
    sigaction(signal, signal == SIGSEGV ? &previousSegv : &previousBus, nullptr);
}

} // namespace

void reportFaultsWithoutMemory(const QByteArray& report)
{
    delete text;
    text = new QByteArray(report);
    for (const int signal : {SIGSEGV, SIGBUS}) {
        struct sigaction action
        {
        };
        action.sa_handler = &onFault;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, signal == SIGSEGV ? &previousSegv : &previousBus);
    }
}

} // namespace platform
