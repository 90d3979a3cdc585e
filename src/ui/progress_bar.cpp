/*
 * Draws a horizontal bar from three stored numbers. Setters clamp and store a value, then call
 * valueChanged(), which notifies accessibility clients and schedules a repaint; paintEvent() later
 * asks filledWidth() how far to fill. The drawing and the accessible value both go through
 * shownValue(), so they agree even when the stored position lies outside the range. Minimum and
 * maximum may be stored in either order, because the pair is sorted whenever it is read.
 */
#include "ui/progress_bar.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

int clampToLimit(int value)
{
    return std::clamp(value, 0, ProgressBar::kLimit);
}

} // namespace

ProgressBar::ProgressBar(const ProgressBarSettings& settings, QWidget* parent)
    : QWidget(parent), m_minimum(clampToLimit(settings.minimum)),
      m_maximum(clampToLimit(settings.maximum)), m_position(clampToLimit(settings.position)),
      m_smooth(settings.smooth), m_border(settings.border)
{
    // Qt does not erase the widget before painting with this set, so paintEvent() has to cover the
    // whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    valueChanged();
}

void ProgressBar::setMinimum(int value)
{
    m_minimum = clampToLimit(value);
    valueChanged();
}

void ProgressBar::setMaximum(int value)
{
    m_maximum = clampToLimit(value);
    valueChanged();
}

void ProgressBar::setPosition(int value)
{
    // Compared after clamping: 40000 on a bar already at 32767 neither repaints nor notifies.
    const int stored = clampToLimit(value);
    if (stored == m_position)
        return;
    m_position = stored;
    valueChanged();
}

int ProgressBar::shownValue() const
{
    const auto [low, high] = std::minmax(m_minimum, m_maximum);
    return std::clamp(m_position, low, high);
}

int ProgressBar::filledWidth() const
{
    const auto [low, high] = std::minmax(m_minimum, m_maximum);
    const int inner = std::max(0, width() - (m_border == Border::None ? 0 : 2));
    // Also keeps a zero divisor out of the division below.
    if (high == low)
        return 0;
    // Range 0 to 100, position 33, inner width 198: 33 * 198 / 100 gives 65, rounded down. The
    // product is 64-bit because 32767 times a very large width would overflow an int.
    return static_cast<int>(static_cast<long long>(shownValue() - low) * inner / (high - low));
}

void ProgressBar::valueChanged()
{
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, shownValue());
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void ProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    QRect inner = rect();
    painter.fillRect(inner, pal.color(QPalette::Window));
    if (m_border != Border::None) {
        // Thin sunken edge: shadow on top and left, light on bottom and right.
        painter.setPen(pal.color(QPalette::Mid));
        painter.drawLine(inner.topLeft(), inner.topRight());
        painter.drawLine(inner.topLeft(), inner.bottomLeft());
        painter.setPen(pal.color(QPalette::Light));
        painter.drawLine(inner.bottomLeft(), inner.bottomRight());
        painter.drawLine(inner.topRight(), inner.bottomRight());
        inner.adjust(1, 1, -1, -1);
    }
    const int filled = filledWidth();
    if (filled <= 0)
        return;
    const QColor fill = pal.color(QPalette::Highlight);
    if (m_smooth) {
        painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), fill);
        return;
    }
    // Segments two thirds as wide as the bar is tall, two pixels apart; the
    // last one is cut at the filled width.
    const QRect area(inner.left() + 1, inner.top() + 1, filled - 1, inner.height() - 2);
    // An inner height of 18 gives segments 12 pixels wide, one starting every 14 pixels.
    const int segment = std::max(2, inner.height() * 2 / 3);
    painter.setClipRect(area);
    for (int x = area.left(); x <= area.right(); x += segment + 2)
        painter.fillRect(QRect(x, area.top(), segment, area.height()), fill);
}

} // namespace ui
