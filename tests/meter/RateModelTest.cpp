// Tests of the rate model: prime time, the connection split and its bookings, counts and amounts.
#include "meter/RateModel.h"

#include "platform/testing/ScopedTimeZone.h"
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

// A reading of a clock `utcOffset` seconds ahead of UTC.
DateTime inZone(int year, int month, int day, int hour, int minute, int second, int utcOffset)
{
    return DateTime::fromFields(year, month, day, hour, minute, second).withUtcOffset(utcOffset);
}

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
}

TEST(RateModel, ConnectionTimeInMinutesAndSeconds)
{
    struct Case
    {
        const char *what;
        DateTime start, end;
        // Basic: minutes, the added minute included; network: seconds, the added second included.
        double basicTotal, basicPrime;
        double networkTotal, networkPrime;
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
        {"Thursday night into Friday", at(Fri - 1, 23, 0), at(Fri, 9, 0), 601, 61, 36001, 3600},
        {"over a weekend", at(Fri, 18, 50), at(Mon + 7, 8, 10), 3681, 21, 220801, 1200},
        {"two days", at(Mon, 10, 0), at(Wed, 10, 0), 2881, 1321, 172801, 79200},
        // Three weeks: 14 whole weekdays of 11 hours between 9 hours on the first Monday and 2 on
        // the last.
        {"three weeks", at(Mon, 10, 0), at(Mon + 21, 10, 0), 30241, 9901, 1814401, 594000},
        {"starting at 19:00:00 past midnight", at(Mon, 19, 0), at(Tue, 1, 0), 361, 1, 21601, 0},
        // Begun on a weekend: wholly non-prime, Monday's prime hours included.
        {"Sunday night into Monday", at(Sun, 23, 0), at(Mon + 7, 9, 0), 601, 0, 36001, 0},
        {"Saturday into Monday noon", at(Sat, 10, 0), at(Mon + 7, 12, 0), 3001, 0, 180001, 0},
        {"Sunday into Tuesday", at(Sun, 20, 0), at(Tue + 7, 9, 0), 2221, 0, 133201, 0},
    };
    ManualClock clock;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ConnectionTime time = MeasureConnection(clock, c.start, c.end);
        EXPECT_DOUBLE_EQ(BasicMinutes(time).total, c.basicTotal);
        EXPECT_DOUBLE_EQ(BasicMinutes(time).prime, c.basicPrime);
        EXPECT_EQ(NetworkSeconds(time).total, c.networkTotal);
        EXPECT_EQ(NetworkSeconds(time).prime, c.networkPrime);
    }
}

