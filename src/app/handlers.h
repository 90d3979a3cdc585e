#pragma once

#include "shell/program.h"

namespace app {

// Every handler the layouts may name, and the layouts of the two windows.
const shell::HandlerTable& programHandlers();
shell::Program::Layouts programLayouts();

} // namespace app
