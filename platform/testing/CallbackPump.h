// CallbackPump: an event pump that counts its calls and runs what the test gives it.
#pragma once

#include "platform/EventPump.h"

#include <functional>

namespace tollmark {

// Tests drive time and the other programs from here: each DoEvents runs `step` (advance a manual
// clock, let a simulated client act, press a button). The count lets a test bound a loop.
class CallbackPump : public EventPump
{
public:
    std::function<void()> step;
    long long calls = 0;

    void DoEvents() override
    {
        ++calls;
        if (step)
            step();
    }
};

} // namespace tollmark
