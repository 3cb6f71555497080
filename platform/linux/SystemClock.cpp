// SystemClock: local time through localtime_r.
#include "platform/linux/SystemClock.h"

#include <ctime>

namespace tollmark {

DateTime SystemClock::Now()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return DateTime::fromFields(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

} // namespace tollmark
