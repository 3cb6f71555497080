// QtEventPump: processEvents through the dispatcher, a count of what happened and waits for more.
#include "ui/QtEventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>
#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <utility>

namespace tollmark {

namespace {

// Events that only draw, lay out or follow the pointer, and the socket notifiers' activations
// (a watched descriptor counts through its handler's answer): none of them changes what a loop
// looks at.
bool countsAsHappening(QEvent::Type type)
{
    switch (type) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::Expose:
    case QEvent::PlatformSurface:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
    case QEvent::DynamicPropertyChange:
    case QEvent::SockAct:
        return false;
    default:
        return true;
    }
}

// Counts the events dispatched through the pump; `bound` is the object whose timer ends a wait,
// which is no happening.
class Happenings : public QObject
{
public:
    std::uint64_t count = 0;
    int dispatching = 0; // calls of the pump under way, nested ones included
    const QObject *bound = nullptr;

protected:
    bool eventFilter(QObject *receiver, QEvent *e) override
    {
        if (dispatching > 0 && receiver != bound && countsAsHappening(e->type()))
            ++count;
        return false;
    }
};

// The timers that end waits, one a wait, each ticking once: a wait ends when its own has ticked,
// also when a wait nested inside it (a handler's) took the tick in.
class WaitBound : public QObject
{
public:
    int start(std::chrono::milliseconds limit)
    {
        return startTimer(std::min(limit, std::chrono::milliseconds(INT_MAX)), Qt::PreciseTimer);
    }
    // Whether `timer` has ticked; it is forgotten then.
    bool ticked(int timer)
    {
        auto it = std::find(m_ticked.begin(), m_ticked.end(), timer);
        if (it == m_ticked.end())
            return false;
        m_ticked.erase(it);
        return true;
    }
    void stop(int timer)
    {
        if (!ticked(timer))
            killTimer(timer);
    }

protected:
    void timerEvent(QTimerEvent *e) override
    {
        killTimer(e->timerId());
        m_ticked.push_back(e->timerId());
    }

private:
    std::vector<int> m_ticked;
};

struct Watch
{
    int descriptor;
    QtEventPump::ReadableHandler onReadable;
    std::unique_ptr<QSocketNotifier> notifier;
};

} // namespace

struct QtEventPump::State
{
    Happenings happenings;
    WaitBound bound;
    std::vector<std::unique_ptr<Watch>> watches;
    int quietCalls = 0;          // DoEvents calls in a row that found nothing
    std::uint64_t lastCount = 0; // the count the last DoEvents left

    State()
    {
        happenings.bound = &bound;
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(&happenings);
    }

    bool dispatch(QEventLoop::ProcessEventsFlags flags)
    {
        ++happenings.dispatching;
        QCoreApplication::sendPostedEvents();
        auto *dispatcher = QAbstractEventDispatcher::instance();
        const bool dispatched = dispatcher && dispatcher->processEvents(flags);
        --happenings.dispatching;
        return dispatched;
    }

    // Dispatches until the count leaves `seen` or `bound` has passed.
    void waitFrom(std::uint64_t seen, std::chrono::milliseconds limit)
    {
        quietCalls = 0;
        if (happenings.count != seen || !QAbstractEventDispatcher::instance())
            return;
        const int timer = limit != Unbounded ? bound.start(limit) : 0;
        bool ended = false;
        while (happenings.count == seen && !ended) {
            dispatch(QEventLoop::WaitForMoreEvents);
            ended = timer && bound.ticked(timer);
        }
        if (timer && !ended)
            bound.stop(timer);
    }
};

QtEventPump::QtEventPump() : m_state(std::make_unique<State>()) {}
QtEventPump::~QtEventPump() = default;

void QtEventPump::watch(int descriptor, ReadableHandler onReadable)
{
    unwatch(descriptor);
    if (descriptor < 0)
        return;
    auto w = std::make_unique<Watch>(
        Watch{descriptor, std::move(onReadable),
              std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read)});
    Watch *raw = w.get();
    Happenings *happenings = &m_state->happenings;
    QObject::connect(raw->notifier.get(), &QSocketNotifier::activated, [raw, happenings] {
        if (raw->onReadable && raw->onReadable())
            ++happenings->count;
    });
    m_state->watches.push_back(std::move(w));
}

void QtEventPump::unwatch(int descriptor)
{
    auto &watches = m_state->watches;
    watches.erase(std::remove_if(
                      watches.begin(), watches.end(),
                      [&](const std::unique_ptr<Watch> &w) { return w->descriptor == descriptor; }),
                  watches.end());
}

void QtEventPump::DoEvents()
{
    State &s = *m_state;
    const std::uint64_t before = s.happenings.count;
    s.dispatch(QEventLoop::AllEvents);
    if (s.happenings.count != s.lastCount) {
        s.lastCount = s.happenings.count;
        s.quietCalls = 0;
        return;
    }
    if (++s.quietCalls >= CallsBeforeNap) {
        s.waitFrom(before, Nap);
        s.lastCount = s.happenings.count;
    }
}

std::uint64_t QtEventPump::Happened() const
{
    return m_state->happenings.count;
}

void QtEventPump::WaitForChange(std::uint64_t seen, std::chrono::milliseconds bound)
{
    State &s = *m_state;
    s.dispatch(QEventLoop::AllEvents);
    s.waitFrom(seen, bound);
    s.lastCount = s.happenings.count;
}

} // namespace tollmark
