#include "preview/preview_layout.h"

#include "content/pictures.h"
#include "content/texts.h"
#include "launcher/launcher_layout.h"

namespace preview {

const ui::WindowLayout& layout()
{
    using namespace ui;
    static const WindowLayout table{
        .name = "preview",
        .outerSize = {993, 630},
        .title = "",
        .minimizeButton = false,
        .maximizeButton = false,
        .escCloses = true,
        .controls =
            {
                {"超级链接框1", nullptr, -1, {16, 558, 392, 32}, launcher::orderLink()},
                {"按钮2",
                 nullptr,
                 -1,
                 {840, 558, 128, 32},
                 ButtonSettings{.caption = content::kOrderButtonCaption, .tabOrder = 0}},
                {"按钮_播放",
                 nullptr,
                 -1,
                 {696, 558, 128, 32},
                 ButtonSettings{.caption = content::kPauseCaption, .tabOrder = 0}},
                {"时钟_播放图片",
                 "图片框1",
                 -1,
                 {264, 152, 104, 112},
                 TimerSettings{.interval = 10000}},
                {"图片框1",
                 nullptr,
                 -1,
                 {8, 8, 984, 536},
                 PictureBoxSettings{.picture = &content::SLIDE_4,
                                    .mode = DisplayMode::FitCentre,
                                    .handCursor = true,
                                    .accessibleName = content::kPictureOpensPromotion}},
            },
        .bindings =
            {
                {nullptr, Event::Created, "preparePreview"},
                {"时钟_播放图片", Event::Tick, "showNextSlide"},
                {"按钮_播放", Event::Clicked, "togglePlayback"},
                {"按钮2", Event::Clicked, "openPromotionPage"},
                {"图片框1", Event::LeftButtonPressed, "openPromotionPage"},
            },
    };
    return table;
}

} // namespace preview
