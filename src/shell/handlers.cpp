/*
 * Supplies what Program's constructor takes: a table binding the handler names to functions, and
 * the two window layouts.
 */
#include "shell/handlers.h"

#include "launcher/launcher_layout.h"
#include "launcher/loading.h"
#include "launcher/promotion.h"
#include "preview/preview_layout.h"
#include "preview/slideshow.h"

namespace shell {

const HandlerTable& programHandlers()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid for whoever holds it.
    static const HandlerTable table{
        {"prepareLauncher", &launcher::prepareLauncher},
        {"loadingStep", &launcher::loadingStep},
        {"openPreview", &launcher::openPreview},
        {"openPromotionPage", &launcher::openPromotionPage},
        {"preparePreview", &preview::preparePreview},
        {"showNextSlide", &preview::showNextSlide},
        {"togglePlayback", &preview::togglePlayback},
    };
    return table;
}

Program::Layouts programLayouts()
{
    return {&launcher::layout(), &preview::layout()};
}

} // namespace shell
