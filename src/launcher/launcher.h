#pragma once

namespace shell {
class Context;
}

namespace launcher {

// The launcher's created event: the notice (launcher/notice.h), then the
// loading page and the menu made ready (launcher/loading.h, launcher/menu.h).
void prepareLauncher(shell::Context& context);

} // namespace launcher
