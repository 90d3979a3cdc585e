#pragma once

#include <QMargins>

namespace platform {

// The frame Windows draws around the client area of a top-level window with
// these styles (GWL_STYLE, GWL_EXSTYLE) and no menu, at this DPI.
QMargins frameForStyles(unsigned long style, unsigned long exStyle, unsigned dpi);

} // namespace platform
