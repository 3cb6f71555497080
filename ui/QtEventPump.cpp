// QtEventPump: processEvents through the dispatcher, then a short sleep or a bounded wait.
#include "ui/QtEventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimerEvent>

#include <utility>

namespace tollmark {

namespace {

// Bounds a wait: its timer wakes the dispatcher, which is all the wait needs.
class WaitBound : public QObject
{
public:
    bool event(QEvent *e) override { return e->type() == QEvent::Timer || QObject::event(e); }
};

// Notes that one of the program's own events was dispatched: a timer's tick other than the
// bound's, a key or a mouse button going down.
class OwnEvents : public QObject
{
public:
    explicit OwnEvents(const QObject &bound) : m_bound(bound) {}
    bool seen = false;

protected:
    bool eventFilter(QObject *receiver, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Timer:
            seen = seen || receiver != &m_bound;
            break;
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            seen = true;
            break;
        default:
            break;
        }
        return false;
    }

private:
    const QObject &m_bound;
};

} // namespace

struct QtEventPump::Watch
{
    QSocketNotifier notifier;
    ReadableHandler onReadable;
    IdleBackoff backoff;
    WaitBound bound;
    OwnEvents own{bound};
    int timer = 0; // the bound's timer while it ticks
    std::chrono::milliseconds interval{0};
    bool changed = false;
    Watch(int descriptor, ReadableHandler handler)
        : notifier(descriptor, QSocketNotifier::Read), onReadable(std::move(handler))
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(&own);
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
    if (m_watch)
        m_watch->own.seen = false;
    QCoreApplication::sendPostedEvents();
    auto *dispatcher = QAbstractEventDispatcher::instance();
    if (!m_watch) {
        bool dispatched = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
        if (!dispatched && m_idleMicroseconds > 0)
            QThread::usleep(static_cast<unsigned long>(m_idleMicroseconds));
        return;
    }
    Watch &w = *m_watch;
    const auto now = IdleBackoff::Clock::now();
    const std::chrono::milliseconds wait = w.backoff.wait(now);
    w.changed = false;
    if (wait.count() == 0 || !dispatcher) {
        if (w.timer)
            w.bound.killTimer(std::exchange(w.timer, 0));
        if (dispatcher)
            dispatcher->processEvents(QEventLoop::AllEvents);
    } else {
        // One wait on everything the program listens to: its windows, its timers, the desktop;
        // what is pending already is dispatched without waiting. The bound ticks at the wait's
        // length for as long as that stays the same, so a call costs no timer of its own.
        if (wait != w.interval || !w.timer) {
            if (w.timer)
                w.bound.killTimer(w.timer);
            w.timer = w.bound.startTimer(wait, Qt::PreciseTimer);
            w.interval = wait;
        }
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    }
    // A change on the desktop makes the next calls quick: the loop that polls reads one window a
    // call and has more to read. The program's own event does so only while a change is recent
    // (IdleBackoff::woke): it ends a pause after which the loop looks at what changed.
    if (w.changed)
        w.backoff.changed(IdleBackoff::Clock::now());
    else if (w.own.seen)
        w.backoff.woke(IdleBackoff::Clock::now());
}

} // namespace tollmark
