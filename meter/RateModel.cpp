// RateModel: prime time, the connection split and its bookings, the minute counts and amounts.
#include "meter/RateModel.h"

#include "common/CurrencyFormat.h"
#include "logbook/AppendLogRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tollmark {

namespace {

constexpr int SecondsPerDay = 24 * 3600;
constexpr int PrimeFrom = 8 * 3600;   // 08:00:00
constexpr int PrimeUntil = 19 * 3600; // 19:00:00

bool isPrimeWeekday(int weekday)
{
    return weekday != DateTime::Saturday && weekday != DateTime::Sunday;
}

// A real amount as currency. Only rates far beyond any tariff leave the currency's range; such an
// amount is booked as the largest the log book can hold rather than lost.
Currency toCurrency(double amount)
{
    if (std::optional<Currency> c = Currency::fromReal(amount))
        return *c;
    return Currency::fromRaw(amount < 0 ? std::numeric_limits<std::int64_t>::min()
                                        : std::numeric_limits<std::int64_t>::max());
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// The local day of a moment, as seconds of its local midnight (see DateTime::localSeconds).
std::int64_t localMidnight(const DateTime &moment)
{
    return floorDiv(moment.localSeconds(), SecondsPerDay) * SecondsPerDay;
}

// The first instant from `from` on at which the local clock reads `reading` (local seconds) or
// later. Within one offset the reading runs with the instant; where the offset changes on the way,
// the search goes on from the change. A reading the clock skips (the hour summer time leaves out)
// is reached at the change that skips it; one it reads twice, the first time.
std::int64_t whenTheClockReads(Clock &clock, const DateTime &from, std::int64_t reading)
{
    std::int64_t at = from.instant();
    DateTime here = from;
    // Offsets change a few times a year at most: a handful of changes ends any search that
    // spans less than a day.
    for (int change = 0; change < 8 && here.localSeconds() < reading; ++change) {
        const std::int64_t probe = at + (reading - here.localSeconds());
        if (clock.LocalTimeAt(probe).utcOffset() == here.utcOffset())
            return probe;
        // The first instant after `at` with another offset.
        std::int64_t same = at, other = probe;
        while (other - same > 1) {
            const std::int64_t middle = same + (other - same) / 2;
            (clock.LocalTimeAt(middle).utcOffset() == here.utcOffset() ? same : other) = middle;
        }
        at = other;
        here = clock.LocalTimeAt(at);
    }
    return at;
}

// The seconds from `start` to `end` in which the local clock read 08:00:00 to 19:00:00 of a
// Monday to Friday, each local day by its own weekday, taken piece by piece: a piece ends where
// the clock reads 08:00:00, 19:00:00 or midnight.
std::int64_t primeSecondsBetween(Clock &clock, const DateTime &start, const DateTime &end)
{
    std::int64_t prime = 0;
    DateTime at = start;
    while (at.instant() < end.instant()) {
        const int time = at.secondOfDay();
        const int pieceEnd = time < PrimeFrom    ? PrimeFrom
                             : time < PrimeUntil ? PrimeUntil
                                                 : SecondsPerDay;
        const std::int64_t next =
            std::min(end.instant(), whenTheClockReads(clock, at, localMidnight(at) + pieceEnd));
        if (IsPrimeDay(at) && time >= PrimeFrom && time < PrimeUntil)
            prime += next - at.instant();
        at = clock.LocalTimeAt(next);
    }
    return prime;
}

void book(const Context &context, const char *description, double amount)
{
    AppendLogRecord(context, description, toCurrency(amount));
}

} // namespace

bool IsPrimeDay(const DateTime &moment)
{
    return isPrimeWeekday(moment.weekday());
}

bool IsPrimeHours(const DateTime &moment)
{
    const int hms = moment.hour() * 10000 + moment.minute() * 100 + moment.second();
    return hms >= 80000 && hms <= 190000;
}

ConnectionTime MeasureConnection(Clock &clock, const DateTime &start, const DateTime &end)
{
    ConnectionTime time;
    time.elapsed = start.secondsTo(end);
    // The day test looks at the start alone.
    if (!IsPrimeDay(start))
        return time;
    const std::int64_t midnight = localMidnight(start);
    if (localMidnight(end) <= midnight) {
        // One day: the tariff's old rules.
        if (IsPrimeHours(start)) {
            const std::int64_t primeEnd = whenTheClockReads(clock, start, midnight + PrimeUntil);
            time.hasPrime = true;
            time.primeSpan = primeEnd - start.instant();
            if (end.secondOfDay() < PrimeUntil)
                time.primeCut = primeEnd - end.instant();
        } else if (IsPrimeHours(end)) {
            time.hasPrime = true;
            time.primeSpan = end.instant() - whenTheClockReads(clock, start, midnight + PrimeFrom);
        }
        return time;
    }
    // Past midnight.
    time.primeSpan = primeSecondsBetween(clock, start, end);
    time.hasPrime = time.primeSpan > 0 || IsPrimeHours(start);
    return time;
}

ChargedTime BasicMinutes(const ConnectionTime &time)
{
    ChargedTime minutes;
    minutes.total = static_cast<double>(time.elapsed) / 60.0 + 1.0;
    if (time.hasPrime) {
        minutes.prime = static_cast<double>(time.primeSpan) / 60.0 + 1.0;
        minutes.prime -= static_cast<double>(time.primeCut) / 60.0;
    }
    return minutes;
}

ChargedTime NetworkSeconds(const ConnectionTime &time)
{
    ChargedTime seconds;
    seconds.total = static_cast<double>(time.elapsed + 1);
    if (time.hasPrime)
        seconds.prime = static_cast<double>(time.primeSpan - time.primeCut);
    return seconds;
}

void BookConnectionCharges(const Context &context, const Settings &settings, MeterState &state,
                           const ConnectionFee &fee, const DateTime &end)
{
    std::optional<DateTime> &start = state.*fee.start;
    if (!start)
        return;
    const Currency off = settings.*fee.offRate;
    const Currency prime = settings.*fee.primeRate;
    if (prime.isZero() && off.isZero()) {
        start.reset();
        return;
    }
    const ChargedTime units = fee.charged(MeasureConnection(context.clock, *start, end));
    const double nonPrime = units.nonPrime();
    if (nonPrime > 0)
        book(context, fee.nonPrimeEntry, nonPrime * off.toReal() / fee.perHour);
    if (units.prime > 0)
        book(context, fee.primeEntry, units.prime * prime.toReal() / fee.perHour);
    start.reset();
}

void BookBasicCharges(const Context &context, const Settings &settings, MeterState &state,
                      const DateTime &end)
{
    BookConnectionCharges(context, settings, state, BasicFee, end);
}

void BookNetworkCharges(const Context &context, const Settings &settings, MeterState &state,
                        const DateTime &end)
{
    BookConnectionCharges(context, settings, state, NetworkFee, end);
}

std::int16_t StartedMinuteCount(const DateTime &segmentStart, const DateTime &now)
{
    const std::int64_t seconds = segmentStart.secondsTo(now);
    const std::int64_t count = roundHalfEven(1.0 + static_cast<double>(seconds) / 60.0).value_or(1);
    return static_cast<std::int16_t>(
        std::clamp<std::int64_t>(count, 1, std::numeric_limits<std::int16_t>::max()));
}

void TerminalMinuteCount::advance(MeterState &state, const DateTime &now)
{
    if (state.SegmentStart) {
        const std::int64_t passed = state.SegmentStart->secondsTo(now);
        if (passed > 0)
            m_seconds += passed;
    }
    state.SegmentStart = now;
    const std::int64_t minutes = m_seconds / 60;
    m_seconds %= 60;
    state.MeterMinutes = static_cast<std::int16_t>(std::min<std::int64_t>(
        state.MeterMinutes + minutes, std::numeric_limits<std::int16_t>::max()));
}

Currency SurchargeAmount(std::int64_t minutes, Currency hourlyRate)
{
    if (std::optional<Currency> product = hourlyRate.times(minutes))
        return toCurrency(product->toReal() / 60.0);
    return toCurrency(static_cast<double>(minutes) * hourlyRate.toReal() / 60.0);
}

Currency SurchargeRate(const Settings &settings, SurchargeKind kind)
{
    switch (kind) {
    case SurchargeKind::Extended:
        return settings.ExtendedRate;
    case SurchargeKind::Premium:
        return settings.PremiumRate;
    case SurchargeKind::CB:
        return settings.CBRate;
    case SurchargeKind::News:
        return settings.NewsRate;
    case SurchargeKind::Special:
        return settings.SpecialRate;
    }
    return Currency();
}

std::string RunningCaption(std::int64_t minutes, Currency amount)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, "%02lld", static_cast<long long>(minutes));
    return std::string(digits) + "m " + CurrencyFormat::system().format(amount);
}

} // namespace tollmark
