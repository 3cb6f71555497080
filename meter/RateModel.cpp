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
constexpr std::int64_t PrimePerDay = PrimeUntil - PrimeFrom;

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

// The prime seconds of one calendar day's piece [from, until), as seconds of that day.
std::int64_t primeSecondsOfPiece(int weekday, std::int64_t from, std::int64_t until)
{
    if (!isPrimeWeekday(weekday))
        return 0;
    return std::max<std::int64_t>(0, std::min<std::int64_t>(until, PrimeUntil) -
                                         std::max<std::int64_t>(from, PrimeFrom));
}

void book(const Context &context, const char *description, double amount)
{
    Shared &shared = context.shared;
    shared.LogRec.Description = description;
    shared.BookAmount = toCurrency(amount);
    AppendLogRecord(context);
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

int TimeOfDayDifference(const DateTime &a, const DateTime &b)
{
    return b.secondOfDay() - a.secondOfDay();
}

ConnectionSplit SplitConnection(const DateTime &start, const DateTime &end, std::int64_t added,
                                bool addedIsPrime)
{
    const std::int64_t startOfDay = start.secondOfDay();
    const std::int64_t endOfDay = end.secondOfDay();
    const std::int64_t elapsed = start.secondsTo(end);
    // Whole calendar days from the start's date to the end's.
    const std::int64_t days = (elapsed + startOfDay - endOfDay) / SecondsPerDay;
    const bool startsInPrime = IsPrimeDay(start) && IsPrimeHours(start);
    const std::int64_t addedPrime = addedIsPrime ? added : 0;

    ConnectionSplit split;
    if (days <= 0) {
        // One day: times of day only.
        split.total = endOfDay - startOfDay + added;
        if (!IsPrimeDay(start)) {
            split.prime = 0;
        } else if (IsPrimeHours(start)) {
            split.prime = PrimeUntil - startOfDay + addedPrime;
            if (endOfDay < PrimeUntil)
                split.prime -= PrimeUntil - endOfDay;
        } else if (IsPrimeHours(end)) {
            split.prime = endOfDay - PrimeFrom + addedPrime;
        }
        return split;
    }

    // Past midnight: the real elapsed time, each calendar day's piece priced by its own weekday.
    split.total = elapsed + added;
    const int firstWeekday = start.weekday();
    split.prime = primeSecondsOfPiece(firstWeekday, startOfDay, SecondsPerDay);
    const std::int64_t wholeDays = days - 1;
    const std::int64_t wholeWeeks = wholeDays / 7;
    split.prime += wholeWeeks * 5 * PrimePerDay;
    for (std::int64_t d = wholeWeeks * 7 + 1; d <= wholeDays; ++d)
        split.prime +=
            primeSecondsOfPiece(static_cast<int>((firstWeekday + d) % 7), 0, SecondsPerDay);
    split.prime += primeSecondsOfPiece(end.weekday(), 0, endOfDay);
    if (split.prime > 0 || startsInPrime)
        split.prime += addedPrime;
    return split;
}

void BookBasicCharges(const Context &context)
{
    BookBasicCharges(context, context.clock.Now());
}

void BookBasicCharges(const Context &context, const DateTime &end)
{
    Shared &shared = context.shared;
    if (!shared.BasicStart)
        return;
    if (shared.BasicPrime.isZero() && shared.BasicOff.isZero()) {
        shared.BasicStart.reset();
        return;
    }
    const ConnectionSplit split = SplitConnection(*shared.BasicStart, end, 60, true);
    const double prime = static_cast<double>(split.prime) / 60.0;
    const double nonPrime = static_cast<double>(split.nonPrime()) / 60.0;
    if (nonPrime > 0)
        book(context, "Non-Prime Basic Charges", nonPrime * shared.BasicOff.toReal() / 60.0);
    if (prime > 0)
        book(context, "Prime-Time Basic Charges", prime * shared.BasicPrime.toReal() / 60.0);
    shared.BasicStart.reset();
}

void BookNetworkCharges(const Context &context)
{
    BookNetworkCharges(context, context.clock.Now());
}

void BookNetworkCharges(const Context &context, const DateTime &end)
{
    Shared &shared = context.shared;
    if (!shared.NetworkStart)
        return;
    if (shared.NetworkPrime.isZero() && shared.NetworkOff.isZero()) {
        shared.NetworkStart.reset();
        return;
    }
    const ConnectionSplit split = SplitConnection(*shared.NetworkStart, end, 1, false);
    const double prime = static_cast<double>(split.prime);
    const double nonPrime = static_cast<double>(split.nonPrime());
    if (nonPrime > 0)
        book(context, "Non-Prime Network Charges", nonPrime * shared.NetworkOff.toReal() / 3600.0);
    if (prime > 0)
        book(context, "Prime-Time Network Charges", prime * shared.NetworkPrime.toReal() / 3600.0);
    shared.NetworkStart.reset();
}

std::int16_t StartedMinuteCount(const DateTime &segmentStart, const DateTime &now)
{
    const std::int64_t seconds = segmentStart.secondsTo(now);
    const std::int64_t count = roundHalfEven(1.0 + static_cast<double>(seconds) / 60.0).value_or(1);
    return static_cast<std::int16_t>(
        std::clamp<std::int64_t>(count, 1, std::numeric_limits<std::int16_t>::max()));
}

void TerminalMinuteCount::advance(Shared &shared, const DateTime &now)
{
    if (shared.SegmentStart) {
        const std::int64_t passed = shared.SegmentStart->secondsTo(now);
        if (passed > 0)
            m_seconds += passed;
    }
    shared.SegmentStart = now;
    const std::int64_t minutes = m_seconds / 60;
    m_seconds %= 60;
    shared.MeterMinutes = static_cast<std::int16_t>(std::min<std::int64_t>(
        shared.MeterMinutes + minutes, std::numeric_limits<std::int16_t>::max()));
}

Currency SurchargeAmount(std::int64_t minutes, Currency hourlyRate)
{
    if (std::optional<Currency> product = hourlyRate.times(minutes))
        return toCurrency(product->toReal() / 60.0);
    return toCurrency(static_cast<double>(minutes) * hourlyRate.toReal() / 60.0);
}

Currency SurchargeRate(const Shared &shared, SurchargeKind kind)
{
    switch (kind) {
    case SurchargeKind::Extended:
        return shared.ExtendedRate;
    case SurchargeKind::Premium:
        return shared.PremiumRate;
    case SurchargeKind::CB:
        return shared.CBRate;
    case SurchargeKind::News:
        return shared.NewsRate;
    case SurchargeKind::Special:
        return shared.SpecialRate;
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
