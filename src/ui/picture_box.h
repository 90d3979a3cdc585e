#pragma once

#include "ui/layout.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <vector>

namespace ui {

// Shows a picture decoded from its bytes, in one of three display modes.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    PictureBox(const PictureBoxSettings& settings, QWidget* parent);

    // Takes a copy of the bytes and decodes them once; bytes that are not a
    // picture leave only the background.
    void setPicture(const unsigned char* bytes, std::size_t size);
    const QByteArray& pictureBytes() const { return m_bytes; }
    // The decoded picture at its own size; null when nothing is shown. Its
    // pixels are reused by the next setPicture(): copy it to keep it.
    const QImage& picture() const { return m_image; }

    DisplayMode mode() const { return m_mode; }
    // Where the picture is drawn inside the box, in the box's pixels.
    QRect pictureRect() const;
    static QRect placement(DisplayMode mode, QSize box, QSize picture);

Q_SIGNALS:
    // The left button went down over the box: position and key state
    // (1 Ctrl, 2 Shift, 4 Alt).
    void leftButtonPressed(int x, int y, int keys);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void decode();

    QByteArray m_bytes;
    std::vector<unsigned char> m_pixels; // kept from picture to picture
    QImage m_image;
    DisplayMode m_mode;
};

} // namespace ui
