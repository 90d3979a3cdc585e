/*
 * Draws one line of link text and, on a left press, hands its address to the opener given at
 * construction. Mouse events set the hovered flag and the opener's result sets the visited one;
 * painting picks its colour from the two. Texts are kept as CP936 bytes and converted when shown,
 * while the opener gets the bytes unconverted.
 */
#include "ui/hyperlink_label.h"

#include "ui/cp936.h"
#include "ui/font.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

HyperlinkLabel::HyperlinkLabel(const HyperlinkLabelSettings& settings, Opener opener,
                               QWidget* parent)
    : QWidget(parent), m_caption(settings.caption), m_linkTarget(settings.linkTarget),
      m_email(settings.email), m_linkType(settings.linkType),
      m_normal(QColor::fromRgb(settings.normalColour)),
      m_visitedColour(QColor::fromRgb(settings.visitedColour)),
      m_hover(QColor::fromRgb(settings.hoverColour)), m_opener(std::move(opener))
{
    setFont(fontFor(settings.font));
    applyBackground(*this, settings.background);
    setCursor(Qt::PointingHandCursor);
    // Without tracking, moves arrive only while a button is held down, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setAccessibleName(shownText());
}

void HyperlinkLabel::setLinkTarget(const QByteArray& target)
{
    m_linkTarget = target;
    setAccessibleName(shownText());
    update();
}

// An e-mail link without an address gives an empty target, not a bare mailto:, so that open() sees
// there is nothing to open.
QByteArray HyperlinkLabel::target() const
{
    if (m_linkType == LinkType::Email)
        return m_email.isEmpty() ? QByteArray() : "mailto:" + m_email;
    return m_linkTarget;
}

QColor HyperlinkLabel::textColour() const
{
    // Hovering wins over visited.
    if (m_hovered)
        return m_hover;
    return m_visited ? m_visitedColour : m_normal;
}

QString HyperlinkLabel::shownText() const
{
    if (!m_caption.isEmpty())
        return fromCp936(m_caption);
    return fromCp936(m_linkType == LinkType::Email ? m_email : m_linkTarget);
}

void HyperlinkLabel::open()
{
    const QByteArray address = target();
    // An empty target, or one that nothing would open, leaves the label not
    // visited; it shows at the next redraw.
    if (address.isEmpty() || !m_opener || !m_opener(address)) {
        m_visited = false;
        return;
    }
    m_visited = true;
    update();
}

void HyperlinkLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(textColour());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shownText());
}

void HyperlinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        open();
    else
        QWidget::mousePressEvent(event);
}

void HyperlinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held, moves keep coming from outside the label too, so the position has to
    // be tested.
    setHovered(rect().contains(event->position().toPoint()));
}

void HyperlinkLabel::leaveEvent(QEvent*)
{
    setHovered(false);
}

void HyperlinkLabel::setHovered(bool hovered)
{
    // Moves come in quick succession; only a change needs a repaint.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
}

} // namespace ui
