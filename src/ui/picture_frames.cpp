#include "ui/picture_frames.h"

#include "content/picture.h"

#include <QMetaObject>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>

namespace ui {

namespace {

// The two latest frames not kept: the slide on its way and, for a moment,
// the one before it.
constexpr int kWaiting = 2;
// Longer than a slide stays on show: while a slideshow runs, each decode goes
// into the memory of the one before, without the cost of fresh pages.
constexpr auto kKeepDecoded = std::chrono::seconds(15);

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    return a.constData() == b.constData() ||
           std::memcmp(a.constData(), b.constData(), static_cast<std::size_t>(a.size())) == 0;
}

// Qt's raster engine blends up to 95 spans on the calling thread and shares
// more out to its pool (qdrawhelper.cpp, QT_THREAD_PARALLEL_FILLS).
constexpr int kBandRows = 32;

// The decoded pixels handed over to the frame that shows them as they are.
QImage adopt(const QImage& decoded, std::vector<unsigned char>& storage)
{
    auto* owned = new std::vector<unsigned char>(std::move(storage));
    storage = {};
    return QImage(
        owned->data(), decoded.width(), decoded.height(), decoded.bytesPerLine(), decoded.format(),
        [](void* pixels) { delete static_cast<std::vector<unsigned char>*>(pixels); }, owned);
}

} // namespace

QRect placement(DisplayMode mode, QSize box, QSize picture)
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

void drawScaled(QPainter& painter, const QRect& target, const QImage& picture)
{
    // The same drawing each time, clipped to a band of device rows: a pixel
    // does not depend on the clip. A band stays below the pool's threshold
    // even where the clip splits each row into two spans.
    const qreal ratio = std::max<qreal>(painter.device()->devicePixelRatioF(), 1);
    const int step = std::max(1, static_cast<int>(kBandRows / ratio));
    for (int y = target.top(); y <= target.bottom(); y += step) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(
            QRect(target.left(), y, target.width(), std::min(step, target.bottom() + 1 - y)),
            Qt::IntersectClip);
        painter.drawImage(target, picture);
        painter.restore();
    }
}

bool Frame::fits(DisplayMode mode, QSize box, qreal ratio) const
{
    return !image.isNull() && image.devicePixelRatio() == ratio &&
           target == placement(mode, box, pictureSize);
}

Frame makeFrame(const QByteArray& bytes, DisplayMode mode, QSize box, qreal ratio,
                std::vector<unsigned char>& storage, JpegDecoder& decoder, Refusal* refused)
{
    const auto whole = static_cast<int>(ratio);
    if (ratio < 1 || whole != ratio)
        return {};
    const QImage decoded =
        decodePicture(reinterpret_cast<const unsigned char*>(bytes.constData()),
                      static_cast<std::size_t>(bytes.size()), storage, decoder, refused);
    if (decoded.isNull())
        return {};
    Frame frame;
    frame.pictureSize = decoded.size();
    frame.target = placement(mode, box, decoded.size());
    if (frame.target.isEmpty())
        return {};
    if (whole == 1 && frame.target.size() == decoded.size()) {
        // Drawn as it is: the frame is the decoded picture itself.
        const bool inStorage = !storage.empty() && decoded.constBits() == storage.data();
        frame.image = inStorage ? adopt(decoded, storage) : decoded;
        return frame;
    }
    const QSize device = frame.target.size() * whole;
    QImage image(device, decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                   : QImage::Format_RGB32);
    if (image.isNull()) {
        if (refused)
            *refused = static_cast<std::size_t>(device.width()) *
                       static_cast<std::size_t>(device.height()) * 4;
        return {};
    }
    image.setDevicePixelRatio(ratio);
    if (image.hasAlphaChannel())
        image.fill(Qt::transparent);
    {
        // What the box's paint did with the decoded picture, done here once:
        // the same smooth drawing gives the same pixels, wherever it lands.
        QPainter painter(&image);
        drawScaled(painter, QRect(QPoint(0, 0), frame.target.size()), decoded);
    }
    frame.image = image;
    return frame;
}

PictureFrames::PictureFrames(std::function<void(std::size_t)> exhausted)
    : m_exhausted(std::move(exhausted))
{}

PictureFrames::~PictureFrames()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

std::vector<PictureFrames::Entry>::iterator
PictureFrames::find(const QByteArray& bytes, DisplayMode mode, QSize box, qreal ratio)
{
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.mode == mode && e.box == box && e.ratio == ratio && sameBytes(e.bytes, bytes);
    });
}

