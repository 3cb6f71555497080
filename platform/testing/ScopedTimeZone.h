// ScopedTimeZone: the process's time zone set for one test and put back when it ends.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tollmark {

// Sets TZ (a name of the time zone database, "America/New_York") for the local time of this
// process, as a user's environment does; the TZ before is restored when the object goes. Tests run
// one at a time in their process, so nothing else reads the zone meanwhile.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const std::string &zone)
    {
        if (const char *before = std::getenv("TZ"))
            m_before = before;
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_before)
            ::setenv("TZ", m_before->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    std::optional<std::string> m_before;
};

} // namespace tollmark
