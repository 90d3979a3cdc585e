#include "ui/timer.h"

namespace ui {

Timer::Timer(const TimerSettings& settings, QObject* parent) : QObject(parent)
{
    // Coarse timers may fire 5% early or late; a ten-second slide would drift
    // by half a second.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Timer::tick);
    setInterval(settings.interval);
}

void Timer::setInterval(int value)
{
    value = std::max(value, 0);
    if (value == m_interval)
        return;
    m_timer.stop();
    m_interval = value;
    if (value > 0)
        m_timer.start(value);
}

void Timer::stop()
{
    m_timer.stop();
}

} // namespace ui
