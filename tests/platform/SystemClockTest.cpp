// Tests of the system clock: local readings with the offset of the zone's standard or summer time.
#include "platform/linux/SystemClock.h"

#include "platform/testing/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace tollmark;

TEST(SystemClock, ReadsTheZonesClocksWithTheirOffsets)
{
    constexpr int Hour = 3600;
    struct Case
    {
        const char *zone;
        std::int64_t instant;
        const char *reading;
        int offset;
    } cases[] = {
        // 10 March 2024 in New York: 06:59:59 UTC is 01:59:59 EST, a second later 03:00:00 EDT.
        {"America/New_York", 1710053999, "Sun-03/10/24 01:59:59", -5 * Hour},
        {"America/New_York", 1710054000, "Sun-03/10/24 03:00:00", -4 * Hour},
        // 3 November 2024: 01:30 twice, an hour apart.
        {"America/New_York", 1730611800, "Sun-11/03/24 01:30:00", -4 * Hour},
        {"America/New_York", 1730615400, "Sun-11/03/24 01:30:00", -5 * Hour},
        // 6 October 2024 in Sydney: 02:00 AEST becomes 03:00 AEDT.
        {"Australia/Sydney", 1728143999, "Sun-10/06/24 01:59:59", 10 * Hour},
        {"Australia/Sydney", 1728144000, "Sun-10/06/24 03:00:00", 11 * Hour},
        {"UTC", 0, "Thu-01/01/70 00:00:00", 0},
    };
    SystemClock clock;
    for (const Case &c : cases) {
        ScopedTimeZone zone(c.zone);
        const DateTime t = clock.LocalTimeAt(c.instant);
        EXPECT_EQ(t.format("ddd-mm/dd/yy hh:nn:ss"), c.reading) << c.zone << " " << c.instant;
        EXPECT_EQ(t.utcOffset(), c.offset) << c.zone << " " << c.instant;
        EXPECT_EQ(t.instant(), c.instant);
    }
    ScopedTimeZone zone("Australia/Sydney");
    const std::int64_t now = std::time(nullptr);
    const std::int64_t read = clock.Now().instant();
    EXPECT_GE(read, now);
    EXPECT_LE(read, now + 2);
}
