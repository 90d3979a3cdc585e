#pragma once

#include "ui/layout.h"

#include <QWidget>

namespace ui {

// A horizontal bar. The position read back is the value stored, which may lie
// above the maximum; the bar draws it limited to the range.
class ProgressBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kLimit = 32767;

    ProgressBar(const ProgressBarSettings& settings, QWidget* parent);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int position() const { return m_position; }
    void setMinimum(int value);
    void setMaximum(int value);
    void setPosition(int value);

    // The value drawn: the position limited to [smaller, larger of min and max].
    int shownValue() const;
    // Width in pixels of the filled part inside the border.
    int filledWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void valueChanged();

    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
    bool m_smooth;
    Border m_border;
};

} // namespace ui
