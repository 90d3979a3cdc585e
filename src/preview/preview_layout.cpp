#include "preview/preview_layout.h"

#include "content/pictures.h"
#include "content/texts.h"
#include "shell/order_link.h"
#include "ui/binder.h"

#include <iterator>

namespace preview {

namespace {

using namespace ui;
using namespace names;

// Fixed by design: the names, texts, geometry and settings below are the product's own.
// clang-format off
constexpr ControlLayout kControls[] = {
    // name        container  page  {x, y, width, height}  settings
    {kOrderLink,   nullptr,   -1,   {16, 558, 392, 32},   shell::orderLink()},
    {kOrderButton, nullptr,   -1,   {840, 558, 128, 32},  ButtonSettings{.caption = content::kOrderButtonCaption, .tabOrder = 0}},
    {kPlayButton,  nullptr,   -1,   {696, 558, 128, 32},  ButtonSettings{.caption = content::kPauseCaption, .tabOrder = 0}},
    {kSlideTimer,  kSlide,    -1,   {264, 152, 104, 112}, TimerSettings{.interval = kSlidePeriod}},
    {kSlide,       nullptr,   -1,   {8, 8, 984, 536},     PictureBoxSettings{.picture = &content::SLIDE_4, .mode = DisplayMode::FitCentre, .handCursor = true, .accessibleName = content::kPictureOpensPromotion}},
};

constexpr Binding kBindings[] = {
    // control (nullptr: the window)  event                     handler
    {nullptr,                         Event::Created,           handlers::kPreparePreview},
    {kSlideTimer,                     Event::Tick,              handlers::kShowNextSlide},
    {kPlayButton,                     Event::Clicked,           handlers::kTogglePlayback},
    {kOrderButton,                    Event::Clicked,           shell::kOpenPromotionPage},
    {kSlide,                          Event::LeftButtonPressed, shell::kOpenPromotionPage},
};
// clang-format on

// The names are the compiler's to check: every control's once, and every
// binding's handler and event.
static_assert(buildsWith(kControls, kBindings, handlers::kBound));

} // namespace

const ui::WindowLayout& layout()
{
    static const ui::WindowLayout table{
        .name = "preview",
        .outerSize = {993, 630},
        .title = "",
        .minimizeButton = false,
        .maximizeButton = false,
        .escCloses = true,
        .controls = std::vector(std::begin(kControls), std::end(kControls)),
        .bindings = std::vector(std::begin(kBindings), std::end(kBindings)),
    };
    return table;
}

} // namespace preview
