#pragma once

#include "ui/layout.h"
#include "ui/picture_decoder.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QRect>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ui {

// Where a picture of that size is drawn inside a box of that size, in the
// box's pixels.
QRect placement(DisplayMode mode, QSize box, QSize picture);

// A picture as a box draws it: decoded and scaled to the place it takes in
// the box, pixel for pixel what a smooth drawing of the picture there gives,
// so that painting it is a copy.
struct Frame
{
    QImage image;      // at the box's device pixel ratio; null: nothing to draw
    QRect target;      // where in the box, in its logical pixels
    QSize pictureSize; // the picture's own size

    bool isNull() const { return image.isNull(); }
    bool fits(DisplayMode mode, QSize box, qreal ratio) const;
};

// Draws the picture smoothly scaled into `target`, the way QPainter does with
// SmoothPixmapTransform, pixel for pixel, but never through Qt Gui's thread
// pool: Qt shares a blend of many scan lines out to pool threads and waits for
// them, and a pool thread that could not be started (no thread or no memory
// left for its stack) would keep the caller waiting for ever.
void drawScaled(QPainter& painter, const QRect& target, const QImage& picture);

// Makes the frame on the spot, decoding into `storage` (kept for the next
// picture unless the frame takes its pixels over). Bytes that are no picture,
// and a device pixel ratio that is not a whole number (where a smooth drawing
// depends on the place on the screen), give a null frame; so does exhausted
// memory, which is also told through `refused`.
Frame makeFrame(const QByteArray& bytes, DisplayMode mode, QSize box, qreal ratio,
                std::vector<unsigned char>& storage, JpegDecoder& decoder, Refusal* refused);

// Frames made ahead on a thread of their own, for boxes that are to show them
// later: the pictures a window opens with, before it is even created, and a
// slideshow's next slide before its tick. A frame kept serves every box that
// asks for it; any other goes to the first box that takes it, and only the
// two latest of those wait at a time, so memory holds a few frames at most.
class PictureFrames
{
public:
    // `exhausted` is told, on this thread, of memory a frame could not have.
    explicit PictureFrames(std::function<void(std::size_t)> exhausted = {});
    ~PictureFrames();
    PictureFrames(const PictureFrames&) = delete;
    PictureFrames& operator=(const PictureFrames&) = delete;

    // Starts making the frame unless it is made or on its way. The bytes are
    // shared, not copied: they must stay unchanged (Qt's copy-on-write does).
    void prepare(const QByteArray& bytes, DisplayMode mode, QSize box, qreal ratio,
                 bool keep = false);
    // What the picture boxes of a window open with, kept: for a window that
    // is opened later, and maybe again and again.
    void prepareOpening(const WindowLayout& layout, qreal ratio);

    // Whether a frame of these bytes in that mode is made or on its way, for
    // a box of any size.
    bool expects(const QByteArray& bytes, DisplayMode mode) const;
    // Whether it is made, for a box of that size.
    bool ready(const QByteArray& bytes, DisplayMode mode, QSize box, qreal ratio) const;
    // The frame, waiting for it if it is on its way; none when it was not
    // asked for or could not be made.
    std::optional<Frame> take(const QByteArray& bytes, DisplayMode mode, QSize box, qreal ratio);
    // What a box no longer shows, let go of on the worker: giving back a few
    // megabytes to the system takes a while, and a slide step should not.
    void letGo(QImage image, QByteArray bytes);

private:
    struct Made
    {
        Frame frame;
        Refusal refused;
    };
    struct Entry
    {
        QByteArray bytes;
        DisplayMode mode;
        QSize box;
        qreal ratio;
        bool keep;
        std::shared_future<Made> made;
    };
    struct Job
    {
        QByteArray bytes;
        DisplayMode mode = DisplayMode::TopLeft;
        QSize box;
        qreal ratio = 1;
        std::promise<Made> made;
    };

    std::vector<Entry>::iterator find(const QByteArray& bytes, DisplayMode mode, QSize box,
                                      qreal ratio);
    void work();

    // The entries are this thread's alone; the jobs pass to the worker under
    // the lock, and come back only through their promises.
    std::vector<Entry> m_entries;
    std::function<void(std::size_t)> m_exhausted;
    QObject m_receiver; // where the worker's reports of exhausted memory go
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<std::pair<QImage, QByteArray>> m_leftOver;
    bool m_stopping = false;
    // The worker's own: the decoded picture, kept while frames keep coming.
    std::vector<unsigned char> m_storage;
    JpegDecoder m_decoder;
    std::thread m_worker; // started with the first frame asked for
};

} // namespace ui
