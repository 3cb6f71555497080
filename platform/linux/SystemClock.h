// SystemClock: the local wall clock.
#pragma once

#include "platform/Clock.h"

namespace tollmark {

class SystemClock : public Clock
{
public:
    DateTime Now() override;
};

} // namespace tollmark
