// DateTime: civil-calendar arithmetic and the pattern formatter.
#include "common/DateTime.h"

#include <array>
#include <vector>

namespace tollmark {

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t y, int m, int d)
{
    // The year is counted from March, which puts the leap day at its end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 first to get the floor.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Months count from March as 0, and (153 * month + 2) / 5 gives the days before each: 31 for
    // April, 306 for January.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01 the era is 4 and doe is 135080; 584388 +
    // 135080 - 719468 is 0, as it must be.
    return era * 146097 + doe - 719468;
}

struct Civil
{
    std::int64_t y;
    int m, d;
};

Civil civilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out of doe before dividing by 365. The last term corrects the final day
    // of the era, which would otherwise count as year 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Undoes the shift to March: January and February go back to the following calendar year.
    return {y + (m <= 2), m, d};
}

// This is -25569. Adding it to m_days gives Unix days, which the calendar functions above work in;
// subtracting it goes the other way.
const std::int64_t kEpochOffset = daysFromCivil(1899, 12, 30); // our day 0 in Unix days

// Rounds down instead of toward zero, for a positive b: -1 by 12 gives -1, not 0. The callers rely
// on this to keep remainders from going negative.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::string twoDigits(int v)
{
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

} // namespace

// A month outside 1 to 12 gives an empty text. The names are English whatever the locale.
std::string_view monthAbbreviation(int month)
{
    static constexpr std::array<std::string_view, 12> names = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return (month >= 1 && month <= 12) ? names[static_cast<std::size_t>(month - 1)]
                                       : std::string_view();
}

std::string_view weekdayAbbreviation(int weekday)
{
    static constexpr std::array<std::string_view, 7> names = {"Sun", "Mon", "Tue", "Wed",
                                                              "Thu", "Fri", "Sat"};
    return (weekday >= 0 && weekday <= 6) ? names[static_cast<std::size_t>(weekday)]
                                          : std::string_view();
}

DateTime DateTime::fromFields(int year, int month, int day, int hour, int minute, int second)
{
    // Normalise the month first, then let days and seconds carry freely.
    std::int64_t m0 = static_cast<std::int64_t>(month) - 1;
    // Months outside 1 to 12 move the year: month 14 of 2023 has m0 13 and becomes February 2024,
    // and month 0 has m0 -1 and becomes December of the year before.
    std::int64_t y = year + floorDiv(m0, 12);
    int m = static_cast<int>(m0 - floorDiv(m0, 12) * 12) + 1;
    DateTime t;
    // The day counts on from the first of the month, so 31 April becomes 1 May and day 0 is the
    // last day of the month before.
    t.m_days = daysFromCivil(y, m, 1) - kEpochOffset + (day - 1);
    // Widened before multiplying, so large hour or minute counts do not overflow an int.
    std::int64_t secs =
        static_cast<std::int64_t>(hour) * 3600 + static_cast<std::int64_t>(minute) * 60 + second;
    return t.addSeconds(secs);
}

// year(), month() and day() each repeat the full conversion; format() does it once for all three.
int DateTime::year() const
{
    return static_cast<int>(civilFromDays(m_days + kEpochOffset).y);
}
int DateTime::month() const
{
    return civilFromDays(m_days + kEpochOffset).m;
}
int DateTime::day() const
{
    return civilFromDays(m_days + kEpochOffset).d;
}
int DateTime::hour() const
{
    return m_second / 3600;
}
int DateTime::minute() const
{
    return m_second / 60 % 60;
}
int DateTime::second() const
{
    return m_second % 60;
}

DateTime::Weekday DateTime::weekday() const
{
    // 1970-01-01 was a Thursday.
    std::int64_t unixDays = m_days + kEpochOffset;
    // The remainder is negative for days before 1970, so 7 is added before the 4 that stands for
    // Thursday, with Sunday as 0. Day 0, 1899-12-30, has remainder -5 and gives 6, a Saturday.
    return static_cast<Weekday>((unixDays % 7 + 7 + 4) % 7);
}

// Moves the clock forward by the offset and stores the offset too, so that instant() gets the same
// number back: instant 0 with offset 3600 reads 01:00 and still answers 0.
DateTime DateTime::fromInstant(std::int64_t instant, int utcOffset)
{
    return DateTime::fromFields(1970, 1, 1)
        .withUtcOffset(utcOffset)
        .addSeconds(instant + utcOffset);
}

