/*
 * Draws a single line of static text. setCaption() keeps the CP936 bytes together with their
 * converted form, so that painting converts nothing, and the constructor sets its first caption
 * the same way.
 */
#include "ui/label.h"

#include "ui/cp936.h"
#include "ui/font.h"

#include <QPainter>

namespace ui {

Label::Label(const LabelSettings& settings, QWidget* parent)
    : QWidget(parent), m_textColour(QColor::fromRgb(settings.textColour))
{
    setFont(fontFor(settings.font));
    applyBackground(*this, settings.background);
    const Qt::Alignment h = settings.hAlign == HAlign::Left     ? Qt::AlignLeft
                            : settings.hAlign == HAlign::Centre ? Qt::AlignHCenter
                                                                : Qt::AlignRight;
    const Qt::Alignment v = settings.vAlign == VAlign::Top      ? Qt::AlignTop
                            : settings.vAlign == VAlign::Centre ? Qt::AlignVCenter
                                                                : Qt::AlignBottom;
    // One horizontal and one vertical flag; whatever is not tested for above ends up right or
    // bottom.
    m_alignment = h | v;
    setCaption(settings.caption);
}

void Label::setCaption(const QByteArray& caption)
{
    m_caption = caption;
    m_shown = fromCp936(caption);
    setAccessibleName(m_shown);
    update();
}

void Label::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_textColour);
    // TextSingleLine treats line breaks as spaces, so a caption containing them still stays on one
    // line.
    painter.drawText(rect(), static_cast<int>(m_alignment) | Qt::TextSingleLine, m_shown);
}

} // namespace ui
