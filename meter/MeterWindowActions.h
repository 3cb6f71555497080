// MeterWindowActions: what the meter window's buttons and its position key do, without a window.
#pragma once

#include "meter/Meter.h"
#include "platform/Context.h"
#include "settings/Settings.h"

#include <optional>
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
std::string StartStopClicked(Meter &meter, std::string_view caption);

// The terminal rate a rate button's caption names: "+" ExtendedRate, "$" PremiumRate, "%"
// SpecialRate; none for anything else.
std::optional<SurchargeKind> TerminalRateKindFor(std::string_view caption);
// What terminal mode at the rate of `kind` is booked as: "Terminal Mode (" and the caption of its
// rate button, ")".
std::string TerminalModeDescription(SurchargeKind kind);

// F10: stores `left`|`top` in TimerXY of `settings` and in section "Startup", key "TimerXY" of
// "Tollmark.Ini", then confirms with "Form Position is Set.". When the settings file cannot be
// written, says so with the file and the reason instead; TimerXY keeps the new position for this
// run.
void SaveMeterPosition(const Context &context, Settings &settings, long long left, long long top);

} // namespace tollmark
