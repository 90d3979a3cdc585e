#include "ui/picture_box.h"

#include "content/picture.h"
#include "ui/font.h"
#include "ui/picture_decoder.h"
#include "ui/screen_time.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

namespace ui {

PictureBox::PictureBox(const PictureBoxSettings& settings, QWidget* parent,
                       std::function<void(std::size_t)> exhausted, PictureFrames* frames)
    : QWidget(parent), m_mode(settings.mode), m_exhausted(std::move(exhausted)), m_frames(frames)
{
    applyBackground(*this, settings.background);
    if (settings.handCursor)
        setCursor(Qt::PointingHandCursor);
    if (settings.picture) {
        // The program's own pictures live as long as it does: no copy.
        m_shown.bytes =
            QByteArray::fromRawData(reinterpret_cast<const char*>(settings.picture->bytes()),
                                    static_cast<qsizetype>(settings.picture->size()));
        // Made ahead for a window opened later: taken when the box is shown.
        if (m_frames && m_frames->expects(m_shown.bytes, m_mode))
            return;
        try {
            m_decoding = std::async(std::launch::async, [shown = &m_shown] { shown->decode(); });
            return;
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
        // No thread for it (none left, or no memory for its stack): decoded
        // here, before the box is shown.
        m_shown.decode();
        tellRefusal(m_shown, false);
    }
}

PictureBox::~PictureBox() = default;

PictureFrames* PictureBox::frames() const
{
    return m_frames ? m_frames : m_ownFrames.get();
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
    if (m_shown.image.isNull() && !m_frame.isNull()) {
        // A frame drawn as it is holds the picture itself; a scaled one does
        // not, and its picture is decoded only when someone asks for it.
        if (m_frame.image.size() == m_frame.pictureSize && m_frame.image.devicePixelRatio() == 1)
            return m_frame.image;
        m_shown.decode();
    }
    return m_shown.image;
}

namespace {

QEvent::Type prepareUpcomingEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool sameBytes(const QByteArray& kept, const unsigned char* bytes, std::size_t size)
{
    return static_cast<std::size_t>(kept.size()) == size &&
           (size == 0 || std::memcmp(kept.constData(), bytes, size) == 0);
}

} // namespace

bool PictureBox::copyBytes(QByteArray& into, const unsigned char* bytes, std::size_t size)
{
    try {
        into = QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
        return true;
    } catch (const std::bad_alloc&) {
        into = QByteArray();
        tellExhausted(size, false);
        return false;
    }
}

void PictureBox::setPicture(const unsigned char* bytes, std::size_t size)
{
    waitForDecoding();
    tellRefusal(m_shown, false);
    if (PictureFrames* const made = frames())
        made->letGo(std::exchange(m_frame.image, QImage()), std::exchange(m_shown.bytes, {}));
    m_frame = Frame();
    m_shown.image = QImage();
    if (!m_upcoming.isEmpty() && sameBytes(m_upcoming, bytes, size)) {
        // The bytes announced: already copied.
        m_shown.bytes = std::exchange(m_upcoming, QByteArray());
    } else if (!copyBytes(m_shown.bytes, bytes, size)) {
        update();
        return;
    }
    if (takeFrame()) {
        m_shown.drop();
    } else {
        m_shown.decode();
        tellRefusal(m_shown, false);
    }
    update();
}

bool PictureBox::takeFrame()
{
    PictureFrames* const made = frames();
    if (!made)
        return false;
    std::optional<Frame> frame = made->take(m_shown.bytes, m_mode, size(), devicePixelRatioF());
    if (!frame)
        return false;
    m_frame = std::move(*frame);
    return true;
}

void PictureBox::setUpcoming(const unsigned char* bytes, std::size_t size)
{
    if (!sameBytes(m_upcoming, bytes, size) && !copyBytes(m_upcoming, bytes, size))
        return;
    if (!frames()) {
        try {
            m_ownFrames = std::make_unique<PictureFrames>(m_exhausted);
        } catch (const std::bad_alloc&) {
            tellExhausted(sizeof(PictureFrames), false);
            return;
        }
    }
    if (!isVisible()) {
        prepareUpcoming();
        return;
    }
    // Not before the picture set with it has been drawn: the repaint that
    // update() asks for is posted at low priority too, and posted events of
    // one priority come in order.
    if (!std::exchange(m_upcomingQueued, true))
        QCoreApplication::postEvent(this, new QEvent(prepareUpcomingEvent()), Qt::LowEventPriority);
}

void PictureBox::prepareUpcoming()
{
    m_upcomingQueued = false;
    if (PictureFrames* const made = frames(); made && !m_upcoming.isEmpty())
        made->prepare(m_upcoming, m_mode, size(), devicePixelRatioF());
}

bool PictureBox::event(QEvent* event)
{
    if (event->type() == prepareUpcomingEvent()) {
        prepareUpcoming();
        return true;
    }
    return QWidget::event(event);
}

bool PictureBox::upcomingReady() const
{
    const PictureFrames* const made = frames();
    return made && !m_upcoming.isEmpty() &&
           made->ready(m_upcoming, m_mode, size(), devicePixelRatioF());
}

void PictureBox::tellRefusal(Decoded& decoded, bool later)
{
    if (const Refusal refused = std::exchange(decoded.refused, std::nullopt))
        tellExhausted(*refused, later);
}

void PictureBox::tellExhausted(std::size_t bytes, bool later)
{
    if (!m_exhausted)
        return;
    if (!later) {
        m_exhausted(bytes);
        return;
    }
    // Once: every paint until then would find the same refusal. The program
    // outlives the box, which may be on its way out (a hide on closing).
    if (std::exchange(m_exhaustionQueued, true))
        return;
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [report = m_exhausted, bytes] { report(bytes); });
}

void PictureBox::Decoded::decode()
{
    image = QImage(); // before its pixels are reused
    refused.reset();
    image = decodePicture(reinterpret_cast<const unsigned char*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size()), pixels, jpeg, &refused);
}

