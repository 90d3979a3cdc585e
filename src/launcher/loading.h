#pragma once

namespace shell {
class Program;
}

namespace launcher {

// The launcher's created event: the notice, then an empty bar, a seeded
// generator and the hyperlink pointed at the promotion page.
void prepareLauncher(shell::Program& program);
// Each tick: add 0..15 while the bar holds at most 100; show the menu and
// stop the timer on the first tick that leaves it above 100.
void loadingStep(shell::Program& program);
// Any function button: the preview window, modal; returns once it has closed.
void openPreview(shell::Program& program);

} // namespace launcher
