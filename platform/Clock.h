// Clock: where every part of the system gets the current local date and time.
#pragma once

#include "common/DateTime.h"

#include <cstdint>

namespace tollmark {

class Clock
{
public:
    virtual ~Clock() = default;
    // The local date and time now, with the local clock's offset from UTC.
    virtual DateTime Now() = 0;
    // What the local clock reads at `instant` (seconds since 1970-01-01 00:00:00 UTC), with its
    // offset then: the offset of the time zone's standard time or of its summer time.
    virtual DateTime LocalTimeAt(std::int64_t instant) = 0;
};

} // namespace tollmark
