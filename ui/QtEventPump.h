// QtEventPump: the event pump on Qt, dispatching pending events and yielding when there are none.
#pragma once

#include "platform/EventPump.h"
#include "ui/IdleBackoff.h"

#include <functional>
#include <memory>

class QSocketNotifier;
class QObject;

namespace tollmark {

class QtEventPump : public EventPump
{
public:
    // When a call finds nothing to dispatch it sleeps `idleMicroseconds`, so a loop polling
    // through DoEvents leaves the processor to other programs.
    //
    // A loop that never returns to Qt's own event loop (the meter's, inside its window's load)
    // keeps everything going through DoEvents: input, painting, timers, posted events and
    // deferred deletions. An object that an event handler dispatched here gave to deleteLater
    // goes at the next call; one that the code running the loop gave itself stays until an event
    // loop outside that code runs again, as Qt keeps objects alive while code that may still use
    // them runs.
    explicit QtEventPump(int idleMicroseconds = 1000);
    ~QtEventPump() override;
    QtEventPump(QtEventPump &&) noexcept;
    QtEventPump &operator=(QtEventPump &&) noexcept;

    // Waits instead of sleeping. Once a descriptor is watched (the desktop connection's), a call
    // that finds nothing to dispatch waits in one wait on the program's own events and that
    // descriptor, and returns as soon as either has something. `onReadable` is called when the
    // descriptor is readable and answers whether something changed (DesktopClient's
    // processIncoming()). The wait is bounded by IdleBackoff: none right after a change (or
    // after the program's own event that ends a pause soon after one), a few milliseconds while
    // a change is recent and a few tens once things have been still for seconds, so that a loop
    // reading a copy of the window tree after each call sees a change at once and still costs
    // next to nothing.
    using ReadableHandler = std::function<bool()>;
    void watch(int descriptor, ReadableHandler onReadable);
    void DoEvents() override;

private:
    struct Watch;
    int m_idleMicroseconds;
    std::unique_ptr<Watch> m_watch;
};

} // namespace tollmark
