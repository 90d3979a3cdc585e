#pragma once

namespace shell {
class Context;
}

namespace launcher {

// The loading page before the first tick: an empty bar and a seeded generator.
void startLoading(shell::Context& context);
// What the launcher asks of the window its menu opens: what that window shows
// first, made ahead. app/ hands it over where it binds the handlers.
using PrepareAhead = void (*)(shell::Context& context);

// Each tick: add 0..15 while the bar holds at most 100; show the menu, stop
// the timer and prepare the preview ahead on the first tick that leaves it
// above 100.
void loadingStep(shell::Context& context, PrepareAhead prepareAhead);

} // namespace launcher
