// ManualClock: a clock that stands still until the test moves it.
#pragma once

#include "platform/Clock.h"
#include "platform/linux/SystemClock.h"

#include <cstdint>

namespace tollmark {

// A clock at a fixed offset from UTC (that of the moment it was set to; 0 for a moment made from
// fields), or, made with Zone::Local, in the process's time zone (TZ; a test sets it with
// ScopedTimeZone), whose offset changes as summer time begins and ends. It moves only by set() and
// advance(), which move the instant: a clock in a zone then reads what the zone's clocks read.
class ManualClock : public Clock
{
public:
    enum class Zone
    {
        Fixed,
        Local,
    };

    explicit ManualClock(DateTime start = DateTime::fromFields(1996, 1, 15, 10, 0, 0),
                         Zone zone = Zone::Fixed)
        : m_zone(zone)
    {
        set(start);
    }
    DateTime Now() override { return LocalTimeAt(m_instant); }
    DateTime LocalTimeAt(std::int64_t instant) override
    {
        return m_zone == Zone::Local ? SystemClock().LocalTimeAt(instant)
                                     : DateTime::fromInstant(instant, m_offset);
    }
    // To the instant of `when`; a fixed clock takes its offset too.
    void set(DateTime when)
    {
        m_instant = when.instant();
        m_offset = when.utcOffset();
    }
    void advance(long long seconds) { m_instant += seconds; }

private:
    Zone m_zone;
    std::int64_t m_instant = 0;
    int m_offset = 0;
};

} // namespace tollmark
