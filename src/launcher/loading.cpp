#include "launcher/loading.h"

#include "launcher/launcher_layout.h"
#include "launcher/promotion.h"
#include "shell/program.h"
#include "ui/hyperlink_label.h"
#include "ui/progress_bar.h"
#include "ui/tabbed_container.h"
#include "ui/timer.h"

namespace launcher {

namespace {

constexpr int kLoadingLimit = 100;
constexpr shell::WindowId kLauncher = shell::WindowId::Launcher;

} // namespace

void prepareLauncher(shell::Program& program)
{
    launchPromotionNotice(program);
    program.control<ui::ProgressBar>(kLauncher, names::kProgressBar).setPosition(0);
    shell::Platform& platform = program.platform();
    platform.seedRandom(platform.tickCount());
    program.control<ui::HyperlinkLabel>(kLauncher, names::kOrderLink)
        .setLinkTarget(program.promotionAddress());
}

void loadingStep(shell::Program& program)
{
    auto& bar = program.control<ui::ProgressBar>(kLauncher, names::kProgressBar);
    const int value = bar.position();
    if (value <= kLoadingLimit) {
        const int step = program.platform().randomBetween(0, 15);
        bar.setPosition(static_cast<int>(static_cast<double>(value) + static_cast<double>(step)));
    }
    // The stored value decides, not the drawn one: 100 fills the bar but is
    // not complete.
    if (bar.position() > kLoadingLimit) {
        program.control<ui::TabbedContainer>(kLauncher, names::kPages).setCurrentPage(kMenuPage);
        program.control<ui::Timer>(kLauncher, names::kLoadingTimer).setInterval(0);
        // The menu opens the preview: what it shows first is made meanwhile.
        program.prepareAhead();
    }
}

void openPreview(shell::Program& program)
{
    program.loadWindow(shell::WindowId::Preview, true);
}

} // namespace launcher
