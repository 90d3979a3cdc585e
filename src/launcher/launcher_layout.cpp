#include "launcher/launcher_layout.h"

#include "content/pictures.h"
#include "content/texts.h"

namespace launcher {

namespace {

constexpr int kLoadingPage = 0;
constexpr int kMenuPage = 1;
constexpr char kTabs[] = "选择夹1";

ui::ButtonSettings functionButton(const char* caption, int tabOrder)
{
    return {.caption = caption, .font = {.pixelHeight = 16, .weight = 400}, .tabOrder = tabOrder};
}

} // namespace

ui::HyperlinkLabelSettings orderLink()
{
    return {.caption = content::kOrderLinkCaption,
            .linkType = ui::LinkType::WebAddress,
            .font = {.pixelHeight = 16, .weight = 700, .underline = true},
            .normalColour = 0x0000FF,
            .visitedColour = 0x800000,
            .hoverColour = 0x0A246A};
}

const ui::WindowLayout& layout()
{
    using namespace ui;
    static const WindowLayout table{
        .name = "launcher",
        .outerSize = {675, 509},
        .title = content::kLauncherTitle,
        .minimizeButton = true,
        .maximizeButton = false,
        .escCloses = true,
        .controls =
            {
                {"标签1",
                 kTabs,
                 kLoadingPage,
                 {12, 413, 56, 24},
                 LabelSettings{.caption = content::kLoadingCaption,
                               .textColour = 0x000000,
                               .hAlign = HAlign::Left,
                               .vAlign = VAlign::Centre}},
                {"进度条1",
                 kTabs,
                 kLoadingPage,
                 {67, 413, 573, 24},
                 ProgressBarSettings{.minimum = 0,
                                     .maximum = 100,
                                     .position = 0,
                                     .smooth = false,
                                     .border = Border::ThinSunken,
                                     .labelledBy = "标签1"}},
                {"超级链接框1", kTabs, kMenuPage, {16, 424, 392, 32}, orderLink()},
                {"图片框2",
                 kTabs,
                 kMenuPage,
                 {504, 328, 144, 128},
                 PictureBoxSettings{.picture = &content::DEFAULT_ICON,
                                    .mode = DisplayMode::TopLeft,
                                    .handCursor = true,
                                    .accessibleName = content::kPictureOpensPromotion}},
                {"标签2",
                 kTabs,
                 kMenuPage,
                 {32, 56, 224, 40},
                 LabelSettings{.caption = content::kMenuHeading,
                               .font = {.pixelHeight = 21, .weight = 700},
                               .textColour = 0x0000FF,
                               .hAlign = HAlign::Left,
                               .vAlign = VAlign::Centre}},
                {"时钟1", "图片框1", -1, {168, 248, 88, 64}, TimerSettings{.interval = 500}},
                {"按钮4",
                 kTabs,
                 kMenuPage,
                 {350, 232, 168, 72},
                 functionButton(content::kRememberFast, 4)},
                {"按钮3",
                 kTabs,
                 kMenuPage,
                 {350, 128, 168, 72},
                 functionButton(content::kWriteFast, 2)},
                {"按钮2",
                 kTabs,
                 kMenuPage,
                 {120, 232, 168, 72},
                 functionButton(content::kCalculateFast, 3)},
                {"按钮1",
                 kTabs,
                 kMenuPage,
                 {120, 128, 168, 72},
                 functionButton(content::kReadFast, 1)},
                {"图片框1",
                 kTabs,
                 kLoadingPage,
                 {8, 0, 632, 424},
                 PictureBoxSettings{.picture = &content::LAUNCHER_BANNER,
                                    .mode = DisplayMode::FitCentre,
                                    .handCursor = true,
                                    .accessibleName = content::kPictureOpensPromotion}},
                {kTabs,
                 nullptr,
                 -1,
                 {8, 8, 656, 464},
                 TabbedContainerSettings{.pages = {content::kPageLoading, content::kPageMenu},
                                         .currentPage = kLoadingPage}},
            },
        .bindings =
            {
                {nullptr, Event::Created, "prepareLauncher"},
                {"时钟1", Event::Tick, "loadingStep"},
                {"按钮1", Event::Clicked, "openPreview"},
                {"按钮2", Event::Clicked, "openPreview"},
                {"按钮3", Event::Clicked, "openPreview"},
                {"按钮4", Event::Clicked, "openPreview"},
                {"图片框1", Event::LeftButtonPressed, "openPromotionPage"},
                {"图片框2", Event::LeftButtonPressed, "openPromotionPage"},
            },
    };
    return table;
}

} // namespace launcher
