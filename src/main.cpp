#include "shell/desktop_platform.h"
#include "shell/handlers.h"
#include "shell/program.h"

#include <QApplication>

int main(int, char** argv)
{
    // The program takes no options: Qt is shown only the program's name, so
    // no argument can change what it does.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);

    shell::DesktopPlatform platform;
    shell::Program program(platform, shell::programLayouts(), shell::programHandlers());
    const int code = program.start();
    program.end();
    return code;
}