void PictureFrames::prepare(const QByteArray& bytes, DisplayMode mode, QSize box, qreal ratio,
                            bool keep)
{
    if (bytes.isEmpty())
        return;
    if (const auto found = find(bytes, mode, box, ratio); found != m_entries.end()) {
        found->keep = found->keep || keep;
        return;
    }
    // Without a worker or the memory for a job, the box makes the frame
    // itself when it needs it, and tells what memory it could not have.
    try {
        if (!m_worker.joinable())
            m_worker = std::thread(&PictureFrames::work, this);
        std::promise<Made> made;
        Entry entry{bytes, mode, box, ratio, keep, made.get_future().share()};
        m_entries.reserve(m_entries.size() + 1);
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_jobs.push_back(Job{bytes, mode, box, ratio, std::move(made)});
        }
        m_entries.push_back(std::move(entry));
    } catch (const std::system_error&) {
        return;
    } catch (const std::bad_alloc&) {
        return;
    }
    m_wake.notify_one();

    auto waiting =
        std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.keep; });
    for (auto it = m_entries.begin(); waiting > kWaiting && it != m_entries.end();) {
        if (it->keep) {
            ++it;
            continue;
        }
        it = m_entries.erase(it);
        --waiting;
    }
}

void PictureFrames::prepareOpening(const WindowLayout& layout, qreal ratio)
{
    for (const ControlLayout& row : layout.controls) {
        const auto* settings = std::get_if<PictureBoxSettings>(&row.settings);
        if (!settings || !settings->picture)
            continue;
        // The program's own pictures live as long as it does: no copy.
        prepare(QByteArray::fromRawData(reinterpret_cast<const char*>(settings->picture->bytes()),
                                        static_cast<qsizetype>(settings->picture->size())),
                settings->mode, row.geometry.size(), ratio, true);
    }
}

bool PictureFrames::expects(const QByteArray& bytes, DisplayMode mode) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.mode == mode && sameBytes(e.bytes, bytes); });
}

bool PictureFrames::ready(const QByteArray& bytes, DisplayMode mode, QSize box, qreal ratio) const
{
    const auto found = const_cast<PictureFrames*>(this)->find(bytes, mode, box, ratio);
    return found != m_entries.end() &&
           found->made.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
           !found->made.get().frame.isNull();
}

std::optional<Frame> PictureFrames::take(const QByteArray& bytes, DisplayMode mode, QSize box,
                                         qreal ratio)
{
    const auto found = find(bytes, mode, box, ratio);
    if (found == m_entries.end())
        return std::nullopt;
    const std::shared_future<Made> made = found->made;
    if (!found->keep)
        m_entries.erase(found);
    // A frame that could not be made is made again by the box, which tells
    // of the memory it could not have then.
    const Made& result = made.get();
    if (result.refused || result.frame.isNull())
        return std::nullopt;
    return result.frame;
}

void PictureFrames::letGo(QImage image, QByteArray bytes)
{
    if (!m_worker.joinable())
        return; // no worker: they go here, now
    try {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_leftOver.emplace_back(std::move(image), std::move(bytes));
    } catch (const std::bad_alloc&) {
        return;
    }
    m_wake.notify_one();
}

void PictureFrames::work()
{
    for (;;) {
        Job job;
        std::vector<std::pair<QImage, QByteArray>> leftOver;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            const auto woken = [this] {
                return m_stopping || !m_jobs.empty() || !m_leftOver.empty();
            };
            if (m_storage.empty()) {
                m_wake.wait(lock, woken);
            } else if (!m_wake.wait_for(lock, kKeepDecoded, woken)) {
                // No slideshow running: the decoded picture's memory goes.
                lock.unlock();
                std::vector<unsigned char>().swap(m_storage);
                continue;
            }
            if (m_stopping)
                return;
            leftOver.swap(m_leftOver);
            if (m_jobs.empty())
                continue; // what was left over goes with `leftOver`
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        leftOver.clear(); // before the new frame takes its memory
        Made made;
        try {
            made.frame = makeFrame(job.bytes, job.mode, job.box, job.ratio, m_storage, m_decoder,
                                   &made.refused);
        } catch (const std::bad_alloc&) {
            made.frame = {};
            made.refused = static_cast<std::size_t>(job.bytes.size());
        }
        const Refusal refused = made.refused;
        job.made.set_value(std::move(made));
        if (!refused || !m_exhausted)
            continue;
        try {
            QMetaObject::invokeMethod(
                &m_receiver, [report = m_exhausted, size = *refused] { report(size); },
                Qt::QueuedConnection);
        } catch (const std::bad_alloc&) {
            // The box that takes the frame decodes it again and tells then.
        }
    }
}

} // namespace ui
