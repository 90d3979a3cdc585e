// The real shell, platform and message box, with a launcher whose created
// event reads picture list entry 0: the fatal error a test can watch on a real
// X server. Every box text is echoed to stdout (hex of its UTF-8), and every
// block released by the memory service is reported, so the test can tell that
// the clean-up never ran.
#include "app/handlers.h"
#include "launcher/launcher_layout.h"
#include "shell/desktop_platform.h"
#include "shell/program.h"
#include "ui/cp936.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class EchoingPlatform final : public shell::DesktopPlatform
{
public:
    shell::box::Answer messageBox(const QByteArray& text, int style, const QByteArray& title,
                                  bool taskModal) override
    {
        std::printf("box %s %s\n", ui::fromCp936(title).toUtf8().toHex().constData(),
                    ui::fromCp936(text).toUtf8().toHex().constData());
        std::fflush(stdout);
        return DesktopPlatform::messageBox(text, style, title, taskModal);
    }
};

class ReportingAllocator final : public shell::Allocator
{
public:
    void* allocate(std::size_t size) override { return std::malloc(size); }
    void* reallocate(void* block, std::size_t size) override { return std::realloc(block, size); }
    void free(void* block) override
    {
        std::printf("released\n");
        std::fflush(stdout);
        std::free(block);
    }
};

void readEntryZero(shell::Context& context)
{
    context.pictures().entry(0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    shell::HandlerTable handlers = app::programHandlers();
    for (auto& [name, function] : handlers) {
        if (std::strcmp(name, launcher::handlers::kPrepareLauncher) == 0)
            function = &readEntryZero;
    }
    EchoingPlatform platform;
    ReportingAllocator allocator;
    shell::Program program(platform, app::programLayouts(), handlers, allocator);
    const int code = program.start();
    program.end();
    return code;
}
