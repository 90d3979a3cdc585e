/*
 * Describes the launcher window as constant data: one table places the controls, the other ties
 * their events to handler names. The bindings hold names rather than functions, so this table does
 * not depend on the code that runs; app's handler table pairs each name with its function. Page
 * numbers count only inside the tabbed container, so the container itself and the timer, which
 * sits on the banner, carry -1. The timer's ticks run the loading step that turns to the menu
 * page, where the four function buttons share one handler.
 */
#include "launcher/launcher_layout.h"

#include "content/pictures.h"
#include "content/texts.h"
#include "shell/order_link.h"
#include "ui/binder.h"

#include <iterator>

namespace launcher {

namespace {

using namespace ui;
using namespace names;

// Gives the four function buttons one font, so that their rows differ only in name, position,
// caption and tab order. The tab order is passed in because the rows are not listed in that order:
// 1 and 2 are the upper pair at y 128, left then right, and 3 and 4 the lower pair at y 232.
constexpr ButtonSettings functionButton(const char* caption, int tabOrder)
{
    return {.caption = caption, .font = {.pixelHeight = 16, .weight = 400}, .tabOrder = tabOrder};
}

// The index of a caption is its page number, so the order must agree with kLoadingPage (0) and
// kMenuPage (1).
constexpr const char* kPageCaptions[] = {content::kPageLoading, content::kPageMenu};

// Fixed by design: the names, texts, geometry and settings below are the product's own.
// clang-format off
constexpr ControlLayout kControls[] = {
    // name          container  page          {x, y, width, height} settings
    {kLoadingLabel,  kPages,    kLoadingPage, {12, 413, 56, 24},    LabelSettings{.caption = content::kLoadingCaption, .textColour = 0x000000, .hAlign = HAlign::Left, .vAlign = VAlign::Centre}},
    {kProgressBar,   kPages,    kLoadingPage, {67, 413, 573, 24},   ProgressBarSettings{.minimum = 0, .maximum = 100, .position = 0, .smooth = false, .border = Border::ThinSunken, .labelledBy = kLoadingLabel}},
    {kOrderLink,     kPages,    kMenuPage,    {16, 424, 392, 32},   shell::orderLink()},
    {kIcon,          kPages,    kMenuPage,    {504, 328, 144, 128}, PictureBoxSettings{.picture = &content::DEFAULT_ICON, .mode = DisplayMode::TopLeft, .handCursor = true, .accessibleName = content::kPictureOpensPromotion}},
    {kMenuHeading,   kPages,    kMenuPage,    {32, 56, 224, 40},    LabelSettings{.caption = content::kMenuHeading, .font = {.pixelHeight = 21, .weight = 700}, .textColour = 0x0000FF, .hAlign = HAlign::Left, .vAlign = VAlign::Centre}},
    {kLoadingTimer,  kBanner,   -1,           {168, 248, 88, 64},   TimerSettings{.interval = 500}},
    {kRememberFast,  kPages,    kMenuPage,    {350, 232, 168, 72},  functionButton(content::kRememberFast, 4)},
    {kWriteFast,     kPages,    kMenuPage,    {350, 128, 168, 72},  functionButton(content::kWriteFast, 2)},
    {kCalculateFast, kPages,    kMenuPage,    {120, 232, 168, 72},  functionButton(content::kCalculateFast, 3)},
    {kReadFast,      kPages,    kMenuPage,    {120, 128, 168, 72},  functionButton(content::kReadFast, 1)},
    {kBanner,        kPages,    kLoadingPage, {8, 0, 632, 424},     PictureBoxSettings{.picture = &content::LAUNCHER_BANNER, .mode = DisplayMode::FitCentre, .handCursor = true, .accessibleName = content::kPictureOpensPromotion}},
    {kPages,         nullptr,   -1,           {8, 8, 656, 464},     TabbedContainerSettings{.pages = kPageCaptions, .currentPage = kLoadingPage}},
};

// The buttons act on a click, the two pictures already when the left button goes down. openPreview
// receives only the context, so it cannot tell which of the four buttons was used.
constexpr Binding kBindings[] = {
    // control (nullptr: the window)  event                     handler
    {nullptr,                         Event::Created,           handlers::kPrepareLauncher},
    {kLoadingTimer,                   Event::Tick,              handlers::kLoadingStep},
    {kReadFast,                       Event::Clicked,           handlers::kOpenPreview},
    {kCalculateFast,                  Event::Clicked,           handlers::kOpenPreview},
    {kWriteFast,                      Event::Clicked,           handlers::kOpenPreview},
    {kRememberFast,                   Event::Clicked,           handlers::kOpenPreview},
    {kBanner,                         Event::LeftButtonPressed, shell::kOpenPromotionPage},
    {kIcon,                           Event::LeftButtonPressed, shell::kOpenPromotionPage},
};
// clang-format on

// The names are the compiler's to check: every control's once, and every
// binding's handler and event.
static_assert(buildsWith(kControls, kBindings, handlers::kBound));

} // namespace

// The table is built on the first call and lives until the program exits. The program keeps its
// address, so this must go on returning the same object and not a temporary.
const ui::WindowLayout& layout()
{
    static const ui::WindowLayout table{
        .name = "launcher",
        .outerSize = {675, 509},
        .title = content::kLauncherTitle,
        .minimizeButton = true,
        .maximizeButton = false,
        .escCloses = true,
        .controls = std::vector(std::begin(kControls), std::end(kControls)),
        .bindings = std::vector(std::begin(kBindings), std::end(kBindings)),
    };
    return table;
}

} // namespace launcher
