// Tests of the rate model: prime time, the connection split and its bookings, counts and amounts.
#include "meter/RateModel.h"

#include "platform/testing/TestContext.h"
#include "tests/meter/MeterTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace tollmark;

namespace {

// 15 Jan 1996 is a Monday.
DateTime at(int day, int hour, int minute, int second = 0)
{
    return DateTime::fromFields(1996, 1, day, hour, minute, second);
}
constexpr int Mon = 15, Tue = 16, Wed = 17, Fri = 19, Sat = 20, Sun = 21;

Currency money(std::int64_t raw)
{
    return Currency::fromRaw(raw);
}

} // namespace

TEST(RateModel, PrimeDaysAndHours)
{
    struct Case
    {
        DateTime moment;
        bool primeDay;
        bool primeHours;
    } cases[] = {
        {at(Mon, 8, 0, 0), true, true},    {at(Mon, 19, 0, 0), true, true},
        {at(Mon, 7, 59, 59), true, false}, {at(Mon, 19, 0, 1), true, false},
        {at(Fri, 12, 0), true, true},      {at(Sat, 12, 0), false, true},
        {at(Sun, 0, 0), false, false},     {at(Tue, 23, 59, 59), true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsPrimeDay(c.moment), c.primeDay) << c.moment.format("ddd hh:nn:ss");
        EXPECT_EQ(IsPrimeHours(c.moment), c.primeHours) << c.moment.format("ddd hh:nn:ss");
    }
    EXPECT_EQ(TimeOfDayDifference(at(Mon, 10, 0), at(Tue, 9, 30)), -1800);
}

