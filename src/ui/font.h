#pragma once

#include "ui/layout.h"

#include <QColor>
#include <QFont>
#include <QWidget>

namespace ui {

// The default face at the layout's character height (without internal
// leading, which is what a pixel size means to Qt), or the default UI font.
QFont fontFor(const Font& font);

// A background left at its default is the system face colour.
void applyBackground(QWidget& widget, const Colour& background);

} // namespace ui
