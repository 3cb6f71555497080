// Clock: where every part of the system gets the current local date and time.
#pragma once

#include "common/DateTime.h"

namespace tollmark {

class Clock
{
public:
    virtual ~Clock() = default;
    virtual DateTime Now() = 0;
};

} // namespace tollmark
