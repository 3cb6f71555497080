// CallbackPump: an event pump that counts its calls and runs what the test gives it.
#pragma once

#include "platform/EventPump.h"

#include <functional>

namespace tollmark {

// Tests drive time and the other programs from here: each DoEvents runs `step` (advance a manual
// clock, let a simulated client act, press a button). The count lets a test bound a loop. Every
// step may change anything, so each counts as a happening, and a wait for a change is one step.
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
    std::uint64_t Happened() const override { return static_cast<std::uint64_t>(calls); }
    void WaitForChange(std::uint64_t, std::chrono::milliseconds) override { DoEvents(); }
};

} // namespace tollmark
