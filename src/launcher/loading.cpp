#include "launcher/loading.h"

#include "launcher/launcher_layout.h"
#include "shell/context.h"
#include "ui/progress_bar.h"
#include "ui/tabbed_container.h"
#include "ui/timer.h"

namespace launcher {

namespace {

// The highest value that still grows. From 98 a step of 2 gives 100 and loading goes on; the next
// tick ends it unless it draws 0. The largest final value is 100 + 15 = 115.
constexpr int kLoadingLimit = 100;
constexpr shell::WindowId kLauncher = shell::WindowId::Launcher;

} // namespace

void startLoading(shell::Context& context)
{
    context.control<ui::ProgressBar>(kLauncher, names::kProgressBar).setPosition(0);
    shell::Platform& platform = context.platform();
    platform.seedRandom(platform.tickCount());
}

void loadingStep(shell::Context& context, PrepareAhead prepareAhead)
{
    auto& bar = context.control<ui::ProgressBar>(kLauncher, names::kProgressBar);
    const int value = bar.position();
    if (value <= kLoadingLimit) {
        const int step = context.platform().randomBetween(0, 15);
        bar.setPosition(static_cast<int>(static_cast<double>(value) + static_cast<double>(step)));
    }
    // The stored value decides, not the drawn one: 100 fills the bar but is
    // not complete.
    if (bar.position() > kLoadingLimit) {
        context.control<ui::TabbedContainer>(kLauncher, names::kPages).setCurrentPage(kMenuPage);
        // Without this, every later tick would find the bar still above 100 and run this block
        // again.
        context.control<ui::Timer>(kLauncher, names::kLoadingTimer).setInterval(0);
        // The menu opens the preview: what it shows first is made meanwhile.
        if (prepareAhead)
            prepareAhead(context);
    }
}

} // namespace launcher
