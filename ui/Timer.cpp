// Timer: QTimer with the classic Interval and Enabled.
#include "ui/Timer.h"

namespace tollmark {

// Drives a repeating QTimer that runs only while the flag is set and the interval is above 0. Both
// setters stop it before calling update(), which starts only an idle timer, so a new interval
// takes effect.
Timer::Timer(QObject *parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (onTick)
            onTick();
        emit tick();
    });
}

void Timer::setInterval(int milliseconds)
{
    m_interval = milliseconds < 0 ? 0 : milliseconds;
    m_timer.stop();
    update();
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_timer.stop();
    update();
}

void Timer::update()
{
    if (m_enabled && m_interval > 0 && !m_timer.isActive())
        m_timer.start(m_interval);
}

} // namespace tollmark
