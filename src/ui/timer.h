#pragma once

#include "ui/layout.h"

#include <QObject>
#include <QTimer>

namespace ui {

// An invisible timer. Setting the interval it already has changes nothing, so
// a running period is not restarted; 0 or less stops it.
class Timer : public QObject
{
    Q_OBJECT

public:
    Timer(const TimerSettings& settings, QObject* parent);

    int interval() const { return m_interval; }
    void setInterval(int value);
    bool isRunning() const { return m_timer.isActive(); }
    // Milliseconds until the next tick; -1 when stopped.
    int remainingTime() const { return m_timer.remainingTime(); }
    void stop();

Q_SIGNALS:
    void tick();

private:
    QTimer m_timer;
    int m_interval = 0;
};

} // namespace ui
