/*
 * Runs the notice first, so its box is closed before loading and menu are prepared.
 */
#include "launcher/launcher.h"

#include "launcher/loading.h"
#include "launcher/menu.h"
#include "launcher/notice.h"

namespace launcher {

void prepareLauncher(shell::Context& context)
{
    launchPromotionNotice(context);
    startLoading(context);
    prepareMenu(context);
}

} // namespace launcher
