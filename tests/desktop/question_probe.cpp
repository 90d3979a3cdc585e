// The real program on the real platform, with the clock set to the last second
// before the notice threshold, so that the notice is the question. Every box's
// answer is echoed to stdout, so a test can tell which key gave which answer.
#include "app/handlers.h"
#include "shell/desktop_platform.h"
#include "shell/program.h"

#include <QApplication>

#include <cstdio>

namespace {

class DayBeforePlatform final : public shell::DesktopPlatform
{
public:
    QDateTime localNow() override { return QDateTime(QDate(2013, 7, 24), QTime(23, 59, 59)); }
    shell::box::Answer messageBox(const QByteArray& text, int style, const QByteArray& title,
                                  bool taskModal) override
    {
        const shell::box::Answer answer =
            DesktopPlatform::messageBox(text, style, title, taskModal);
        std::printf("answer %d\n", static_cast<int>(answer));
        std::fflush(stdout);
        return answer;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    DayBeforePlatform platform;
    shell::Program program(platform, app::programLayouts(), app::programHandlers());
    const int code = program.start();
    program.end();
    return code;
}
