#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace ui {

// When a top-level window last came on screen and when it left it: its show,
// and what the window system tells its native window (exposed or not). The
// window owns it; its controls ask it through of().
class ScreenTime final : public QObject
{
    Q_OBJECT

public:
    explicit ScreenTime(QWidget& window);

    // The one that watches that window, or null.
    static const ScreenTime* of(const QWidget& window);

    // True from the window's show until a double-click interval after it
    // came on screen: the second press of the double-click that opened it.
    bool justShown() const;
    // Milliseconds since the window last left the screen; -1 if it never did.
    qint64 msSinceLeftScreen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    QElapsedTimer m_shownAt; // restarted on show and as it comes on screen
    QElapsedTimer m_leftScreenAt;
    bool m_exposed = false;
};

} // namespace ui
