/*
 * Sets the order link's target while the launcher is prepared, and later opens the preview through
 * the same kind of context call.
 */
#include "launcher/menu.h"

#include "launcher/launcher_layout.h"
#include "shell/context.h"
#include "ui/hyperlink_label.h"

namespace launcher {

void prepareMenu(shell::Context& context)
{
    context.control<ui::HyperlinkLabel>(shell::WindowId::Launcher, names::kOrderLink)
        .setLinkTarget(context.promotionAddress());
}

void openPreview(shell::Context& context)
{
    context.loadWindow(shell::WindowId::Preview, true);
}

} // namespace launcher
