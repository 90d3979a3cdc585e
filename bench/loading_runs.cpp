// How long the loading takes, over repeated starts of the real program with
// its real generator and clock. The notice is answered at once and nothing is
// opened, so only the loading is timed. Run: loading_runs [runs]
#include "app/handlers.h"
#include "launcher/launcher_layout.h"
#include "shell/desktop_platform.h"
#include "shell/program.h"
#include "ui/tabbed_container.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

// Stands in for the desktop so that no run waits for a person, while the random draws stay real
// and are counted on the way through.
class QuietPlatform final : public shell::DesktopPlatform
{
public:
    int draws = 0;
    shell::box::Answer messageBox(const QByteArray&, int, const QByteArray&, bool) override
    {
        return shell::box::Answer::OkOrNone;
    }
    bool openAddress(const QByteArray&) override { return true; }
    // Passes the base class's number on unchanged, so counting does not alter how long the loading
    // takes.
    int randomBetween(int low, int high) override
    {
        ++draws;
        return DesktopPlatform::randomBetween(low, high);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Text that is not a number gives 0 from atoi and is raised to 1, so the means below never
    // divide by zero.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::vector<int> ticks;
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        // Made afresh for each run so draws starts at 0, and declared before the program so that
        // it outlives it.
        QuietPlatform platform;
        shell::Program program(platform, app::programLayouts(), app::programHandlers());
        shell::Context& context = program.context();
        QElapsedTimer shown;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (!context.isOpen(shell::WindowId::Launcher))
                return;
            // The clock starts at the first poll that finds the launcher open, so it can lag the
            // real opening by about one 5 ms interval.
            if (!shown.isValid())
                shown.start();
            auto& tabs = context.control<ui::TabbedContainer>(shell::WindowId::Launcher,
                                                              launcher::names::kPages);
            // Reaching page 1 ends the measurement: 7040 ms is stored as 7.04 s beside the draws
            // so far, which are reported as ticks.
            if (tabs.currentPage() == 1) {
                seconds.push_back(shown.elapsed() / 1000.0);
                ticks.push_back(platform.draws);
                context.window(shell::WindowId::Launcher).close();
            }
        });
        poll.start();
        program.start();
        program.end();
        std::printf("run %2d: %2d ticks, %.2f s\n", run + 1, ticks.back(), seconds.back());
        std::fflush(stdout);
    }
    const auto [minTicks, maxTicks] = std::minmax_element(ticks.begin(), ticks.end());
    const double meanTicks = std::accumulate(ticks.begin(), ticks.end(), 0.0) / runs;
    const double meanSeconds = std::accumulate(seconds.begin(), seconds.end(), 0.0) / runs;
    std::printf("\n| runs | min ticks | mean ticks | max ticks | mean seconds |\n"
                "|---|---|---|---|---|\n| %d | %d | %.1f | %d | %.2f |\n",
                runs, *minTicks, meanTicks, *maxTicks, meanSeconds);
    // Fixed text to compare the table with, at half a second a tick: 7 ticks make 3.5 s.
    std::printf("expected: at least 7 ticks (3.5 s), about 14 on average (7 s)\n");
    return 0;
}
