// BookingContext: what a booking reaches beyond the log book: shared state, clock, places, dialogs,
// gauge.
#pragma once

#include "common/Shared.h"
#include "meter/MeterGauge.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Programs.h"

namespace tollmark {

// The application builds one for the whole run; tests build theirs from fakes.
struct BookingContext
{
    Shared &shared;
    Clock &clock;
    Programs &programs; // the program's own directory, home of "Tally.lg4"
    Dialogs &dialogs;
    MeterGauge &gauge; // the meter window's Panel3D1
};

} // namespace tollmark
