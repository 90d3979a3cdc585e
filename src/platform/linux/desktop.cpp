#include "platform/desktop.h"

#include "platform/posix/detached_start.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace platform {

namespace {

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
