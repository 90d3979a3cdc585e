/*
 * Starts three sleeping children, hands their process ids to a ChildReaper and waits until none is
 * left. The table crosses both ways of watching with children killed before or after the handover.
 */
#include "platform/linux/child_reaper.h"
#include "support/processes.h"

#include <QTest>

#include <csignal>

#include <spawn.h>
#include <unistd.h>

// POSIX leaves this declaration to the program.
extern char** environ;

// Lets the enum be a column of the test table.
Q_DECLARE_METATYPE(platform::ChildReaper::Watch)

// The reaper on its own, with children started here.
class ChildReaperTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each child is reaped once it has ended, also one that ended before it
    // was handed over, whether the kernel gives pidfds or not.
    void reaperCollectsEveryChild_data()
    {
        QTest::addColumn<platform::ChildReaper::Watch>("watch");
        QTest::addColumn<bool>("endedFirst");
        QTest::newRow("pidfd, ends later") << platform::ChildReaper::Watch::ProcessFd << false;
        QTest::newRow("pidfd, ended first") << platform::ChildReaper::Watch::ProcessFd << true;
        QTest::newRow("polling, ends later") << platform::ChildReaper::Watch::Polling << false;
        QTest::newRow("polling, ended first") << platform::ChildReaper::Watch::Polling << true;
    }
    void reaperCollectsEveryChild()
    {
        QFETCH(platform::ChildReaper::Watch, watch);
        QFETCH(bool, endedFirst);
        platform::ChildReaper reaper(watch);
        QList<int> pids;
        for (int i = 0; i < 3; ++i) {
            pid_t pid = -1;
            char program[] = "/bin/sleep";
            // Far longer than the 60 second waits, so a child ends only by being killed.
            char duration[] = "600";
            char* const argv[] = {program, duration, nullptr};
            QCOMPARE(posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
            pids << pid;
        }
        if (endedFirst) {
            for (const int pid : pids)
                kill(pid, SIGKILL);
            // Z marks a child that has ended but has not been waited for; its process id cannot be
            // reused until then.
            for (const int pid : pids)
                QTRY_COMPARE_WITH_TIMEOUT(processes::stateOf(pid), 'Z', 60000);
        }
        for (const int pid : pids)
            reaper.adopt(pid);
        if (!endedFirst) {
            // Nothing has been killed yet, so all three must still be pending.
            QCOMPARE(reaper.pending(), std::size_t(3));
            for (const int pid : pids)
                kill(pid, SIGKILL);
        }
        // The wait runs the event loop, which lets the reaper work meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(processes::childrenOf(getpid()).isEmpty(), 60000);
        QCOMPARE(reaper.pending(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(ChildReaperTest)
#include "tst_child_reaper.moc"
