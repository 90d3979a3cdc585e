#pragma once

#include "ui/layout.h"

#include <QWidget>

#include <functional>

namespace ui {

// Clickable link text. A left press opens its target; the colour shows
// whether the pointer is over it and whether its last open succeeded.
class HyperlinkLabel : public QWidget
{
    Q_OBJECT

public:
    using Opener = std::function<bool(const QByteArray&)>;

    HyperlinkLabel(const HyperlinkLabelSettings& settings, Opener opener, QWidget* parent);

    QByteArray caption() const { return m_caption; }
    QByteArray linkTarget() const { return m_linkTarget; }
    void setLinkTarget(const QByteArray& target);

    // The address a press opens: the link target, or mailto: and the e-mail address.
    QByteArray target() const;
    bool isHovered() const { return m_hovered; }
    bool isVisited() const { return m_visited; }
    QColor textColour() const;
    // What is drawn: the caption, or the target when there is no caption.
    QString shownText() const;

    // Opens the target as a left press does.
    void open();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    QByteArray m_caption;
    QByteArray m_linkTarget;
    QByteArray m_email;
    LinkType m_linkType;
    QColor m_normal, m_visitedColour, m_hover;
    Opener m_opener;
    bool m_hovered = false;
    bool m_visited = false;
};

} // namespace ui
