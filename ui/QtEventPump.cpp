// QtEventPump: processEvents through the dispatcher, then a short sleep or a bounded wait.
#include "ui/QtEventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimerEvent>

namespace tollmark {

namespace {

// Ends a wait: its timer wakes the dispatcher, which is all the wait needs.
class WaitBound : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::Timer)
            return QObject::event(e);
        fired = true;
        return true;
    }
    bool fired = false;
};

} // namespace

struct QtEventPump::Watch
{
    QSocketNotifier notifier;
    ReadableHandler onReadable;
    IdleBackoff backoff;
    WaitBound bound;
    bool changed = false;
    Watch(int descriptor, ReadableHandler handler)
        : notifier(descriptor, QSocketNotifier::Read), onReadable(std::move(handler))
    {
        QObject::connect(&notifier, &QSocketNotifier::activated, [this] {
            if (onReadable && onReadable())
                changed = true;
        });
    }
};

QtEventPump::QtEventPump(int idleMicroseconds) : m_idleMicroseconds(idleMicroseconds) {}
QtEventPump::~QtEventPump() = default;
QtEventPump::QtEventPump(QtEventPump &&) noexcept = default;
QtEventPump &QtEventPump::operator=(QtEventPump &&) noexcept = default;

void QtEventPump::watch(int descriptor, ReadableHandler onReadable)
{
    m_watch.reset();
    if (descriptor >= 0)
        m_watch = std::make_unique<Watch>(descriptor, std::move(onReadable));
}

void QtEventPump::DoEvents()
{
    QCoreApplication::sendPostedEvents();
    auto *dispatcher = QAbstractEventDispatcher::instance();
    bool dispatched = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
    if (!m_watch) {
        if (!dispatched && m_idleMicroseconds > 0)
            QThread::usleep(static_cast<unsigned long>(m_idleMicroseconds));
        return;
    }
    Watch &w = *m_watch;
    const auto now = IdleBackoff::Clock::now();
    if (dispatched || w.changed) {
        w.changed = false;
        w.backoff.changed(now);
        return;
    }
    const std::chrono::milliseconds wait = w.backoff.wait(now);
    if (wait.count() == 0 || !dispatcher)
        return;
    // One wait on everything the program listens to: its windows, its timers, the desktop.
    w.bound.fired = false;
    const int timer = w.bound.startTimer(wait, Qt::PreciseTimer);
    while (!w.bound.fired && !w.changed) {
        if (dispatcher->processEvents(QEventLoop::WaitForMoreEvents) && !w.bound.fired)
            break; // something of the program's own: let the caller look
    }
    w.bound.killTimer(timer);
    if (w.changed || !w.bound.fired) {
        w.changed = false;
        w.backoff.changed(IdleBackoff::Clock::now());
    }
}

} // namespace tollmark
