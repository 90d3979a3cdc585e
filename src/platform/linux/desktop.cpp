#include "platform/desktop.h"

#include "platform/linux/child_reaper.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Starts the program with the one argument, in a session of its own and with
// nothing to read or write, and returns without waiting for it. posix_spawn
// does not copy this process's memory map the way fork() does (QProcess takes
// ~10 ms here for that and for waiting on the exec), and still reports an exec
// that failed. The reaper collects the child whenever it ends.
bool startDetached(const QString& program, const QString& argument)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray arg = argument.toLocal8Bit();

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                         fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    sigset_t noSignals, defaults;
    sigemptyset(&noSignals);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char* const argv[] = {const_cast<char*>(file.constData()), const_cast<char*>(arg.constData()),
                          nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, file.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    ChildReaper::ofApplication().adopt(pid);
    return true;
}

// Whether the freedesktop MIME settings name a handler for the scheme, read
// from the same files xdg-mime reads (mimeapps.list, defaults.list and the
// desktop database's mimeinfo.cache), without the tens of milliseconds that
// starting xdg-mime itself would keep the program waiting.
bool hasDefaultHandler(const QString& scheme)
{
    const QString type = QStringLiteral("x-scheme-handler/") + scheme;
    QStringList files;
    const auto configDirs =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString& dir : configDirs)
        files << dir + QStringLiteral("/mimeapps.list");
    const auto dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& dir : dataDirs) {
        files << dir + QStringLiteral("/applications/mimeapps.list")
              << dir + QStringLiteral("/applications/defaults.list")
              << dir + QStringLiteral("/applications/mimeinfo.cache");
    }
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        bool inUsefulGroup = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(u'[')) {
                inUsefulGroup = line == u"[Default Applications]" ||
                                line == u"[Added Associations]" || line == u"[MIME Cache]";
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            if (inUsefulGroup && equals > 0 && line.left(equals).trimmed() == type &&
                !line.mid(equals + 1).trimmed().isEmpty())
                return true;
        }
    }
    return false;
}

} // namespace

bool openAddress(const QString& address)
{
    if (!hasDefaultHandler(QUrl(address).scheme()))
        return false;
    return startDetached(QStringLiteral("xdg-open"), address);
}

bool startBrowser(const QString& address)
{
    QStringList candidates;
    const QString fromEnvironment = qEnvironmentVariable("BROWSER");
    for (const QString& entry : fromEnvironment.split(u':', Qt::SkipEmptyParts)) {
        // Entries that carry their own arguments or %s placeholders would need
        // a shell to be read; only plain program names are taken.
        if (!entry.contains(u' ') && !entry.contains(u'%'))
            candidates << entry;
    }
    candidates << QStringLiteral("sensible-browser") << QStringLiteral("x-www-browser");
    for (const QString& candidate : candidates) {
        if (startDetached(candidate, address))
            return true;
    }
    return false;
}

} // namespace platform
