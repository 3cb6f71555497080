// EventPump: "process pending window events", the way long waits stay responsive and sleep.
#pragma once

#include <chrono>
#include <cstdint>

namespace tollmark {

class EventPump
{
public:
    // How long a wait may last at most when nothing bounds it.
    static constexpr std::chrono::milliseconds Unbounded = std::chrono::milliseconds::max();

    virtual ~EventPump() = default;
    // Dispatches the window events that are pending, then returns without waiting for more. A
    // loop that calls nothing else still never keeps a core busy: once it has called many times
    // in a row with nothing happening, a call that finds nothing waits a little for something.
    virtual void DoEvents() = 0;
    // Counts what has happened that a loop polling through the pump may need to look at again:
    // a change of what it reads (the desktop's windows, a child program's end) and the
    // program's own events (a timer's tick, a key, a click). It only ever grows.
    virtual std::uint64_t Happened() const = 0;
    // Dispatches what is pending; when that leaves Happened() at `seen` (an earlier reading of
    // it), sleeps until something happens or `bound` has passed.
    virtual void WaitForChange(std::uint64_t seen, std::chrono::milliseconds bound) = 0;
};

// Where a polling loop starts each look at what it polls. A look that begins when nothing has
// happened since the previous one began would only see again what that one saw, so the loop
// sleeps here instead until something happens; `bound` limits the sleep of a loop that also
// watches the clock. The first call of a loop never sleeps.
class PollRest
{
public:
    explicit PollRest(EventPump &pump, std::chrono::milliseconds bound = EventPump::Unbounded)
        : m_pump(pump), m_bound(bound)
    {
    }
    void operator()()
    {
        if (m_looked && m_pump.Happened() == m_seen)
            m_pump.WaitForChange(m_seen, m_bound);
        m_seen = m_pump.Happened();
        m_looked = true;
    }

private:
    EventPump &m_pump;
    std::chrono::milliseconds m_bound;
    std::uint64_t m_seen = 0;
    bool m_looked = false;
};

} // namespace tollmark
