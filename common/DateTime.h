// DateTime: a local calendar date and time of day to the second, with the patterns the system
// shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tollmark {

// A moment on the local clock. There is no time zone: the system books and compares what the
// user's clock says. Values are always valid dates (the factory functions normalise).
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

    int year() const;
    int month() const; // 1..12
    int day() const;   // 1..31
    int hour() const;  // 0..23
    int minute() const;
    int second() const;
    Weekday weekday() const;
    int secondOfDay() const { return static_cast<int>(m_second); }

    // Whole seconds from this moment to `later` (negative when later is earlier).
    std::int64_t secondsTo(const DateTime &later) const;
    DateTime addSeconds(std::int64_t seconds) const;

    // Formats with the classic date-time pattern letters: d dd ddd (Mon), m mm mmm (Jan), yy yyyy,
    // h hh, n nn, s ss; "m"/"mm" right after an hour or right before a second field means minutes.
    // Other characters are copied. Names are English whatever the locale.
    // Patterns the system uses: "ddd-mm/dd/yy" (Mon-01/15/96), "hh:mm" (17:05), "hmmss" (90507),
    // "h:mm:ss" (9:05:07), "mmm" (Jan), "ddmmmyy" (15Jan96).
    std::string format(std::string_view pattern) const;

    friend bool operator==(const DateTime &, const DateTime &) = default;
    friend auto operator<=>(const DateTime &, const DateTime &) = default;

private:
    std::int64_t m_days = 0;   // days since 1899-12-30
    std::int32_t m_second = 0; // second of the day, 0..86399
};

// English three-letter names, as the stamps and the monthly marker use them.
std::string_view monthAbbreviation(int month);     // 1..12
std::string_view weekdayAbbreviation(int weekday); // 0 = Sunday

} // namespace tollmark
