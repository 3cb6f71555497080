// Shared: the one store of the variables the windows, the meter and the log book share.
#pragma once

#include "common/Currency.h"
#include "common/DateTime.h"
#include "common/Handles.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tollmark {

// The application owns exactly one Shared for the whole run and hands it to every part; tests make
// their own, so every test starts clean. Names are the ones the system's design uses. Everything
// starts at 0, empty or false.
struct Shared
{
    // Settings, loaded from "Tollmark.Ini" at start-up. Amounts are per hour unless noted.
    Currency ExtendedRate;
    Currency PremiumRate;
    Currency CBRate;
    Currency NewsRate;
    Currency SpecialRate;
    Currency BasicPrime;
    Currency BasicOff;
    Currency NetworkPrime;
    Currency NetworkOff;
    Currency MeterLimit;       // spending limit of the log book
    Currency MonthlyBasicRate; // monthly fee
    std::string StartOpt;      // "B", "C" or "D"
    std::string GoCommand;
    std::string PortID;
    std::string WindowsPath;
    std::string WinCimPath;
    std::string TimerXY;     // meter window position "left|top" in twips
    std::string RateSection; // settings section holding the nine rates

    // The client's windows and instance, found once at start-up.
    HInstance CimInstance = 0;
    Hwnd hCimMain = 0;
    Hwnd hCimMDIClient = 0;
    Hwnd hCimRibbon = 0;
    Hwnd hCimStatic = 0;

    // Meter state. An empty stamp means nothing is being timed.
    std::optional<DateTime> BasicStart;
    std::optional<DateTime> NetworkStart;
    std::optional<DateTime> SegmentStart;
    std::int16_t MeterMinutes = 0;
    bool ChargePending = false;
    bool MeteringOn = false;
    std::int16_t TerminalRateKind = 0; // 1 "+", 2 "$", 3 "%"
    bool WaitFlag = false;
    Hwnd hCimButton = 0;
    Hwnd hCimTop = 0;

    // The log book the log window shows.
    std::string LogFile;

    // True while the settings window was opened by the start-up for a missing start option.
    bool SetupFromStartup = false;
};

} // namespace tollmark
