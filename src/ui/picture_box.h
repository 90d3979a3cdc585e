#pragma once

#include "ui/layout.h"
#include "ui/picture_decoder.h"
#include "ui/picture_frames.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace ui {

// Shows a picture decoded from its bytes, in one of three display modes.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    // `exhausted` is told of memory the box could not have (the bytes asked
    // for) and does not return; without it such a picture just stays unshown.
    // `frames`, shared by the program's boxes, holds what is made ahead for
    // them; without it the box makes its own.
    PictureBox(const PictureBoxSettings& settings, QWidget* parent,
               std::function<void(std::size_t)> exhausted = {}, PictureFrames* frames = nullptr);
    ~PictureBox() override;

    // Takes a copy of the bytes and decodes them once; bytes that are not a
    // picture leave only the background.
    void setPicture(const unsigned char* bytes, std::size_t size);
    const QByteArray& pictureBytes() const { return m_shown.bytes; }
    // The decoded picture at its own size; null when nothing is shown. Its
    // pixels are reused by the next setPicture(): copy it to keep it.
    const QImage& picture() const;

    // The picture likely to be set next (a slideshow's next slide): it is
    // decoded and scaled ahead, off this thread and, while the box is shown,
    // once the repaint already asked for is done, so that setPicture() with
    // the same bytes has only to take it and the paint only to copy it.
    void setUpcoming(const unsigned char* bytes, std::size_t size);
    bool upcomingReady() const;

    DisplayMode mode() const { return m_mode; }
    // Where the picture is drawn inside the box, in the box's pixels.
    QRect pictureRect() const;

Q_SIGNALS:
    // The left button went down over the box: position and key state
    // (1 Ctrl, 2 Shift, 4 Alt).
    void leftButtonPressed(int x, int y, int keys);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Decoded
    {
        QByteArray bytes;
        std::vector<unsigned char> pixels; // kept from picture to picture
        JpegDecoder jpeg;                  // likewise; goes with the box
        QImage image;                      // over pixels
        Refusal refused;                   // the last decode ran out of memory

        void decode();
        void drop();
    };

    PictureFrames* frames() const;
    void prepareUpcoming();
    // The frame made ahead for the bytes on show, at this box's size.
    bool takeFrame();
    // Copies the bytes into `into`; false when there was no memory for them.
    bool copyBytes(QByteArray& into, const unsigned char* bytes, std::size_t size);
    // A refused decode of `decoded`, told at once or, from show and hide
    // events, once they are over: the report waits in a loop of its own.
    void tellRefusal(Decoded& decoded, bool later);
    void tellExhausted(std::size_t bytes, bool later);

    // Waits for the picture the box was created with; after that m_shown is
    // this thread's alone.
    void waitForDecoding() const;

    // The bytes on show; their decoded pixels only where no frame was made
    // ahead, or once picture() has asked for them.
    mutable Decoded m_shown;
    Frame m_frame; // the picture on show as it is drawn, when made ahead
    QByteArray m_upcoming;
    bool m_upcomingQueued = false;
    bool m_exhaustionQueued = false;
    DisplayMode m_mode;
    std::function<void(std::size_t)> m_exhausted;
    PictureFrames* m_frames;
    std::unique_ptr<PictureFrames> m_ownFrames; // made with the first upcoming picture
    // The picture a box is created with is decoded on a thread of its own,
    // beside whatever the program goes on to do (the launcher is built before
    // the notice is shown), unless it has been made ahead. Declared last, so
    // it is waited for before the rest goes.
    mutable std::future<void> m_decoding;
};

} // namespace ui
