// ManualClock: a clock that stands still until the test moves it.
#pragma once

#include "platform/Clock.h"

namespace tollmark {

class ManualClock : public Clock
{
public:
    explicit ManualClock(DateTime start = DateTime::fromFields(1996, 1, 15, 10, 0, 0))
        : m_now(start)
    {
    }
    DateTime Now() override { return m_now; }
    void set(DateTime when) { m_now = when; }
    void advance(long long seconds) { m_now = m_now.addSeconds(seconds); }

private:
    DateTime m_now;
};

} // namespace tollmark
