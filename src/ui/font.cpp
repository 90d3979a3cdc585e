/*
 * Turns a layout's font and background settings into Qt's, starting from the application font and
 * the widget's own palette.
 */
#include "ui/font.h"

#include <QApplication>

namespace ui {

QFont fontFor(const Font& font)
{
    QFont result = QApplication::font();
    // At height 0 the weight and underline are left out too.
    if (font.pixelHeight > 0) {
        result.setPixelSize(font.pixelHeight);
        result.setWeight(static_cast<QFont::Weight>(font.weight));
        result.setUnderline(font.underline);
    }
    return result;
}

void applyBackground(QWidget& widget, const Colour& background)
{
    QPalette palette = widget.palette();
    if (background)
        palette.setColor(QPalette::Window, QColor::fromRgb(*background));
    widget.setPalette(palette);
    widget.setBackgroundRole(QPalette::Window);
    // Without this a plain child widget would not paint its Window colour.
    widget.setAutoFillBackground(true);
}

} // namespace ui
