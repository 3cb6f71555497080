// IdleBackoff: how long an idle event pump may wait, longer the longer nothing has changed.
#pragma once

#include <chrono>

namespace tollmark {

// A loop that polls through the pump (the meter's) reads its windows after every call. Right
// after a change it should look again at once, since more tends to follow (a button appears, then
// the title changes); once things have been still for a while, a wait of a few milliseconds costs
// nothing that matters and saves the processor. The wait for a pump call that found nothing to
// do: none within the first Quiet after a change, then 1 ms, doubling every Step of stillness,
// up to Longest.
class IdleBackoff
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds Quiet{2};
    static constexpr std::chrono::milliseconds Step{40};
    static constexpr std::chrono::milliseconds Longest{8};

    explicit IdleBackoff(Clock::time_point now = Clock::now()) : m_lastChange(now) {}
    void changed(Clock::time_point now) { m_lastChange = now; }
    std::chrono::milliseconds wait(Clock::time_point now) const
    {
        auto still = now - m_lastChange;
        if (still < Quiet)
            return std::chrono::milliseconds(0);
        std::chrono::milliseconds w(1);
        for (auto s = still - Quiet; s >= Step && w < Longest; s -= Step)
            w *= 2;
        return w < Longest ? w : Longest;
    }

private:
    Clock::time_point m_lastChange;
};

} // namespace tollmark
