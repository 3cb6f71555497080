// DateTime: a local calendar date and time of day to the second, with the patterns the system
// shows.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace tollmark {

// A moment as the local clock reads it: the date and time of day the user's clock shows, which is
// what the system books and prices, together with how far that reading is ahead of UTC. The
// offset changes when the clocks change (summer time), and it lets two readings tell the real
// time between them across such a change. Values made from fields alone have the offset 0. Values
// are always valid dates (the factory functions normalise).
class DateTime
{
public:
    enum Weekday
    {
        Sunday = 0,
        Monday,
        Tuesday,
        Wednesday,
        Thursday,
        Friday,
        Saturday
    };

    DateTime() = default; // 30 Dec 1899 00:00:00, the classic zero date
    // Normalises out-of-range fields (second 75 carries into the next minute, and so on).
    static DateTime fromFields(int year, int month, int day, int hour = 0, int minute = 0,
                               int second = 0);
    // The moment `instant` seconds after 1970-01-01 00:00:00 UTC, as a clock `utcOffset` seconds
    // ahead of UTC reads it.
    static DateTime fromInstant(std::int64_t instant, int utcOffset);
    // The same reading, on a clock `utcOffset` seconds ahead of UTC: another moment unless the
    // offset is the same.
    DateTime withUtcOffset(int utcOffset) const;

    int year() const;
    int month() const; // 1..12
    int day() const;   // 1..31
    int hour() const;  // 0..23
    int minute() const;
    int second() const;
    Weekday weekday() const;
    int secondOfDay() const { return static_cast<int>(m_second); }
    int utcOffset() const { return m_offset; } // seconds ahead of UTC
    // Seconds since 1970-01-01 00:00:00 UTC: a count that never jumps when the clocks change.
    std::int64_t instant() const;
    // The reading as seconds since 1970-01-01 00:00:00 on the local clock; divided by 86400 it
    // gives the local day.
    std::int64_t localSeconds() const;

    // Whole seconds that really pass from this moment to `later` (negative when later is
    // earlier): the difference of the two instants, whatever the clock showed in between.
    std::int64_t secondsTo(const DateTime &later) const;
    // The moment `seconds` later, read at the same offset.
    DateTime addSeconds(std::int64_t seconds) const;

    // Formats with the classic date-time pattern letters: d dd ddd (Mon), m mm mmm (Jan), yy yyyy,
    // h hh, n nn, s ss; "m"/"mm" right after an hour or right before a second field means minutes.
    // Other characters are copied. Names are English whatever the locale.
    // Patterns the system uses: "ddd-mm/dd/yy" (Mon-01/15/96), "hh:mm" (17:05), "hmmss" (90507),
    // "h:mm:ss" (9:05:07), "mmm" (Jan), "ddmmmyy" (15Jan96).
    std::string format(std::string_view pattern) const;

    // Equal: the same reading at the same offset. Ordered by the instant (then by the offset).
    friend bool operator==(const DateTime &, const DateTime &) = default;
    friend std::strong_ordering operator<=>(const DateTime &a, const DateTime &b)
    {
        if (auto c = a.instant() <=> b.instant(); c != 0)
            return c;
        return a.m_offset <=> b.m_offset;
    }

private:
    std::int64_t m_days = 0;   // days since 1899-12-30, on the local clock
    std::int32_t m_second = 0; // second of the local day, 0..86399
    std::int32_t m_offset = 0; // seconds ahead of UTC
};

// English three-letter names, as the stamps and the monthly marker use them.
std::string_view monthAbbreviation(int month);     // 1..12
std::string_view weekdayAbbreviation(int weekday); // 0 = Sunday

} // namespace tollmark
