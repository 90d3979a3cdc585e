#pragma once

#include "ui/layout.h"
#include "ui/services.h"

#include <QByteArray>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class ScreenTime;
class Timer;

// A top-level window built from its layout, with its controls found by name.
class Window : public QWidget
{
    Q_OBJECT

public:
    // Creates the window hidden with every control of the layout, starts its
    // timers and binds its events. Null when the window cannot be created.
    static std::unique_ptr<Window> build(const WindowLayout& layout, const Services& services);

    const WindowLayout& layout() const { return m_layout; }

    QByteArray title() const { return m_title; }
    void setTitle(const QByteArray& title);

    // The control of that name and kind, or null.
    template <class T> T* control(const char* name) const
    {
        const auto it = m_controls.find(name);
        return it == m_controls.end() ? nullptr : qobject_cast<T*>(it->second);
    }

    // Runs the handler bound to the created event, if any.
    void raiseCreated();

    // What showCentred() has to wait for, done ahead: the native window, and
    // the window manager asked for the frame it will add. Once is enough.
    void prepareToShow();
    // Shows the window centred on its screen with exactly its layout's outer
    // size, frame and title bar included.
    void showCentred();
    // Where the frame's top-left corner goes when centred.
    QPoint centredPosition() const;
    // The frame's top-left corner for a window of that outer size: centred on
    // the screen, moved into the work area where that alone would leave part
    // of it off; where it cannot fit, the work area's left or top edge, so
    // that the title bar and the most of the window stay on screen.
    static QPoint centredPosition(const QRect& screen, const QRect& workArea, QSize outer);

    // True from the window's show until a double-click interval after it
    // came on screen: the second press of the double-click that opened it.
    bool justShown() const;
    // Whether the window is on screen: shown, and neither minimised nor
    // hidden by the window manager (which leaves it visible to Qt).
    bool onScreen() const;
    // Milliseconds since the window last left the screen; -1 if it never did.
    qint64 msSinceLeftScreen() const;

    void stopTimers();

    // Called when a close request has been granted, before anything is torn down.
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit Window(const WindowLayout& layout);
    // The steps of build(), in this order.
    bool makeControls(const Services& services);
    void nameBarsByLabels();
    void orderTabStops();
    void makeTimers();
    bool bindEvents(const Services& services);
    // Once the window manager has framed the shown window: the outer size and
    // the place its layout gives it, with the real frame (from event()).
    void fitFrame();
    // The frame the window system announced (device pixels), whenever it does:
    // the outer size again, and the centre while the person has not moved it.
    void frameAnnounced(QMargins frame);
    // Sets the client area's size and place for a frame of these margins
    // (logical pixels), the frame's top-left corner centred.
    void placeInFrame(const QMarginsF& frame);
    // Notes a move that neither this window nor the window manager's framing
    // made: the person's, after which the window is never moved again. Moves
    // before the frame is known are all the window manager's.
    void noteMove();

    const WindowLayout& m_layout;
    QByteArray m_title;
    std::map<std::string, QObject*> m_controls;
    Handler m_created;
    std::function<void()> m_closeHandler;
    bool m_frameFitted = false; // the real frame has been seen and the window fitted to it
    bool m_prepared = false;
    bool m_frameAsked = false; // the window manager will announce the frame
    bool m_movedByPerson = false;
    bool m_frameShadowed = false; // its frame draws a shadow: Qt's reading of it is no frame
    // Where the client area was put, each with the frame's left and top edges
    // as then known: a move there is still this window's or its framing.
    std::vector<std::pair<QPoint, QPoint>> m_placedAt;
    std::unique_ptr<QObject> m_frameWatch;
    ScreenTime* m_screenTime; // a child
};

} // namespace ui
