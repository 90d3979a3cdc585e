#include "shell/desktop_platform.h"

#include "content/texts.h"
#include "shell/child_reaper.h"
#include "ui/cp936.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace shell {

QDateTime DesktopPlatform::localNow()
{
    QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

std::uint32_t DesktopPlatform::tickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void DesktopPlatform::seedRandom(std::uint32_t seed)
{
    m_random.seed(seed);
}

int DesktopPlatform::randomBetween(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

namespace {

// The program speaks simplified Chinese only, so its boxes do too, whatever
// the user's locale; Qt's own button texts are English unless a translation
// file is found and loaded at run time. Y and N keep answering as they do
// with Qt's "&Yes" and "&No".
struct ButtonText
{
    QMessageBox::StandardButton button;
    const char* text;
    QKeyCombination key;
};
constexpr ButtonText kButtonTexts[] = {
    {QMessageBox::Ok, content::kButtonOk, {}},
    {QMessageBox::Yes, content::kButtonYes, Qt::ALT | Qt::Key_Y},
    {QMessageBox::No, content::kButtonNo, Qt::ALT | Qt::Key_N},
};

} // namespace

box::Answer DesktopPlatform::messageBox(const QByteArray& text, int style, const QByteArray& title,
                                        bool taskModal)
{
    if (!QGuiApplication::primaryScreen())
        return box::Answer::OkOrNone;

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (style & box::kIconMask) {
    case box::kIconError:
        icon = QMessageBox::Critical;
        break;
    case box::kIconQuestion:
        icon = QMessageBox::Question;
        break;
    case box::kIconInformation:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    const bool yesNo = (style & box::kButtonsMask) == box::kYesNo;
    QMessageBox message(icon, ui::fromCp936(title), ui::fromCp936(text),
                        yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
    // The box closing must never count as the last window closing.
    message.setAttribute(Qt::WA_QuitOnClose, false);
    message.setTextFormat(Qt::PlainText);
    for (const ButtonText& shown : kButtonTexts) {
        if (QAbstractButton* button = message.button(shown.button)) {
            button->setText(ui::fromCp936(shown.text));
            if (shown.key.key() != Qt::Key_unknown)
                button->setShortcut(QKeySequence(shown.key));
        }
    }
    if (yesNo)
        message.setEscapeButton(QMessageBox::No);
    int answer = QMessageBox::NoButton;
    if (taskModal) {
        message.setWindowModality(Qt::ApplicationModal);
        answer = message.exec();
    } else {
        // exec() would make the box modal; wait in a loop of our own instead.
        QEventLoop loop;
        QObject::connect(&message, &QMessageBox::finished, &loop, [&](int result) {
            answer = result;
            loop.quit();
        });
        message.show();
        loop.exec();
    }
    if (answer == QMessageBox::Yes)
        return box::Answer::Yes;
    if (answer == QMessageBox::No)
        return box::Answer::No;
    return box::Answer::OkOrNone;
}

namespace {

// Only web addresses are passed on, so the one argument can never be read as
// an option by the program that receives it.
bool isWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
           !url.host().isEmpty();
}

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

bool DesktopPlatform::openAddress(const QByteArray& address)
{
    const QString text = ui::fromCp936(address);
    const QUrl url(text, QUrl::StrictMode);
    if (!isWebAddress(text) && url.scheme() != u"mailto")
        return false;
    if (!hasDefaultHandler(url.scheme()))
        return false;
    return startDetached(QStringLiteral("xdg-open"), text);
}

bool DesktopPlatform::startBrowser(const QByteArray& address)
{
    const QString text = ui::fromCp936(address);
    if (!isWebAddress(text))
        return false;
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
        if (startDetached(candidate, text))
            return true;
    }
    return false;
}

void DesktopPlatform::exitProcess(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace shell
