// MeterWindowActions: what the meter window's buttons and its position key do, without a window.
#pragma once

#include "platform/Context.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tollmark {

// The meter window's heights in terminal mode, which uncovers the rate buttons and Start/Stop,
// and after it.
inline constexpr int MeterTerminalHeight = 950;
inline constexpr int MeterAfterTerminalHeight = 650;

// Captions of the Start/Stop button Command3D1; "Stop " has its trailing blank.
inline constexpr std::string_view StartCaption = "Start";
inline constexpr std::string_view StopCaption = "Stop ";

// Start/Stop pressed while the button reads `caption`; answers its new caption. "Start" switches
// metering on (MeteringOn, SegmentStart now, MeterMinutes 1: the first minute is charged at once),
// anything else switches it off.
std::string StartStopClicked(const Context &context, std::string_view caption);

// The terminal rate a rate button's caption names: "+" 1, "$" 2, "%" 3; 0 for anything else.
std::int16_t TerminalRateKindFor(std::string_view caption);

// F10: stores `left`|`top` in TimerXY and in section "Startup", key "TimerXY" of "Tollmark.Ini",
// then confirms with "Form Position is Set.". When the settings file cannot be written, says so
// with the file and the reason instead; TimerXY keeps the new position for this run.
void SaveMeterPosition(const Context &context, long long left, long long top);

} // namespace tollmark
