#pragma once

#include "ui/layout.h"

#include <QWidget>

namespace ui {

// Static text on one line, placed by its alignment over its background.
class Label : public QWidget
{
    Q_OBJECT

public:
    Label(const LabelSettings& settings, QWidget* parent);

    QByteArray caption() const { return m_caption; }
    void setCaption(const QByteArray& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QByteArray m_caption; // CP936
    QString m_shown;
    QColor m_textColour;
    Qt::Alignment m_alignment;
};

} // namespace ui
