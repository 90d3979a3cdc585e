#include "platform/linux/child_reaper.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kPollIntervalMs = 1000;

// glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage, so C++
// cannot link to it; the system call itself says ENOSYS on older kernels.
int openProcessFd(pid_t pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// True once the child is gone: reaped now, or by someone else before.
bool reaped(pid_t pid)
{
    pid_t result;
    do {
        result = waitpid(pid, nullptr, WNOHANG);
    } while (result < 0 && errno == EINTR);
    return result == pid || (result < 0 && errno == ECHILD);
}

} // namespace

ChildReaper::ChildReaper(Watch watch, QObject* parent) : QObject(parent), m_watch(watch) {}

ChildReaper::~ChildReaper()
{
    // The notifiers are children of this object and their descriptors are
    // ours; a disabled one has closed its descriptor already.
    const auto notifiers = findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly);
    for (QSocketNotifier* notifier : notifiers) {
        if (!notifier->isEnabled())
            continue;
        const auto fd = static_cast<int>(notifier->socket());
        delete notifier;
        close(fd);
    }
}

ChildReaper& ChildReaper::ofApplication()
{
    static QPointer<ChildReaper> reaper;
    if (!reaper)
        reaper = new ChildReaper(Watch::ProcessFd, QCoreApplication::instance());
    return *reaper;
}

void ChildReaper::adopt(pid_t pid)
{
    if (m_watch == Watch::ProcessFd) {
        const int fd = openProcessFd(pid);
        if (fd >= 0) {
            auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            ++m_watched;
            connect(notifier, &QSocketNotifier::activated, this, [this, notifier, fd, pid] {
                if (!reaped(pid))
                    return;
                notifier->setEnabled(false);
                notifier->deleteLater();
                close(fd);
                --m_watched;
            });
            return;
        }
    }
    if (reaped(pid))
        return;
    m_polled.push_back(pid);
    if (!m_poll) {
        m_poll = new QTimer(this);
        m_poll->setInterval(kPollIntervalMs);
        connect(m_poll, &QTimer::timeout, this, &ChildReaper::reapPolled);
    }
    m_poll->start();
}

std::size_t ChildReaper::pending() const
{
    return m_watched + m_polled.size();
}

void ChildReaper::reapPolled()
{
    std::erase_if(m_polled, reaped);
    if (m_polled.empty())
        m_poll->stop();
}

} // namespace platform
