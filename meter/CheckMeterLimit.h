// CheckMeterLimit: the spending-limit check that fills the meter's gauge and warns past the limit.
#pragma once

#include "logbook/ShownLog.h"
#include "meter/MeterGauge.h"
#include "platform/Context.h"
#include "settings/Settings.h"

namespace tollmark {

// Totals the log book `shown` names (LogFile; relative names in the program's own directory)
// against MeterLimit of `settings` and sets the gauge to the percentage, rounded half to even. A
// percentage the gauge refuses (above 100, or beyond a 16-bit integer) sets it to 100 and shows
// "Meter Maximum has been reached"; metering and booking go on. A limit of zero checks nothing.
// A total below zero has used none of the limit: the gauge shows 0 and no message appears.
// A log book that cannot be read is reported with its name and the reason; the gauge keeps its
// fill. A total beyond the currency range is told once (until it is back within) and counts as
// the nearest end of the range: far past the limit, or below zero.
void CheckMeterLimit(const Context &context, const Settings &settings, const ShownLog &shown,
                     MeterGauge &gauge);

} // namespace tollmark
