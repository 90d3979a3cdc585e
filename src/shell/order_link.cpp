#include "shell/order_link.h"

#include "content/texts.h"
#include "shell/context.h"

namespace shell {

ui::HyperlinkLabelSettings orderLink()
{
    return {.caption = content::kOrderLinkCaption,
            .linkType = ui::LinkType::WebAddress,
            .font = {.pixelHeight = 16, .weight = 700, .underline = true},
            .normalColour = 0x0000FF,
            .visitedColour = 0x800000,
            .hoverColour = 0x0A246A};
}

void openPromotionPage(Context& context)
{
    context.openLink(context.promotionAddress());
}

} // namespace shell
