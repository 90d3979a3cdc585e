#include "shell/desktop_platform.h"
#include "shell/handlers.h"
#include "shell/program.h"
#include "shell/startup_guard.h"

#include <QApplication>

#include <optional>

int main(int, char** argv)
{
    // The program takes no options: Qt is shown only the program's name, so
    // no argument can change what it does.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    std::optional<shell::StartupGuard> guard(std::in_place);
    QApplication application(qtArgc, qtArgv);
    guard.reset();
    // Lets Wayland desktops match the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.Lumaqi"));

    shell::DesktopPlatform platform;
    shell::Program program(platform, shell::programLayouts(), shell::programHandlers());
    const int code = program.start();
    program.end();
    return code;
}
