// RateModel: how connect time becomes money: the connection charges, minute counts and surcharges.
#pragma once

#include "common/Currency.h"
#include "common/DateTime.h"
#include "platform/Context.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tollmark {

// Monday to Friday; Saturday and Sunday are never prime.
bool IsPrimeDay(const DateTime &moment);
// The time of day as hours x 10000 + minutes x 100 + seconds lies between 80000 and 190000, both
// ends included: 08:00:00 and 19:00:00 are prime hours, 07:59:59 and 19:00:01 are not.
bool IsPrimeHours(const DateTime &moment);
// Seconds from a's time of day to b's on one and the same day; negative when b's is earlier.
int TimeOfDayDifference(const DateTime &a, const DateTime &b);

// A connection's time split into its prime and non-prime part, in seconds, with the unit the
// tariff adds to every connection already counted in.
struct ConnectionSplit
{
    std::int64_t total = 0;
    std::int64_t prime = 0;
    std::int64_t nonPrime() const { return total - prime; }
};

// How a connection from `start` to `end` is split. `added` is the unit charged on top of the
// measured time (60 seconds for the basic fee, 1 for the network fee); `addedIsPrime` says whether
// it counts as prime time where the connection has any.
//
// A connection that ends on the day it began (or whose end the clock puts before its start's day)
// is measured by the times of day alone:
//  - total = end - start + added;
//  - started on a Saturday or Sunday: no prime time;
//  - started in prime hours: prime = 19:00:00 - start (+ added when it is prime), less
//    19:00:00 - end when the end comes before 19:00:00;
//  - started outside prime hours: when the end lies in prime hours, prime = end - 08:00:00
//    (+ added when it is prime), else none.
// So a weekday connection from before 08:00 to after 19:00 counts as wholly non-prime, as the
// tariff has always been applied.
//
// A connection that runs past midnight is measured by the real time between its two moments, the
// added unit counted once. Each calendar day it touches is priced on its own piece: on Monday to
// Friday the part of the piece between 08:00:00 and 19:00:00 is prime, the rest non-prime;
// Saturdays and Sundays are wholly non-prime. The added unit is prime when the connection has
// prime time or began in prime hours on a prime day.
ConnectionSplit SplitConnection(const DateTime &start, const DateTime &end, std::int64_t added,
                                bool addedIsPrime);

// The basic connection charges of the connection since BasicStart, up to now: "Non-Prime Basic
// Charges" (minutes x BasicOff / 60), then "Prime-Time Basic Charges" (minutes x BasicPrime / 60),
// each booked only when its minutes are above zero, one minute added to the measured time. Empties
// BasicStart. With both basic rates zero nothing is booked. Does nothing when BasicStart is empty.
void BookBasicCharges(const Context &context);
// The same, for a connection that ended at `end`.
void BookBasicCharges(const Context &context, const DateTime &end);
// The same for the network fee since NetworkStart, counted in seconds with one second added to the
// non-prime part: "Non-Prime Network Charges" (seconds x NetworkOff / 3600), then "Prime-Time
// Network Charges". Empties NetworkStart.
void BookNetworkCharges(const Context &context);
void BookNetworkCharges(const Context &context, const DateTime &end);

// The started minutes of a surcharged stay that began at `segmentStart`: 1 + s / 60 rounded to the
// nearest whole number, halves to the even neighbour, with s the whole seconds from segmentStart
// to now (dates included). 0 to 29 seconds give 1, 30 to 90 give 2, 91 to 149 give 3, 150 give 4.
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
    // One pass: advances MeterMinutes and SegmentStart of `shared`.
    void advance(Shared &shared, const DateTime &now);
    std::int64_t carriedSeconds() const { return m_seconds; }

private:
    std::int64_t m_seconds = 0;
};

// minutes x rate / 60: the product exact in currency, the division in real arithmetic, the result
// rounded to the nearest ten-thousandth, halves to even. 3 minutes at 4.80 an hour is 0.2400.
Currency SurchargeAmount(std::int64_t minutes, Currency hourlyRate);

// The surcharged places and the rate each is charged at.
enum class SurchargeKind
{
    Extended, // "+" areas, forum windows marked "+", terminal mode "(+)": ExtendedRate
    Premium,  // "$" areas, terminal mode "($)": PremiumRate
    CB,       // the CB Simulator: CBRate
    News,     // the Executive News Service: NewsRate
    Special,  // terminal mode "(%)": SpecialRate
};
Currency SurchargeRate(const Shared &shared, SurchargeKind kind);

// The meter window's caption while a surcharge runs: the minutes with at least two digits, "m ",
// and the amount in the system's currency format ("03m $0.24", "125m $12.50").
std::string RunningCaption(std::int64_t minutes, Currency amount);

} // namespace tollmark
