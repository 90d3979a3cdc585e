#pragma once

namespace shell {
class Context;
}

namespace launcher {

// The menu before it is shown: the order link pointed at the promotion page.
void prepareMenu(shell::Context& context);
// Any function button: the preview window, modal; returns once it has closed.
void openPreview(shell::Context& context);

} // namespace launcher
