#include "platform/posix/detached_start.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Between fork() and exec only what is safe in a child of a process with
// threads: system calls on what was made ready before the fork.
[[noreturn]] void runProgram(const char* file, char* const* argv, int report)
{
    setsid();
    const int nothing = open("/dev/null", O_RDWR);
    if (nothing >= 0) {
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            dup2(nothing, fd);
        if (nothing > STDERR_FILENO)
            close(nothing);
    }
    // Signals the program starts with as a program started from a shell
    // does: none blocked, SIGPIPE at its default (Qt's parts may ignore it).
    struct sigaction byDefault
    {
    };
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGPIPE, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(file, argv, environ);
    const int error = errno;
    (void)!write(report, &error, sizeof error);
    _exit(127);
}

} // namespace

// Two forks: the go-between starts the program and ends at once, so that the
// program is handed to init (or the nearest subreaper) and this process has
// only the go-between to reap, right away. The exec's failure comes back
// through a pipe that the exec closes when it succeeds.
bool startDetached(const QString& program, const QString& argument)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray arg = argument.toLocal8Bit();
    char* const argv[] = {const_cast<char*>(file.constData()), const_cast<char*>(arg.constData()),
                          nullptr};

    int report[2];
    if (pipe(report) != 0)
        return false;
    for (const int fd : report)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    // No handler of this process may run in the children before the exec.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t goBetween = fork();
    if (goBetween == 0) {
        close(report[0]);
        const pid_t started = fork();
        if (started == 0)
            runProgram(file.constData(), argv, report[1]);
        if (started < 0) {
            const int error = errno;
            (void)!write(report[1], &error, sizeof error);
        }
        _exit(0);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    close(report[1]);
    bool started = false;
    if (goBetween > 0) {
        while (waitpid(goBetween, nullptr, 0) < 0 && errno == EINTR) {
        }
        int error = 0;
        ssize_t got;
        do {
            got = read(report[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        started = got == 0; // closed by the exec, with nothing said
    }
    close(report[0]);
    return started;
}

} // namespace platform
