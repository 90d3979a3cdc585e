#pragma once

#include "content/texts.h"
#include "ui/layout.h"

namespace shell {

class Context;

// What both windows show alike: the order link, and the handler their
// pictures and order button are bound to, with its name in the layouts.
constexpr ui::HyperlinkLabelSettings orderLink()
{
    return {.caption = content::kOrderLinkCaption,
            .linkType = ui::LinkType::WebAddress,
            .font = {.pixelHeight = 16, .weight = 700, .underline = true},
            .normalColour = 0x0000FF,
            .visitedColour = 0x800000,
            .hoverColour = 0x0A246A};
}
inline constexpr char kOpenPromotionPage[] = "openPromotionPage";
// Hands the promotion page on.
void openPromotionPage(Context& context);

} // namespace shell
