#include "ui/picture_box.h"

#include "content/picture.h"
#include "ui/font.h"
#include "ui/picture_decoder.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cstring>

namespace ui {

PictureBox::PictureBox(const PictureBoxSettings& settings, QWidget* parent)
    : QWidget(parent), m_mode(settings.mode)
{
    applyBackground(*this, settings.background);
    if (settings.handCursor)
        setCursor(Qt::PointingHandCursor);
    if (settings.picture) {
        // The program's own pictures live as long as it does: no copy.
        m_shown.bytes =
            QByteArray::fromRawData(reinterpret_cast<const char*>(settings.picture->bytes()),
                                    static_cast<qsizetype>(settings.picture->size()));
        m_decoding = std::async(std::launch::async, [shown = &m_shown] {
            try {
                shown->decode();
            } catch (const std::bad_alloc&) {
                shown->image = QImage(); // too large to hold: shown as no picture
            }
        });
    }
}

void PictureBox::waitForDecoding() const
{
    if (m_decoding.valid()) {
        m_decoding.wait();
        m_decoding = {};
    }
}

const QImage& PictureBox::picture() const
{
    waitForDecoding();
    return m_shown.image;
}

namespace {

bool sameBytes(const QByteArray& kept, const unsigned char* bytes, std::size_t size)
{
    return static_cast<std::size_t>(kept.size()) == size &&
           (size == 0 || std::memcmp(kept.constData(), bytes, size) == 0);
}

} // namespace

void PictureBox::setPicture(const unsigned char* bytes, std::size_t size)
{
    waitForDecoding();
    if (!m_upcoming.image.isNull() && sameBytes(m_upcoming.bytes, bytes, size)) {
        // Decoded ahead: the two swap, and the old pixels serve the next one.
        std::swap(m_shown, m_upcoming);
        m_upcoming.bytes = QByteArray();
        m_upcoming.image = QImage();
    } else {
        m_shown.bytes =
            QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
        m_shown.decode();
    }
    update();
}

void PictureBox::setUpcoming(const unsigned char* bytes, std::size_t size)
{
    if (sameBytes(m_upcoming.bytes, bytes, size))
        return;
    m_upcoming.image = QImage();
    m_upcoming.bytes =
        QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    // Decoded after the next paint, not now: the picture set with it comes first.
    update();
}

void PictureBox::decodeUpcoming()
{
    m_upcomingQueued = false;
    if (m_upcoming.image.isNull() && !m_upcoming.bytes.isEmpty() && isVisible())
        m_upcoming.decode();
}

void PictureBox::Decoded::decode()
{
    image = QImage(); // before its pixels are reused
    image = decodePicture(reinterpret_cast<const unsigned char*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size()), pixels);
}

void PictureBox::Decoded::drop()
{
    image = QImage();
    // Swapped out, not assigned {}: that only clears the vector and keeps its
    // capacity, every pixel of the picture.
    std::vector<unsigned char>().swap(pixels);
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
    return placement(m_mode, size(), picture().size());
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (m_upcoming.image.isNull() && !m_upcoming.bytes.isEmpty() && !m_upcomingQueued) {
        // Once this paint is done and on screen, whatever the event loop has
        // to do next comes first.
        m_upcomingQueued = true;
        QTimer::singleShot(0, this, &PictureBox::decodeUpcoming);
    }
    waitForDecoding();
    if (m_shown.image.isNull() && !m_shown.bytes.isEmpty())
        m_shown.decode(); // dropped while hidden
    if (m_shown.image.isNull())
        return;
    const QRect target = pictureRect();
    QPainter painter(this);
    // Straight from the decoded picture: at the device's own resolution, and
    // without an intermediate scaled copy to allocate and convert each time.
    if (target.size() != m_shown.image.size() || devicePixelRatioF() != 1.0)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_shown.image);
}

void PictureBox::hideEvent(QHideEvent* event)
{
    // A hidden box (the banner once the menu is up) keeps only its bytes.
    waitForDecoding();
    m_shown.drop();
    m_upcoming.drop();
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
