// QtEventPump: the event pump on Qt, dispatching pending events and yielding when there are none.
#pragma once

#include "platform/EventPump.h"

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
    explicit QtEventPump(int idleMicroseconds = 1000) : m_idleMicroseconds(idleMicroseconds) {}
    void DoEvents() override;

private:
    int m_idleMicroseconds;
};

} // namespace tollmark
