// IdleBackoff: how long an idle event pump may wait, longer the longer nothing has changed.
#pragma once

#include <chrono>

namespace tollmark {

// A loop that polls through the pump (the meter's) reads its windows after every call. Right
// after a change it should look again at once, since more tends to follow (a button appears, then
// the title changes) and the loop may need many calls to get round to what changed; for a few
// seconds after that it should stay brisk, as a change often sets off more work (the end of a
// connection takes four passes over the ribbon). Once things have been still for longer, a wait
// of a few tens of milliseconds costs nothing that matters, since every change ends a wait at
// once, and it is what keeps an idle program off the processor.
//
// The wait for a pump call that found nothing to do: none within the first Quiet after a change,
// then 1 ms, doubling every Step of stillness, up to Brisk; once the change is Settle old, the
// wait doubles every SlowStep up to Longest.
//
// The loop also pauses on its own timer (a Leave scan, a minute's count), and what changed during
// the pause it looks at only when the pause is over. So the program's own event (a timer's tick,
// a key or a click) that comes while a change is still recent makes the following calls quick
// again, as the change did; later ones do not, so a loop pausing on its timer in stillness stays
// at rest.
class IdleBackoff
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds Quiet{2};
    static constexpr std::chrono::milliseconds Step{40};
    static constexpr std::chrono::milliseconds Brisk{8};
    static constexpr std::chrono::milliseconds Settle{3000};
    static constexpr std::chrono::milliseconds SlowStep{1000};
    static constexpr std::chrono::milliseconds Longest{32};

    explicit IdleBackoff(Clock::time_point now = Clock::now()) : m_change(now), m_look(now) {}

    // Something the loop reads changed.
    void changed(Clock::time_point now) { m_change = m_look = now; }
    // The program's own event was dispatched.
    void woke(Clock::time_point now)
    {
        if (now - m_change < Settle)
            m_look = now;
    }

    std::chrono::milliseconds wait(Clock::time_point now) const
    {
        const auto still = now - m_look;
        if (still < Quiet)
            return std::chrono::milliseconds(0);
        std::chrono::milliseconds w(1);
        for (auto s = still - Quiet; s >= Step && w < Brisk; s -= Step)
            w *= 2;
        if (w < Brisk)
            return w;
        w = Brisk;
        for (auto s = now - m_change - Settle; s >= SlowStep && w < Longest; s -= SlowStep)
            w *= 2;
        return w < Longest ? w : Longest;
    }

private:
    Clock::time_point m_change; // the last change
    Clock::time_point m_look;   // the last change, or the program's event that answers it
};

} // namespace tollmark