// Connections across the changes of the clocks, north and south of the equator, on a clock in
// each zone: the time is what really passed, the prime part what the local clock showed.
TEST(RateModel, ConnectionsAcrossClockChangesCountTheTimeThatReallyPassed)
{
    constexpr int Hour = 3600;
    struct Case
    {
        const char *what;
        const char *zone;
        DateTime start, end; // as the zone's clocks read them, with their offsets
        double basicTotal, basicPrime;
        double networkTotal, networkPrime;
    } cases[] = {
        // New York: 10 March 2024, 02:00 EST becomes 03:00 EDT; 3 November 2024, 02:00 EDT
        // becomes 01:00 EST. Both are Sundays.
        {"spring, New York", "America/New_York", inZone(2024, 3, 10, 1, 59, 45, -5 * Hour),
         inZone(2024, 3, 10, 3, 0, 5, -4 * Hour), 20 / 60.0 + 1, 0, 21, 0},
        {"autumn, New York", "America/New_York", inZone(2024, 11, 3, 1, 59, 45, -4 * Hour),
         inZone(2024, 11, 3, 1, 0, 5, -5 * Hour), 20 / 60.0 + 1, 0, 21, 0},
        // Sydney: 6 October 2024, 02:00 AEST becomes 03:00 AEDT; 7 April 2024, 03:00 AEDT
        // becomes 02:00 AEST.
        {"spring, Sydney", "Australia/Sydney", inZone(2024, 10, 6, 1, 59, 45, 10 * Hour),
         inZone(2024, 10, 6, 3, 0, 5, 11 * Hour), 20 / 60.0 + 1, 0, 21, 0},
        {"autumn, Sydney", "Australia/Sydney", inZone(2024, 4, 7, 2, 59, 45, 11 * Hour),
         inZone(2024, 4, 7, 2, 0, 5, 10 * Hour), 20 / 60.0 + 1, 0, 21, 0},
        // From Friday evening over a change and two midnights to Monday morning, where the
        // clocks show 63 hours: 64 really passed in New York's autumn, 62 in Sydney's spring; an
        // hour of prime time on Friday and one on Monday.
        {"a weekend's change, New York", "America/New_York",
         inZone(2024, 11, 1, 18, 0, 0, -4 * Hour), inZone(2024, 11, 4, 9, 0, 0, -5 * Hour), 3841,
         121, 230401, 7200},
        {"a weekend's change, Sydney", "Australia/Sydney", inZone(2024, 10, 4, 18, 0, 0, 10 * Hour),
         inZone(2024, 10, 7, 9, 0, 0, 11 * Hour), 3721, 121, 223201, 7200},
        // Cairo: at midnight after Thursday 31 October 2024 the clocks go back to 23:00, so the
        // clock reads Thursday's last hour twice.
        {"a change at midnight, Cairo", "Africa/Cairo", inZone(2024, 10, 31, 18, 0, 0, 3 * Hour),
         inZone(2024, 11, 1, 9, 0, 0, 2 * Hour), 961, 121, 57601, 7200},
        // Begun on the Sunday of a change, into Monday's prime hours: wholly non-prime.
        {"Sunday of a change into Monday, New York", "America/New_York",
         inZone(2024, 3, 10, 1, 0, 0, -5 * Hour), inZone(2024, 3, 11, 9, 0, 0, -4 * Hour), 1861, 0,
         111601, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTimeZone zone(c.zone);
        ManualClock clock(c.start, ManualClock::Zone::Local);
        // The zone is known (the time zone data is there): the clock reads both ends as given.
        ASSERT_EQ(clock.Now(), c.start);
        ASSERT_EQ(clock.LocalTimeAt(c.end.instant()), c.end);
        const ConnectionTime time = MeasureConnection(clock, c.start, c.end);
        EXPECT_DOUBLE_EQ(BasicMinutes(time).total, c.basicTotal);
        EXPECT_DOUBLE_EQ(BasicMinutes(time).prime, c.basicPrime);
        EXPECT_EQ(NetworkSeconds(time).total, c.networkTotal);
        EXPECT_EQ(NetworkSeconds(time).prime, c.networkPrime);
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
        // Rates with odd cents, where the order of the real arithmetic shows in the last place:
        // the tariff forms T = seconds / 60 + 1, P (its two differences one after the other),
        // N = T - P and N x rate / 60, and rounds that to the nearest ten-thousandth, halves to
        // even. Each amount is that formula in IEEE double arithmetic, and each differs from
        // counting whole seconds first (154 / 60 minutes would give 0.1425 for the first).
        // 94 s: 2.5666... minutes x 3.33 / 60 is 0.14245, a half: to even.
        {"94 s at 3.33, a half",
         at(Mon, 20, 0, 0),
         at(Mon, 20, 1, 34),
         money(0),
         money(33300),
         money(0),
         money(0),
         {{"Non-Prime Basic Charges", 1424}}},
        {"15 minutes at 3.33",
         at(Mon, 22, 24, 18),
         at(Mon, 22, 39, 20),
         money(99500),
         money(33300),
         money(0),
         money(0),
         {{"Non-Prime Basic Charges", 8898}}},
        {"prime, cut before 19:00, at 12.45",
         at(Mon, 13, 16, 46),
         at(Mon, 13, 55, 40),
         money(124500),
         money(0),
         money(0),
         money(0),
         {{"Prime-Time Basic Charges", 82793}}},
        {"prime over 10:00 at 3.33",
         at(Mon, 9, 42, 40),
         at(Mon, 10, 7, 34),
         money(33300),
         money(0),
         money(0),
         money(0),
         {{"Prime-Time Basic Charges", 14375}}},
        {"46 s at 3.33",
         at(Mon, 15, 38, 19),
         at(Mon, 15, 39, 5),
         money(33300),
         money(0),
         money(0),
         money(0),
         {{"Prime-Time Basic Charges", 981}}},
        // N = T - P comes out a hair above zero: far below the smallest entry, nothing is booked.
        {"N a hair above zero",
         at(Mon, 9, 0, 57),
         at(Mon, 9, 44, 39),
         money(25500),
         money(11500),
         money(0),
         money(0),
         {{"Prime-Time Basic Charges", 18997}}},
        {"into the evening at 3.33 and 1.15",
         at(Mon, 18, 42, 46),
         at(Mon, 19, 4, 22),
         money(11500),
         money(33300),
         money(0),
         money(0),
         {{"Non-Prime Basic Charges", 2424}, {"Prime-Time Basic Charges", 3495}}},
        {"both fees at odd cents",
         at(Mon, 18, 48, 41),
         at(Mon, 19, 25, 54),
         money(48500),
         money(73500),
         money(25500),
         money(48500),
         {{"Non-Prime Basic Charges", 31728},
          {"Prime-Time Basic Charges", 9956},
          {"Non-Prime Network Charges", 20949},
          {"Prime-Time Network Charges", 4810}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestContext test;
        Settings settings;
        MeterState state;
        settings.BasicPrime = c.basicPrime;
        settings.BasicOff = c.basicOff;
        settings.NetworkPrime = c.networkPrime;
        settings.NetworkOff = c.networkOff;
        state.BasicStart = c.start;
        state.NetworkStart = c.start;
        test.clock.set(c.end);
        BookBasicCharges(test.context, settings, state, c.end);
        BookNetworkCharges(test.context, settings, state, c.end);
        EXPECT_EQ(bookedIn(test.programFolder.path()), c.booked);
        EXPECT_FALSE(state.BasicStart);
        EXPECT_FALSE(state.NetworkStart);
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
    MeterState state;
    TerminalMinuteCount count;
    const DateTime start = at(Mon, 10, 0, 50);
    // "Start": the first minute at once.
    state.MeterMinutes = 1;
    state.SegmentStart = start;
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
        count.advance(state, start.addSeconds(p.at));
        EXPECT_EQ(state.MeterMinutes, p.minutes) << p.at;
        EXPECT_EQ(count.carriedSeconds(), p.carried) << p.at;
        EXPECT_EQ(state.SegmentStart, start.addSeconds(p.at));
    }

    // "Stop" books and clears the count; the seconds left over carry into the next "Start".
    state.MeterMinutes = 1;
    state.SegmentStart = start.addSeconds(1000);
    count.advance(state, start.addSeconds(1010));
    EXPECT_EQ(state.MeterMinutes, 2);
    EXPECT_EQ(count.carriedSeconds(), 0);
}

// A stay over a change of the clocks counts the seconds that really passed: 30 of them, where the
// clock went on by an hour or back by one.
TEST(RateModel, MinuteCountsOverAClockChangeAreOfTheRealTime)
{
    constexpr int Hour = 3600;
    ScopedTimeZone zone("America/New_York");
    struct Case
    {
        DateTime start, later;
    } cases[] = {
        {inZone(2024, 3, 10, 1, 59, 40, -5 * Hour), inZone(2024, 3, 10, 3, 0, 10, -4 * Hour)},
        {inZone(2024, 11, 3, 1, 59, 40, -4 * Hour), inZone(2024, 11, 3, 1, 0, 10, -5 * Hour)},
    };
    for (const Case &c : cases) {
        ManualClock clock(c.start, ManualClock::Zone::Local);
        clock.advance(30);
        ASSERT_EQ(clock.Now(), c.later);
        EXPECT_EQ(StartedMinuteCount(c.start, clock.Now()), 2);
        MeterState state;
        state.MeterMinutes = 1;
        state.SegmentStart = c.start;
        TerminalMinuteCount count;
        count.advance(state, clock.Now());
        EXPECT_EQ(state.MeterMinutes, 1);
        EXPECT_EQ(count.carriedSeconds(), 30);
    }
}

TEST(RateModel, SurchargeAmountsRatesAndCaptions)
{
    EXPECT_EQ(SurchargeAmount(3, money(48000)), money(2400));
    EXPECT_EQ(SurchargeAmount(1, money(100)), money(2)); // 0.00016667 rounds to 0.0002
    EXPECT_EQ(SurchargeAmount(1, money(30)), money(0));  // 0.00005 is a half: to even
    EXPECT_EQ(SurchargeAmount(1, money(90)), money(2));  // 0.00015 is a half: to even
    EXPECT_EQ(SurchargeAmount(125, money(60000)), money(125000));

    Settings settings;
    settings.ExtendedRate = money(1);
    settings.PremiumRate = money(2);
    settings.CBRate = money(3);
    settings.NewsRate = money(4);
    settings.SpecialRate = money(5);
    EXPECT_EQ(SurchargeRate(settings, SurchargeKind::Extended), money(1));
    EXPECT_EQ(SurchargeRate(settings, SurchargeKind::Premium), money(2));
    EXPECT_EQ(SurchargeRate(settings, SurchargeKind::CB), money(3));
    EXPECT_EQ(SurchargeRate(settings, SurchargeKind::News), money(4));
    EXPECT_EQ(SurchargeRate(settings, SurchargeKind::Special), money(5));

    EXPECT_EQ(RunningCaption(3, money(2400)), "03m $0.24");
    EXPECT_EQ(RunningCaption(125, money(125000)), "125m $12.50");
    EXPECT_EQ(RunningCaption(12, money(12345678)), "12m $1,234.57");
}