// Changes the offset alone. The date and clock time stay, so the instant they stand for moves.
DateTime DateTime::withUtcOffset(int utcOffset) const
{
    DateTime t = *this;
    t.m_offset = utcOffset;
    return t;
}

std::int64_t DateTime::localSeconds() const
{
    return (m_days + kEpochOffset) * 86400 + m_second;
}

std::int64_t DateTime::instant() const
{
    return localSeconds() - m_offset;
}

// Compares instants, not clock readings, so a change of offset does not distort the time between.
// From 02:59:50 at offset 7200 to 02:00:10 at 3600 is 20 seconds. The result is negative if the
// argument is the earlier one.
std::int64_t DateTime::secondsTo(const DateTime &later) const
{
    return later.instant() - instant();
}

DateTime DateTime::addSeconds(std::int64_t seconds) const
{
    std::int64_t total = m_second + seconds;
    DateTime t = *this;
    // Rounding down keeps m_second within 0 to 86399 for negative steps as well: one second before
    // midnight's 0 is second 86399 of the previous day. The offset is carried over unchanged.
    t.m_days = m_days + floorDiv(total, 86400);
    t.m_second = static_cast<std::int32_t>(total - floorDiv(total, 86400) * 86400);
    return t;
}

// Works in three passes: cut the pattern into fields and literals, decide which "m" fields are
// minutes, then write. The field letters count in either case, so a pattern cannot hold them as
// plain text.
std::string DateTime::format(std::string_view pattern) const
{
    struct Token
    {
        char letter; // d m y h n s, or 0 for a literal
        std::size_t count;
        std::string literal;
    };
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower == 'd' || lower == 'm' || lower == 'y' || lower == 'h' || lower == 'n' ||
            lower == 's') {
            std::size_t j = i;
            while (j < pattern.size() &&
                   (pattern[j] == c || pattern[j] == lower || pattern[j] == lower - 'a' + 'A'))
                ++j;
            tokens.push_back({lower, j - i, {}});
            i = j;
        } else {
            tokens.push_back({0, 1, std::string(1, c)});
            ++i;
        }
    }
    // "m" and "mm" mean minutes right after an hour field or right before a second field,
    // looking past literal separators.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].letter != 'm' || tokens[i].count > 2)
            continue;
        bool minute = false;
        // The nearest field on the left decides first, then the nearest on the right. In
        // "mm/dd/yyyy hh:mm" the first "mm" has a day after it and stays a month; the second
        // follows "hh" and becomes minutes.
        for (std::size_t k = i; k-- > 0;) {
            if (tokens[k].letter == 0)
                continue;
            minute = tokens[k].letter == 'h';
            break;
        }
        for (std::size_t k = i + 1; !minute && k < tokens.size(); ++k) {
            if (tokens[k].letter == 0)
                continue;
            minute = tokens[k].letter == 's';
            break;
        }
        // Relabelled at once, so a further "m" field to the right sees minutes before it, not the
        // hour.
        if (minute)
            tokens[i].letter = 'n';
    }
    Civil c = civilFromDays(m_days + kEpochOffset);
    std::string out;
    for (const Token &t : tokens) {
        switch (t.letter) {
        case 0:
            out += t.literal;
            break;
        case 'd':
            if (t.count == 1)
                out += std::to_string(c.d);
            else if (t.count == 2)
                out += twoDigits(c.d);
            else
                out += weekdayAbbreviation(weekday());
            break;
        case 'm':
            if (t.count == 1)
                out += std::to_string(c.m);
            else if (t.count == 2)
                out += twoDigits(c.m);
            else
                out += monthAbbreviation(c.m);
            break;
        case 'y':
            // The double remainder keeps years below zero within 0 to 99. Three or more letters
            // write the full year without padding.
            if (t.count <= 2)
                out += twoDigits(static_cast<int>(((c.y % 100) + 100) % 100));
            else
                out += std::to_string(c.y);
            break;
        // Hours run from 0 to 23, and any count above one pads to two digits.
        case 'h':
            out += t.count == 1 ? std::to_string(hour()) : twoDigits(hour());
            break;
        case 'n':
            out += t.count == 1 ? std::to_string(minute()) : twoDigits(minute());
            break;
        case 's':
            out += t.count == 1 ? std::to_string(second()) : twoDigits(second());
            break;
        }
    }
    return out;
}

} // namespace tollmark
