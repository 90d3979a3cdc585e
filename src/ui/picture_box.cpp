#include "ui/picture_box.h"

#include "content/picture.h"
#include "ui/font.h"
#include "ui/picture_decoder.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

PictureBox::PictureBox(const PictureBoxSettings& settings, QWidget* parent)
    : QWidget(parent), m_mode(settings.mode)
{
    applyBackground(*this, settings.background);
    if (settings.handCursor)
        setCursor(Qt::PointingHandCursor);
    if (settings.picture)
        setPicture(settings.picture->bytes(), settings.picture->size());
}

void PictureBox::setPicture(const unsigned char* bytes, std::size_t size)
{
    m_bytes = QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    decode();
    update();
}

void PictureBox::decode()
{
    m_image = QImage(); // before its pixels are reused
    m_image = decodePicture(reinterpret_cast<const unsigned char*>(m_bytes.constData()),
                            static_cast<std::size_t>(m_bytes.size()), m_pixels);
}

QRect PictureBox::placement(DisplayMode mode, QSize box, QSize picture)
{
    const int bw = box.width(), bh = box.height();
    const int pw = picture.width(), ph = picture.height();
    if (pw <= 0 || ph <= 0)
        return {};
    switch (mode) {
    case DisplayMode::TopLeft:
        return QRect(0, 0, pw, ph);
    case DisplayMode::Stretch:
        return QRect(0, 0, bw, bh);
    case DisplayMode::FitCentre:
        break;
    }
    int w = pw, h = ph;
    if (pw > bw || ph > bh) {
        // s is the smaller of bw/pw and bh/ph (a direction that fits counts
        // as 1); whole-number arithmetic keeps the truncation exact.
        const bool widthLimits = static_cast<long long>(bw) * ph <= static_cast<long long>(bh) * pw;
        if (widthLimits) {
            w = bw;
            h = static_cast<int>(static_cast<long long>(ph) * bw / pw);
        } else {
            w = static_cast<int>(static_cast<long long>(pw) * bh / ph);
            h = bh;
        }
    }
    return QRect((bw - w) / 2, (bh - h) / 2, w, h);
}

QRect PictureBox::pictureRect() const
{
    return placement(m_mode, size(), m_image.size());
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (m_image.isNull() && !m_bytes.isEmpty())
        decode(); // dropped while hidden
    if (m_image.isNull())
        return;
    const QRect target = pictureRect();
    QPainter painter(this);
    // Straight from the decoded picture: at the device's own resolution, and
    // without an intermediate scaled copy to allocate and convert each time.
    if (target.size() != m_image.size() || devicePixelRatioF() != 1.0)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

void PictureBox::hideEvent(QHideEvent* event)
{
    // A hidden box (the banner once the menu is up) keeps only its bytes.
    m_image = QImage();
    m_pixels = {};
    QWidget::hideEvent(event);
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int keys = (mods & Qt::ControlModifier ? 1 : 0) | (mods & Qt::ShiftModifier ? 2 : 0) |
                     (mods & Qt::AltModifier ? 4 : 0);
    const QPoint at = event->position().toPoint();
    Q_EMIT leftButtonPressed(at.x(), at.y(), keys);
}

} // namespace ui
