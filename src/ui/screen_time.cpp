/*
 * Times a window's arrivals on and departures from the screen through event filters on the widget
 * and, from its first Show with a native window, on that window too. eventFilter() restarts the
 * two clocks and the queries read them; events are passed on, not consumed.
 */
#include "ui/screen_time.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

namespace ui {

ScreenTime::ScreenTime(QWidget& window) : QObject(&window), m_window(window)
{
    window.installEventFilter(this);
}

const ScreenTime* ScreenTime::of(const QWidget& window)
{
    return window.findChild<const ScreenTime*>(QString(), Qt::FindDirectChildrenOnly);
}

bool ScreenTime::justShown() const
{
    return m_shownAt.isValid() &&
           !m_shownAt.hasExpired(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

qint64 ScreenTime::msSinceLeftScreen() const
{
    return m_leftScreenAt.isValid() ? m_leftScreenAt.elapsed() : -1;
}

bool ScreenTime::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::Show) {
        m_shownAt.start();
        // Expose reaches the native window only, not the widget.
        if (QWindow* native = m_window.windowHandle())
            native->installEventFilter(this);
    } else if (event->type() == QEvent::Expose && watched == m_window.windowHandle()) {
        const bool exposed = m_window.windowHandle()->isExposed();
        // Only a change of state restarts a clock; a repeated Expose in the same state leaves it
        // running.
        if (exposed && !m_exposed)
            m_shownAt.start();
        else if (!exposed && m_exposed)
            m_leftScreenAt.start();
        m_exposed = exposed;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
