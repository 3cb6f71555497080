// Meter: what the meter works with while it runs, and the values it keeps between its looks.
#pragma once

#include "common/DateTime.h"
#include "common/Handles.h"
#include "meter/MeterWindowView.h"
#include "platform/Context.h"
#include "settings/Settings.h"
#include "startup/ClientLaunch.h"

#include <cstdint>
#include <optional>

namespace tollmark {

// The surcharged places and the rate each is charged at (SurchargeRate, meter/RateModel.h).
enum class SurchargeKind
{
    Extended, // "+" areas, forum windows marked "+", terminal mode "(+)": ExtendedRate
    Premium,  // "$" areas, terminal mode "($)": PremiumRate
    CB,       // the CB Simulator: CBRate
    News,     // the Executive News Service: NewsRate
    Special,  // terminal mode "(%)": SpecialRate
};

// The meter's own values, under the names the system's design gives them; only the meter and its
// window change them. An empty stamp means nothing is being timed.
struct MeterState
{
    // When the connection began, for the basic and for the network fee.
    std::optional<DateTime> BasicStart;
    std::optional<DateTime> NetworkStart;
    // When the surcharged stay being counted began.
    std::optional<DateTime> SegmentStart;
    // The started minutes of that stay.
    std::int16_t MeterMinutes = 0;
    // A surcharge is running that has not been booked yet.
    bool ChargePending = false;
    // Terminal mode: metering runs, from "Start" to "Stop".
    bool MeteringOn = false;
    // The rate the terminal is metered at, as its rate button chose it; none before one was
    // pressed.
    std::optional<SurchargeKind> TerminalRateKind;
    // A pause of TimerWait runs until Timer1's tick clears it.
    bool WaitFlag = false;
    // The ribbon child the connected scan looks at (an area's Leave button), and the client's
    // top document or terminal dialog.
    Hwnd hCimButton = 0;
    Hwnd hCimTop = 0;
};

// The meter of one run: its window builds one when it opens. The context, the settings it charges
// by and the client's windows the launch found must outlive it.
struct Meter
{
    const Context &context;
    const Settings &settings;
    const CimWindows &cim;
    // The meter window as the loop sees it.
    MeterWindowView &window;
    MeterState state = {};
};

} // namespace tollmark
