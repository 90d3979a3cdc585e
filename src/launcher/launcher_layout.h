#pragma once

#include "ui/layout.h"

namespace launcher {

// The first window: a loading page (label, progress bar, banner) and a menu
// page (heading, four function buttons, order link, program icon).
const ui::WindowLayout& layout();

// The order link, the same in both windows.
ui::HyperlinkLabelSettings orderLink();

} // namespace launcher
