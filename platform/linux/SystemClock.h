// SystemClock: the local wall clock.
#pragma once

#include "platform/Clock.h"

namespace tollmark {

// The system's clock in the time zone of the process (TZ, else the system's own zone).
class SystemClock : public Clock
{
public:
    DateTime Now() override;
    DateTime LocalTimeAt(std::int64_t instant) override;
};

} // namespace tollmark
