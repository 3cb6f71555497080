// SystemClock: the local time of the system's clock through localtime_r.
#include "platform/linux/SystemClock.h"

#include <ctime>

namespace tollmark {

DateTime SystemClock::Now()
{
    return LocalTimeAt(static_cast<std::int64_t>(std::time(nullptr)));
}

DateTime SystemClock::LocalTimeAt(std::int64_t instant)
{
    const std::time_t t = static_cast<std::time_t>(instant);
    std::tm tm{};
    // The zone's offset at that instant; the fields follow from it (a leap second, which
    // localtime_r may show as second 60, is then the next minute's first).
    if (!::localtime_r(&t, &tm))
        return DateTime::fromInstant(instant, 0);
    return DateTime::fromInstant(instant, static_cast<int>(tm.tm_gmtoff));
}

} // namespace tollmark
