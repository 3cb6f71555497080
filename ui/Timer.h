// Timer: the classic timer control with an interval, an enabled flag and a tick.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace tollmark {

// Ticks every `interval` milliseconds while enabled; an interval of 0 never ticks. Changing the
// interval of a running timer starts its count anew. The tick runs `onTick` and emits tick().
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);

    int interval() const { return m_interval; }
    void setInterval(int milliseconds);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Whether a tick is due to come (enabled with an interval above 0).
    bool running() const { return m_timer.isActive(); }

    std::function<void()> onTick;

signals:
    void tick();

private:
    void update();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = true;
};

} // namespace tollmark
