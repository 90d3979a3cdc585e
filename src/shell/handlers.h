#pragma once

#include "shell/program.h"

#include <utility>
#include <vector>

namespace shell {

// Every handler the layouts may name, and the layouts of the two windows.
const HandlerTable& programHandlers();
Program::Layouts programLayouts();

} // namespace shell
