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
