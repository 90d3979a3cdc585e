/*
 * Joins the launcher and the preview to the shell, by a table that pairs handler names with
 * functions and a list of the two window layouts. The names each window binds are checked against
 * the table at compile time, so a missing or doubled entry stops the build.
 */
#include "app/handlers.h"

#include "launcher/launcher.h"
#include "launcher/launcher_layout.h"
#include "launcher/loading.h"
#include "launcher/menu.h"
#include "preview/preview_layout.h"
#include "preview/slideshow.h"
#include "shell/order_link.h"

#include <iterator>
#include <span>
#include <string_view>

namespace app {

namespace {

// clang-format off
constexpr shell::HandlerEntry kHandlers[] = {
    // handler name                          function
    {launcher::handlers::kPrepareLauncher,   &launcher::prepareLauncher},
    // The menu opens the preview: the launcher gets what the preview makes ahead.
    {launcher::handlers::kLoadingStep,       [](shell::Context& c) { launcher::loadingStep(c, &preview::prepareAhead); }},
    {launcher::handlers::kOpenPreview,       &launcher::openPreview},
    {shell::kOpenPromotionPage,              &shell::openPromotionPage},
    {preview::handlers::kPreparePreview,     &preview::preparePreview},
    {preview::handlers::kShowNextSlide,      &preview::showNextSlide},
    {preview::handlers::kTogglePlayback,     &preview::togglePlayback},
};
// clang-format on

// Whether each of the names has a function here, and only one.
constexpr bool eachHasOneFunction(std::span<const char* const> names)
{
    for (const char* name : names) {
        int found = 0;
        // string_view compares the characters, not the pointers, and works in a constant
        // expression.
        for (const shell::HandlerEntry& entry : kHandlers)
            found += std::string_view(entry.first) == name ? 1 : 0;
        // 0 is a name without a function, 2 a name entered twice.
        if (found != 1)
            return false;
    }
    return true;
}
// Checked from the bound names only: a table entry that neither kBound lists goes unnoticed.
static_assert(eachHasOneFunction(launcher::handlers::kBound), "a launcher handler has no function");
static_assert(eachHasOneFunction(preview::handlers::kBound), "a preview handler has no function");

} // namespace

const shell::HandlerTable& programHandlers()
{
    // Built once, on the first call; later calls return the same table.
    static const shell::HandlerTable table(std::begin(kHandlers), std::end(kHandlers));
    return table;
}

shell::Program::Layouts programLayouts()
{
    // Holds addresses, not copies, so both layouts must outlive whatever uses the list.
    return {&launcher::layout(), &preview::layout()};
}

} // namespace app
