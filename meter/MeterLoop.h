// MeterLoop: the loop that watches the client's windows, tells what the user is doing and books it.
#pragma once

#include "meter/Meter.h"
#include "meter/MeterWindowView.h"
#include "platform/Context.h"

#include <string>
#include <string_view>

namespace tollmark {

// Each routine works on the meter of the run (meter/Meter.h): its state, the settings it charges
// by, the client's windows the launch found and the meter window. Every wait below goes through
// context.pump, which dispatches the program's own events (the meter window's buttons, keys and
// Timer1, the other windows) and lets the processor rest while nothing happens. The client's
// windows are reached through context.windows, every charge is booked through AppendLogRecord.

// Pauses for `milliseconds`: Timer1 is started with that interval, WaitFlag set, and events are
// pumped until Timer1's tick has cleared it.
void TimerWait(Meter &meter, int milliseconds);
// Timer1's tick: interval back to 300, WaitFlag cleared, timer stopped.
void Timer1Tick(Meter &meter);

// Pumps events, then hides the meter window while the client's main window is minimised and shows
// it again otherwise (IsMinimizedStyle, meter/MeterReads.h).
void SyncMeterVisibility(Meter &meter);

// Sets the caption unless the window shows it already.
void ShowCaption(MeterWindowView &window, std::string_view caption);

// Runs until GetModuleUsage reports that the client has ended, then ends the program
// (context.programs.EndProgram; in-process the request is recorded and this returns).
// Should the desktop be lost meanwhile (context.windows.lostReason()), the client's windows read
// as gone: the running surcharge (terminal metering too) and the connection are booked as far as
// they had come, the user is told so, and the program ends with exit code 1.
//
// Each round: "Off-Line" is shown, then four passes look at up to 18 children of the client's
// ribbon each. A child reading "Disconnect" means the client is on line: the connection's time
// stamps are set the first time, "Basic" is shown, and for as long as the child keeps its text the
// connected scan runs; the scan looks at up to 18 ribbon children for "Leave" (every 300 ms while
// one is there, metering a surcharged area when the status field starts with "E" and a terminal
// dialog), and at the client's active document for the terminal and a forum marked "+". Once the
// child has lost its text, the rest of that pass and three more passes look for it again; when
// they do not find it the connection charges are booked.
void MeterLoop(Meter &meter);

// Meters the surcharged area the client's main title shows, by the first marker found ("+", "$",
// "CB Simulator", "Executive News"), counting started minutes once a second while the Leave
// button hCimButton keeps its text, and books it once the title has lost its markers.
void MeterSurchargeArea(Meter &meter);

// Meters the document window hCimTop for as long as its title keeps a "+", at ExtendedRate, and
// books it as `description`.
void MeterPlusWindow(Meter &meter, const std::string &description);

// Terminal mode, metered by hand with the meter window's rate buttons and Start/Stop: the window
// grows to uncover them, each "Start" to "Stop" is booked at the chosen rate, and once the
// terminal window hCimTop is no longer visible the window shrinks and Start is disabled.
void MeterTerminal(Meter &meter);

} // namespace tollmark
