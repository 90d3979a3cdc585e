#include "preview/preview_layout.h"

#include "content/pictures.h"
#include "content/texts.h"
#include "shell/order_link.h"

namespace preview {

const ui::WindowLayout& layout()
{
    using namespace ui;
    using namespace names;
    // Fixed by design: the names, texts, geometry and settings below are the product's own.
    static const WindowLayout table{
        .name = "preview",
        .outerSize = {993, 630},
        .title = "",
        .minimizeButton = false,
        .maximizeButton = false,
        .escCloses = true,
        // clang-format off
        .controls = {
            // name        container  page  {x, y, width, height}  settings
            {kOrderLink,   nullptr,   -1,   {16, 558, 392, 32},   shell::orderLink()},
            {kOrderButton, nullptr,   -1,   {840, 558, 128, 32},  ButtonSettings{.caption = content::kOrderButtonCaption, .tabOrder = 0}},
            {kPlayButton,  nullptr,   -1,   {696, 558, 128, 32},  ButtonSettings{.caption = content::kPauseCaption, .tabOrder = 0}},
            {kSlideTimer,  kSlide,    -1,   {264, 152, 104, 112}, TimerSettings{.interval = kSlidePeriod}},
            {kSlide,       nullptr,   -1,   {8, 8, 984, 536},     PictureBoxSettings{.picture = &content::SLIDE_4, .mode = DisplayMode::FitCentre, .handCursor = true, .accessibleName = content::kPictureOpensPromotion}},
        },
        .bindings = {
            // control (nullptr: the window)  event                     handler
            {nullptr,                         Event::Created,           handlers::kPreparePreview},
            {kSlideTimer,                     Event::Tick,              handlers::kShowNextSlide},
            {kPlayButton,                     Event::Clicked,           handlers::kTogglePlayback},
            {kOrderButton,                    Event::Clicked,           shell::kOpenPromotionPage},
            {kSlide,                          Event::LeftButtonPressed, shell::kOpenPromotionPage},
        },
        // clang-format on
    };
    return table;
}

} // namespace preview
