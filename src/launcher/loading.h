#pragma once

namespace shell {
class Context;
}

namespace launcher {

// The launcher's created event: the notice, then an empty bar, a seeded
// generator and the hyperlink pointed at the promotion page.
void prepareLauncher(shell::Context& context);
// What the launcher asks of the window its menu opens: what that window shows
// first, made ahead. app/ hands it over where it binds the handlers.
using PrepareAhead = void (*)(shell::Context& context);

// Each tick: add 0..15 while the bar holds at most 100; show the menu, stop
// the timer and prepare the preview ahead on the first tick that leaves it
// above 100.
void loadingStep(shell::Context& context, PrepareAhead prepareAhead);
// Any function button: the preview window, modal; returns once it has closed.
void openPreview(shell::Context& context);

} // namespace launcher