TEST(RateModel, ConnectionSplitInMinutesAndSeconds)
{
    struct Case
    {
        const char *what;
        DateTime start, end;
        // Basic: minutes, the added minute included; network: seconds, the added second included.
        double basicTotal, basicPrime;
        std::int64_t networkTotal, networkPrime;
    } cases[] = {
        {"prime only", at(Mon, 10, 0), at(Mon, 10, 30), 31, 31, 1801, 1800},
        {"into the evening", at(Mon, 18, 30), at(Mon, 19, 30), 61, 31, 3601, 1800},
        {"into the morning", at(Mon, 7, 30), at(Mon, 8, 30), 61, 31, 3601, 1800},
        {"around prime time", at(Mon, 7, 0), at(Mon, 20, 0), 781, 0, 46801, 0},
        {"weekend", at(Sat, 10, 0), at(Sat, 11, 0), 61, 0, 3601, 0},
        {"exactly 19:00:00", at(Mon, 19, 0, 0), at(Mon, 19, 30), 31, 1, 1801, 0},
        {"seconds", at(Mon, 10, 0, 0), at(Mon, 10, 0, 30), 1.5, 1.5, 31, 30},
        // Past midnight: the real time, each day's piece priced by its own weekday and hours.
        {"Friday night into Saturday", at(Fri, 23, 30), at(Sat, 0, 30), 61, 0, 3601, 0},
        {"evening to next morning", at(Mon, 18, 50), at(Tue, 8, 10), 801, 21, 48001, 1200},
        {"over a weekend", at(Fri, 18, 50), at(Mon + 7, 8, 10), 3681, 21, 220801, 1200},
        {"Sunday night into Monday", at(Sun, 23, 0), at(Mon + 7, 9, 0), 601, 61, 36001, 3600},
        {"two days", at(Mon, 10, 0), at(Wed, 10, 0), 2881, 1321, 172801, 79200},
        // Three weeks: 14 whole weekdays of 11 hours between 9 hours on the first Monday and 2 on
        // the last.
        {"three weeks", at(Mon, 10, 0), at(Mon + 21, 10, 0), 30241, 9901, 1814401, 594000},
        {"starting at 19:00:00 past midnight", at(Mon, 19, 0), at(Tue, 1, 0), 361, 1, 21601, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ConnectionSplit basic = SplitConnection(c.start, c.end, 60, true);
        EXPECT_DOUBLE_EQ(static_cast<double>(basic.total) / 60.0, c.basicTotal);
        EXPECT_DOUBLE_EQ(static_cast<double>(basic.prime) / 60.0, c.basicPrime);
        const ConnectionSplit network = SplitConnection(c.start, c.end, 1, false);
        EXPECT_EQ(network.total, c.networkTotal);
        EXPECT_EQ(network.prime, c.networkPrime);
    }
}

TEST(RateModel, ConnectionChargesAreBookedNonPrimeFirstAndEmptyTheirStamps)
{
    struct Case
    {
        const char *what;
        DateTime start, end;
        Currency basicPrime, basicOff, networkPrime, networkOff;
        std::vector<Booked> booked;
    } cases[] = {
        {"prime only",
         at(Mon, 10, 0),
         at(Mon, 10, 30),
         money(60000),
         money(60000),
         money(0),
         money(0),
         {{"Prime-Time Basic Charges", 31000}}},
        {"both parts",
         at(Mon, 18, 30),
         at(Mon, 19, 30),
         money(60000),
         money(30000),
         money(24000),
         money(12000),
         {{"Non-Prime Basic Charges", 15000},
          {"Prime-Time Basic Charges", 31000},
          {"Non-Prime Network Charges", 6003},
          {"Prime-Time Network Charges", 12000}}},
        // The one non-prime second is below the log book's smallest entry.
        {"network in prime time",
         at(Mon, 10, 0),
         at(Mon, 10, 30),
         money(0),
         money(0),
         money(24000),
         money(12000),
         {{"Prime-Time Network Charges", 12000}}},
        {"zero rates", at(Mon, 10, 0), at(Mon, 10, 30), money(0), money(0), money(0), money(0), {}},
        {"past midnight",
         at(Fri, 23, 30),
         at(Sat, 0, 30),
         money(60000),
         money(30000),
         money(24000),
         money(12000),
         {{"Non-Prime Basic Charges", 30500}, {"Non-Prime Network Charges", 12003}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestContext test;
        Shared &shared = test.shared;
        shared.BasicPrime = c.basicPrime;
        shared.BasicOff = c.basicOff;
        shared.NetworkPrime = c.networkPrime;
        shared.NetworkOff = c.networkOff;
        shared.BasicStart = c.start;
        shared.NetworkStart = c.start;
        test.clock.set(c.end);
        BookBasicCharges(test.context);
        BookNetworkCharges(test.context);
        EXPECT_EQ(bookedIn(test.programFolder.path()), c.booked);
        EXPECT_FALSE(shared.BasicStart);
        EXPECT_FALSE(shared.NetworkStart);
    }
}

TEST(RateModel, StartedMinutesRoundHalvesToEven)
{
    const DateTime start = at(Mon, 10, 0);
    struct Case
    {
        std::int64_t seconds;
        int minutes;
    } cases[] = {{0, 1},   {29, 1},  {30, 2},  {90, 2},   {91, 3},
                 {149, 3}, {150, 4}, {210, 4}, {-600, 1}, {86400 * 30, 32767}};
    for (const Case &c : cases)
        EXPECT_EQ(StartedMinuteCount(start, start.addSeconds(c.seconds)), c.minutes) << c.seconds;
    // Dates count: a stay over midnight goes on counting.
    EXPECT_EQ(StartedMinuteCount(at(Mon, 23, 59), at(Tue, 0, 4)), 6);
}

TEST(RateModel, TerminalMinutesCountTheSecondsThatReallyPassed)
{
    Shared shared;
    TerminalMinuteCount count;
    const DateTime start = at(Mon, 10, 0, 50);
    // "Start": the first minute at once.
    shared.MeterMinutes = 1;
    shared.SegmentStart = start;
    struct Pass
    {
        std::int64_t at; // seconds after the start
        int minutes;
        std::int64_t carried;
    } passes[] = {
        {0, 1, 0},    {20, 1, 20}, {59, 1, 59},
        {60, 2, 0},   {61, 2, 1},  {250, 5, 10}, // a pause of over three minutes loses nothing
        {240, 5, 10},                            // the clock set back adds nothing
        {280, 5, 50},
    };
    for (const Pass &p : passes) {
        count.advance(shared, start.addSeconds(p.at));
        EXPECT_EQ(shared.MeterMinutes, p.minutes) << p.at;
        EXPECT_EQ(count.carriedSeconds(), p.carried) << p.at;
        EXPECT_EQ(shared.SegmentStart, start.addSeconds(p.at));
    }

    // "Stop" books and clears the count; the seconds left over carry into the next "Start".
    shared.MeterMinutes = 1;
    shared.SegmentStart = start.addSeconds(1000);
    count.advance(shared, start.addSeconds(1010));
    EXPECT_EQ(shared.MeterMinutes, 2);
    EXPECT_EQ(count.carriedSeconds(), 0);
}

TEST(RateModel, SurchargeAmountsRatesAndCaptions)
{
    EXPECT_EQ(SurchargeAmount(3, money(48000)), money(2400));
    EXPECT_EQ(SurchargeAmount(1, money(100)), money(2)); // 0.00016667 rounds to 0.0002
    EXPECT_EQ(SurchargeAmount(1, money(30)), money(0));  // 0.00005 is a half: to even
    EXPECT_EQ(SurchargeAmount(1, money(90)), money(2));  // 0.00015 is a half: to even
    EXPECT_EQ(SurchargeAmount(125, money(60000)), money(125000));

    Shared shared;
    shared.ExtendedRate = money(1);
    shared.PremiumRate = money(2);
    shared.CBRate = money(3);
    shared.NewsRate = money(4);
    shared.SpecialRate = money(5);
    EXPECT_EQ(SurchargeRate(shared, SurchargeKind::Extended), money(1));
    EXPECT_EQ(SurchargeRate(shared, SurchargeKind::Premium), money(2));
    EXPECT_EQ(SurchargeRate(shared, SurchargeKind::CB), money(3));
    EXPECT_EQ(SurchargeRate(shared, SurchargeKind::News), money(4));
    EXPECT_EQ(SurchargeRate(shared, SurchargeKind::Special), money(5));

    EXPECT_EQ(RunningCaption(3, money(2400)), "03m $0.24");
    EXPECT_EQ(RunningCaption(125, money(125000)), "125m $12.50");
    EXPECT_EQ(RunningCaption(12, money(12345678)), "12m $1,234.57");
}
