#pragma once

#include <QObject>

#include <sys/types.h>

#include <vector>

class QTimer;

namespace platform {

// Reaps programs this process started and does not wait for, on the thread
// that owns it (the UI thread), without a thread per program and without
// touching SIGCHLD, whose handling belongs to whoever else in the process has
// children of their own (libdbus's autolaunch waits for its helper).
//
// Each child is watched through a pidfd that becomes readable when it ends.
// Where pidfd_open(2) is refused (kernels before 5.3, some sandboxes) the
// children left over are looked at once a second instead.
class ChildReaper : public QObject
{
    Q_OBJECT

public:
    enum class Watch
    {
        ProcessFd,
        Polling
    };

    explicit ChildReaper(Watch watch = Watch::ProcessFd, QObject* parent = nullptr);
    ~ChildReaper() override;

    // The one the application owns: it outlives whoever started the children
    // and goes with the application. Needs a QCoreApplication.
    static ChildReaper& ofApplication();

    // Takes the child over: it is reaped once it has ended.
    void adopt(pid_t pid);
    // Children adopted that have not been reaped yet.
    std::size_t pending() const;

private:
    void reapPolled();

    Watch m_watch;
    std::size_t m_watched = 0; // children with a pidfd notifier
    std::vector<pid_t> m_polled;
    QTimer* m_poll = nullptr;
};

} // namespace platform
