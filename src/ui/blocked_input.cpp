/*
 * Brings a window back before the user, restoring it first if minimised.
 */
#include "ui/blocked_input.h"

#include <QWidget>

namespace ui {

void present(QWidget& window)
{
    if (window.isMinimized())
        window.showNormal();
    window.raise();
    window.activateWindow();
    presentNatively(window);
}

} // namespace ui
