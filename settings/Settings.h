// Settings: the program's settings while it runs, as one value.
#pragma once

#include "common/Currency.h"

#include <string>

namespace tollmark {

// Every setting of "Tollmark.Ini" under the name the system's design gives it (settingsTable(),
// settings/SettingsTable.h, maps each to its key, section, type and default), and the section the
// nine rates are read from. The start-up loads them, the settings window changes them, and the
// meter window's position key stores TimerXY. Amounts are per hour unless noted; everything
// starts at 0 or empty.
struct Settings
{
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
    std::string RateSection; // settings section holding the nine rates, from the command line
};

} // namespace tollmark