void PictureBox::Decoded::drop()
{
    image = QImage();
    // Swapped out, not assigned {}: that only clears the vector and keeps its
    // capacity, every pixel of the picture.
    std::vector<unsigned char>().swap(pixels);
}

QRect PictureBox::pictureRect() const
{
    return placement(m_mode, size(), picture().size());
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (m_frame.fits(m_mode, size(), devicePixelRatioF())) {
        // Made ahead for this very place: a copy.
        QPainter painter(this);
        painter.drawImage(m_frame.target.topLeft(), m_frame.image);
        return;
    }
    if (!m_frame.isNull()) {
        // Made for another size or screen than the box has now.
        m_frame = Frame();
        if (m_shown.image.isNull()) {
            m_shown.decode();
            tellRefusal(m_shown, true);
        }
    }
    // Only a box rendered without being shown can come here before the
    // picture it was created with has been taken in; it draws that picture
    // only if it is ready.
    if (m_decoding.valid()) {
        if (m_decoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        waitForDecoding();
    }
    if (m_shown.image.isNull())
        return;
    const QRect target = placement(m_mode, size(), m_shown.image.size());
    QPainter painter(this);
    // Straight from the decoded picture: at the device's own resolution, and
    // without an intermediate scaled copy to allocate and convert each time.
    if (target.size() != m_shown.image.size() || devicePixelRatioF() != 1.0)
        drawScaled(painter, target, m_shown.image);
    else
        painter.drawImage(target, m_shown.image);
}

void PictureBox::showEvent(QShowEvent* event)
{
    // What hideEvent() let go comes back before the first paint.
    waitForDecoding();
    tellRefusal(m_shown, true);
    if (m_shown.image.isNull() && m_frame.isNull() && !m_shown.bytes.isEmpty() &&
        !m_exhaustionQueued && !takeFrame()) {
        m_shown.decode();
        tellRefusal(m_shown, true);
    }
    QWidget::showEvent(event);
}

void PictureBox::hideEvent(QHideEvent* event)
{
    // A hidden box (the banner once the menu is up) keeps only its bytes.
    waitForDecoding();
    tellRefusal(m_shown, true);
    m_shown.drop();
    m_frame = Frame();
    // The window may be on its way out: what it announced is still wanted.
    if (m_upcomingQueued)
        prepareUpcoming();
    QWidget::hideEvent(event);
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A double-click on a button that opens this window lands its second
    // press here; it was meant for the button.
    const ScreenTime* shown = ScreenTime::of(*window());
    if (shown && shown->justShown())
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int keys = (mods & Qt::ControlModifier ? 1 : 0) | (mods & Qt::ShiftModifier ? 2 : 0) |
                     (mods & Qt::AltModifier ? 4 : 0);
    const QPoint at = event->position().toPoint();
    Q_EMIT leftButtonPressed(at.x(), at.y(), keys);
}

} // namespace ui
