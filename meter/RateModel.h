// RateModel: how connect time becomes money: the connection charges, minute counts and surcharges.
#pragma once

#include "common/Currency.h"
#include "common/DateTime.h"
#include "meter/Meter.h"
#include "platform/Context.h"
#include "settings/Settings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tollmark {

// Monday to Friday; Saturday and Sunday are never prime.
bool IsPrimeDay(const DateTime &moment);
// The time of day as hours x 10000 + minutes x 100 + seconds lies between 80000 and 190000, both
// ends included: 08:00:00 and 19:00:00 are prime hours, 07:59:59 and 19:00:01 are not.
bool IsPrimeHours(const DateTime &moment);
// How the tariff counts a connection's time, in seconds.
//
// Time is measured by the instants of the two moments (seconds since the epoch), which run on
// when the clocks change: a connection from 01:59:45 to 03:00:05 on the night summer time begins
// lasted 20 seconds, one from 01:59:45 summer time to 01:00:05 standard time on the night it ends
// lasted 20 seconds too. Which of those seconds are prime is told by the local clock: a second is
// prime when the clock then read a prime day and prime hours.
//
// A connection started on a Saturday or a Sunday is wholly non-prime, whatever its end, also past
// midnight. A weekday connection that ends on the day it began (or whose end the clock puts
// before its start's day) follows the tariff's old rules, with real seconds for its differences:
//  - started in prime hours: the prime part runs from the start to 19:00:00 of that day, less
//    the time from the end to 19:00:00 when the end comes before it;
//  - started outside prime hours: when the end lies in prime hours, the prime part runs from
//    08:00:00 to the end, else there is none.
// So a weekday connection from before 08:00 to after 19:00 counts as wholly non-prime, as the
// tariff has always been applied. A weekday connection that runs past midnight has as its prime
// part every second in which the local clock read 08:00:00 to 19:00:00 of Monday to Friday, each
// day by its own weekday.
struct ConnectionTime
{
    std::int64_t elapsed = 0; // from the start to the end, as they really passed
    // Whether the connection has a prime part; the prime seconds are then primeSpan less
    // primeCut, kept apart because the tariff takes the one from the other after adding the
    // basic fee's minute.
    bool hasPrime = false;
    std::int64_t primeSpan = 0;
    std::int64_t primeCut = 0;
};
// `clock` tells what the local clock read at every instant in between.
ConnectionTime MeasureConnection(Clock &clock, const DateTime &start, const DateTime &end);

// A connection's charged time, in the unit of its fee, as the tariff forms it in real arithmetic.
struct ChargedTime
{
    double total = 0;
    double prime = 0;
    double nonPrime() const { return total - prime; }
};
// The basic fee's minutes: total = elapsed / 60 + 1 (a minute more than measured); prime =
// primeSpan / 60 + 1 - primeCut / 60 where there is a prime part, else 0; non-prime = total -
// prime.
ChargedTime BasicMinutes(const ConnectionTime &time);
// The network fee's seconds: total = elapsed + 1; prime = primeSpan - primeCut (no second added);
// non-prime = total - prime, so a connection wholly in prime time still leaves one second.
ChargedTime NetworkSeconds(const ConnectionTime &time);

// A connection fee as the tariff charges it: the entries it books, its non-prime and prime rate,
// the stamp its time runs from, and how its time is counted, in units of which an hour holds
// `perHour`.
struct ConnectionFee
{
    const char *nonPrimeEntry;
    const char *primeEntry;
    Currency Settings::*offRate;
    Currency Settings::*primeRate;
    std::optional<DateTime> MeterState::*start;
    ChargedTime (*charged)(const ConnectionTime &time);
    double perHour;
};
// The basic fee, by the minute, and the network fee, by the second.
inline constexpr ConnectionFee BasicFee{"Non-Prime Basic Charges",
                                        "Prime-Time Basic Charges",
                                        &Settings::BasicOff,
                                        &Settings::BasicPrime,
                                        &MeterState::BasicStart,
                                        BasicMinutes,
                                        60.0};
inline constexpr ConnectionFee NetworkFee{"Non-Prime Network Charges",
                                          "Prime-Time Network Charges",
                                          &Settings::NetworkOff,
                                          &Settings::NetworkPrime,
                                          &MeterState::NetworkStart,
                                          NetworkSeconds,
                                          3600.0};

// The charges of `fee` for the connection from its start stamp to `end`: the non-prime entry
// (non-prime units x the non-prime rate / perHour), then the prime entry (prime units x the prime
// rate / perHour), each booked only when its units are above zero. Every amount is formed in real
// arithmetic in that order and then rounded to the nearest ten-thousandth, halves to even. Empties
// the stamp. With both rates zero nothing is booked; with the stamp empty nothing happens.
void BookConnectionCharges(const Context &context, const Settings &settings, MeterState &state,
                           const ConnectionFee &fee, const DateTime &end);
// The basic connection charges since BasicStart ("Non-Prime Basic Charges", "Prime-Time Basic
// Charges", minutes x BasicOff or BasicPrime / 60), and the network charges since NetworkStart
// ("Non-Prime Network Charges", "Prime-Time Network Charges", seconds x NetworkOff or
// NetworkPrime / 3600), up to `end`.
void BookBasicCharges(const Context &context, const Settings &settings, MeterState &state,
                      const DateTime &end);
void BookNetworkCharges(const Context &context, const Settings &settings, MeterState &state,
                        const DateTime &end);

// The started minutes of a surcharged stay that began at `segmentStart`: 1 + s / 60 rounded to the
// nearest whole number, halves to the even neighbour, with s the whole seconds from segmentStart
// to now as they really passed (dates and clock changes included). 0 to 29 seconds give 1, 30 to
// 90 give 2, 91 to 149 give 3, 150 give 4.
// A clock set back never takes the count below the first minute, and it stops at the largest count
// the minute counter holds.
std::int16_t StartedMinuteCount(const DateTime &segmentStart, const DateTime &now);

// The minute count of terminal mode, which the user switches on and off by hand. The first minute
// is charged when metering starts (MeterMinutes 1, SegmentStart now); every pass adds the whole
// seconds that really passed since SegmentStart to a running total and moves SegmentStart to now;
// each full 60 seconds of the total add a minute. What is left of the total carries into the next
// count for as long as the same terminal window stays open, so a long pause between two passes
// loses nothing.
class TerminalMinuteCount
{
public:
    // One pass: advances MeterMinutes and SegmentStart of `state`.
    void advance(MeterState &state, const DateTime &now);
    std::int64_t carriedSeconds() const { return m_seconds; }

private:
    std::int64_t m_seconds = 0;
};

// minutes x rate / 60: the product exact in currency, the division in real arithmetic, the result
// rounded to the nearest ten-thousandth, halves to even. 3 minutes at 4.80 an hour is 0.2400.
Currency SurchargeAmount(std::int64_t minutes, Currency hourlyRate);

// The rate `settings` charge a surcharged place of `kind` at.
Currency SurchargeRate(const Settings &settings, SurchargeKind kind);

// The meter window's caption while a surcharge runs: the minutes with at least two digits, "m ",
// and the amount in the system's currency format ("03m $0.24", "125m $12.50").
std::string RunningCaption(std::int64_t minutes, Currency amount);

} // namespace tollmark
