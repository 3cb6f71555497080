// SettingsTable: every setting of "Tollmark.Ini" (variable, key, section, type, default), once.
#pragma once

#include "common/Currency.h"
#include "settings/Settings.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tollmark {

inline constexpr const char *SettingsFileName = "Tollmark.Ini";
inline constexpr const char *StartupSection = "Startup";

// One row of the table. The nine rates live in the rate section (RateSection, chosen by the
// command line); everything else lives in "Startup".
struct SettingDefinition
{
    enum class Section
    {
        Rates,
        Startup
    };
    enum class Type
    {
        Amount,
        Text
    };

    const char *variable; // the member of Settings
    const char *key;      // the key in the file
    Section section;
    Type type;
    const char *defaultValue; // the default passed to the read
    std::variant<Currency Settings::*, std::string Settings::*> member;

    // The section name this setting is read from and written to.
    std::string sectionName(const Settings &settings) const
    {
        return section == Section::Rates ? settings.RateSection : std::string(StartupSection);
    }
};

// In the order start-up reads them; "Monthly-Basic-Rate" is last.
const std::array<SettingDefinition, 17> &settingsTable();
// The row of a key (compared without regard to case), or nullptr.
const SettingDefinition *findSetting(std::string_view key);

// ---- value formats ----
// Amounts: plain decimal text ("0", "5.5", "12.35"), read back with Currency::parse.
std::string formatAmountSetting(Currency amount);
std::optional<Currency> parseAmountSetting(std::string_view text);

// "TimerXY": left and top in twips joined by "|" ("10350|8400").
std::string formatTimerXY(long long left, long long top);
// The text before the first "|" and the text after it, each a whole number (blanks around
// allowed); nothing when there is no "|" or either part is not a whole number that fits an int.
std::optional<std::pair<int, int>> parseTimerXY(std::string_view text);

// "Monthly-Basic-Rate": the amount, "\", and the month last booked ("8.95\Jan") or nothing ("10\").
std::string formatMonthlyBasicRate(Currency amount, std::string_view month);
// The amount before the first "\"; nothing when there is no "\" or the amount does not read.
std::optional<Currency> monthlyBasicRateAmount(std::string_view stored);
// Whether `month` ("Jan") occurs anywhere in the stored value: the fee of that month is booked.
bool monthlyFeeBooked(std::string_view stored, std::string_view month);

} // namespace tollmark
