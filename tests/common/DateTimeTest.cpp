// Tests of DateTime: calendar arithmetic and the patterns the system writes.
#include "common/DateTime.h"

#include <gtest/gtest.h>

using namespace tollmark;

TEST(DateTime, PatternsOfTheSystem)
{
    DateTime t = DateTime::fromFields(1996, 1, 15, 9, 5, 7);
    struct Case
    {
        const char *pattern;
        const char *text;
    };
    for (Case c : {Case{"ddd-mm/dd/yy", "Mon-01/15/96"},
                   {"hh:mm", "09:05"},
                   {"hmmss", "90507"},
                   {"h:mm:ss", "9:05:07"},
                   {"mmm", "Jan"},
                   {"ddmmmyy", "15Jan96"},
                   {"dd/mm/yyyy", "15/01/1996"}})
        EXPECT_EQ(t.format(c.pattern), c.text) << c.pattern;
    EXPECT_EQ(DateTime::fromFields(2026, 12, 20, 17, 5, 0).format("ddd-mm/dd/yy hh:mm"),
              "Sun-12/20/26 17:05");
    EXPECT_EQ(DateTime::fromFields(2000, 2, 29, 23, 59, 59).format("ddd-mm/dd/yy hmmss"),
              "Tue-02/29/00 235959");
    EXPECT_EQ(DateTime::fromFields(2005, 7, 4).format("ddmmmyy"), "04Jul05");
}

TEST(DateTime, WeekdaysAndMonths)
{
    EXPECT_EQ(DateTime::fromFields(1996, 1, 15).weekday(), DateTime::Monday);
    EXPECT_EQ(DateTime::fromFields(1996, 1, 20).weekday(), DateTime::Saturday);
    EXPECT_EQ(DateTime::fromFields(1899, 12, 30).weekday(), DateTime::Saturday);
    EXPECT_EQ(DateTime::fromFields(2026, 12, 20).weekday(), DateTime::Sunday);
    const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(DateTime::fromFields(1996, m, 1).format("mmm"), months[m - 1]);
}

TEST(DateTime, ArithmeticCarriesAcrossDaysMonthsAndYears)
{
    DateTime t = DateTime::fromFields(1996, 12, 31, 23, 59, 30);
    DateTime u = t.addSeconds(45);
    EXPECT_EQ(u, DateTime::fromFields(1997, 1, 1, 0, 0, 15));
    EXPECT_EQ(t.secondsTo(u), 45);
    EXPECT_EQ(u.secondsTo(t), -45);
    EXPECT_EQ(DateTime::fromFields(1996, 3, 1).addSeconds(-1),
              DateTime::fromFields(1996, 2, 29, 23, 59, 59));
    EXPECT_EQ(DateTime::fromFields(1996, 13, 1), DateTime::fromFields(1997, 1, 1));
    EXPECT_EQ(DateTime::fromFields(1996, 1, 15, 10, 0, 75),
              DateTime::fromFields(1996, 1, 15, 10, 1, 15));
    EXPECT_EQ(t.secondOfDay(), 86370);
    EXPECT_LT(t, u);
}

// A reading carries its offset from UTC: the real time between two readings is that of their
// instants, also where the clocks were changed in between, and the reading itself stays what the
// clock showed.
TEST(DateTime, ReadingsWithTheirOffsetTellTheRealTimeBetweenThem)
{
    constexpr int Hour = 3600;
    // 10 March 2024 in New York: 01:59:50 EST, then 03:00:10 EDT.
    const DateTime before = DateTime::fromFields(2024, 3, 10, 1, 59, 50).withUtcOffset(-5 * Hour);
    const DateTime after = DateTime::fromFields(2024, 3, 10, 3, 0, 10).withUtcOffset(-4 * Hour);
    EXPECT_EQ(before.instant(), 1710053990);
    EXPECT_EQ(before.secondsTo(after), 20);
    EXPECT_EQ(after.secondsTo(before), -20);
    EXPECT_LT(before, after);
    EXPECT_EQ(after.format("ddd-mm/dd/yy hh:mm:ss"), "Sun-03/10/24 03:00:10");
    EXPECT_EQ(DateTime::fromInstant(after.instant(), -4 * Hour), after);
    // The same reading at another offset is another moment.
    EXPECT_NE(before, before.withUtcOffset(-4 * Hour));
    EXPECT_EQ(before.withUtcOffset(-4 * Hour).secondsTo(before), Hour);
    // 01:30 read twice on 3 November 2024: first in summer time, an hour later in standard time.
    const DateTime first = DateTime::fromFields(2024, 11, 3, 1, 30).withUtcOffset(-4 * Hour);
    const DateTime second = first.withUtcOffset(-5 * Hour);
    EXPECT_LT(first, second);
    EXPECT_EQ(first.format("hh:mm"), second.format("hh:mm"));
    // Moving keeps the offset; a reading from fields alone has none.
    EXPECT_EQ(first.addSeconds(60).utcOffset(), -4 * Hour);
    EXPECT_EQ(DateTime::fromFields(1970, 1, 1, 0, 0, 1).instant(), 1);
    EXPECT_EQ(DateTime::fromInstant(-1, 0), DateTime::fromFields(1969, 12, 31, 23, 59, 59));
}
