#include "app/handlers.h"
#include "platform/fonts.h"
#include "platform/message_buses.h"
#include "platform/system.h"
#include "platform/window_system.h"
#include "shell/desktop_platform.h"
#include "shell/program.h"
#include "shell/startup_guard.h"
#include "shell/thread_watch.h"

#include <QApplication>
#include <QIcon>

#include <optional>

int main(int, char** argv)
{
    platform::tuneHeap();
    // Before anything starts a thread: until the report has a box that can
    // show, a thread refused ends the program on the error output.
    shell::watchThreadStarts(platform::threadStackSize());
    platform::chooseWindowSystem();
    platform::checkMessageBuses();
    if (!platform::loadFonts())
        shell::reportExhaustedMemory(0);
    // The program takes no options: Qt is shown only the program's name, so
    // no argument can change what it does.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    std::optional<shell::StartupGuard> guard(std::in_place);
    QApplication application(qtArgc, qtArgv);
    guard.reset();
    // With no desktop icon theme Qt falls back to hicolor, which has none of
    // the stock dialog icons, yet its first look-up (the notice's icon and its
    // buttons') reads all of hicolor's index and probes each of its folders
    // before falling back to Qt's own pictures: some 8 ms before the notice
    // can show. Searching only ":/icons", a resource folder the program does
    // not carry, finds nothing at once and gives the same pictures.
    if (QIcon::themeName() == QIcon::fallbackThemeName())
        QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
    // Lets Wayland desktops match the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.Lumaqi"));

    shell::DesktopPlatform platform;
    shell::Program program(platform, app::programLayouts(), app::programHandlers());
    program.start();
    return program.end();
}
