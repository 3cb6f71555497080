// QtEventPump: the event pump on Qt, dispatching pending events and yielding when there are none.
#pragma once

#include "platform/EventPump.h"

namespace tollmark {

class QtEventPump : public EventPump
{
public:
    // When a call finds nothing to dispatch it sleeps `idleMicroseconds`, so a loop polling
    // through DoEvents leaves the processor to other programs.
    explicit QtEventPump(int idleMicroseconds = 1000) : m_idleMicroseconds(idleMicroseconds) {}
    void DoEvents() override;

private:
    int m_idleMicroseconds;
};

} // namespace tollmark
