// EventPump: "process pending window events", the way long waits stay responsive.
#pragma once

namespace tollmark {

class EventPump
{
public:
    virtual ~EventPump() = default;
    // Dispatches the window events that are pending, then returns. When none were pending the
    // implementation may yield the processor briefly, so a loop that polls through DoEvents never
    // keeps a core busy.
    virtual void DoEvents() = 0;
};

} // namespace tollmark
