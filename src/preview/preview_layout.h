#pragma once

#include "ui/layout.h"

namespace preview {

// The modal slideshow window: the slide picture, the play and order buttons
// and the order link.
const ui::WindowLayout& layout();

} // namespace preview
