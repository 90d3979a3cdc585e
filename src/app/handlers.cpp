#include "app/handlers.h"

#include "launcher/launcher_layout.h"
#include "launcher/loading.h"
#include "launcher/promotion.h"
#include "preview/preview_layout.h"
#include "preview/slideshow.h"
#include "shell/order_link.h"

namespace app {

const shell::HandlerTable& programHandlers()
{
    static const shell::HandlerTable table{
        // handler name, function
        {launcher::handlers::kPrepareLauncher, &launcher::prepareLauncher},
        {launcher::handlers::kLoadingStep, &launcher::loadingStep},
        {launcher::handlers::kOpenPreview, &launcher::openPreview},
        {shell::kOpenPromotionPage, &shell::openPromotionPage},
        {preview::handlers::kPreparePreview, &preview::preparePreview},
        {preview::handlers::kShowNextSlide, &preview::showNextSlide},
        {preview::handlers::kTogglePlayback, &preview::togglePlayback},
        {shell::kPrepareAhead, &preview::prepareAhead},
    };
    return table;
}

shell::Program::Layouts programLayouts()
{
    return {&launcher::layout(), &preview::layout()};
}

} // namespace app
