// SettingsTable: the table of settings and the formats of their values.
#include "settings/SettingsTable.h"

#include "common/Text.h"

#include <charconv>

namespace tollmark {

namespace {
using S = SettingDefinition::Section;
using T = SettingDefinition::Type;
} // namespace

const std::array<SettingDefinition, 17> &settingsTable()
{
    // Built once, on the first call, and never moved, so the row pointers findSetting() hands out
    // stay valid. Each T::Amount row must point to a Currency member and each T::Text row to a
    // string: code that fetches the member with std::get throws when the variant holds the other
    // kind.
    static const std::array<SettingDefinition, 17> table = {{
        {"ExtendedRate", "Extended-Rate", S::Rates, T::Amount, "0", &Settings::ExtendedRate},
        {"PremiumRate", "Premium-Rate", S::Rates, T::Amount, "0", &Settings::PremiumRate},
        {"CBRate", "CB-Rate", S::Rates, T::Amount, "0", &Settings::CBRate},
        {"NewsRate", "News-Rate", S::Rates, T::Amount, "0", &Settings::NewsRate},
        {"SpecialRate", "Special-Rate", S::Rates, T::Amount, "0", &Settings::SpecialRate},
        {"BasicPrime", "Basic-Prime", S::Rates, T::Amount, "0", &Settings::BasicPrime},
        {"BasicOff", "Basic-off", S::Rates, T::Amount, "0", &Settings::BasicOff},
        {"NetworkPrime", "Network-Prime", S::Rates, T::Amount, "0", &Settings::NetworkPrime},
        {"NetworkOff", "Network-off", S::Rates, T::Amount, "0", &Settings::NetworkOff},
        {"MeterLimit", "Meter-Limit", S::Startup, T::Amount, "0", &Settings::MeterLimit},
        {"StartOpt", "Start-OPT", S::Startup, T::Text, "", &Settings::StartOpt},
        {"GoCommand", "Go-Command", S::Startup, T::Text, "", &Settings::GoCommand},
        {"PortID", "PortID", S::Startup, T::Text, "", &Settings::PortID},
        {"WindowsPath", "WindowsPath", S::Startup, T::Text, "", &Settings::WindowsPath},
        {"WinCimPath", "WinCimPath", S::Startup, T::Text, "", &Settings::WinCimPath},
        {"TimerXY", "TimerXY", S::Startup, T::Text, "", &Settings::TimerXY},
        {"MonthlyBasicRate", "Monthly-Basic-Rate", S::Startup, T::Amount, "",
         &Settings::MonthlyBasicRate},
    }};
    return table;
}

const SettingDefinition *findSetting(std::string_view key)
{
    // A scan from the top: two keys differing only in case would both find the earlier row.
    for (const SettingDefinition &d : settingsTable())
        if (equalsIgnoringCase(d.key, key))
            return &d;
    return nullptr;
}

std::string formatAmountSetting(Currency amount)
{
    return amount.toPlainText();
}

std::optional<Currency> parseAmountSetting(std::string_view text)
{
    return Currency::parse(text);
}

std::string formatTimerXY(long long left, long long top)
{
    return std::to_string(left) + "|" + std::to_string(top);
}

std::optional<std::pair<int, int>> parseTimerXY(std::string_view text)
{
    std::size_t bar = text.find('|');
    if (bar == std::string_view::npos)
        return std::nullopt;
    // Reads one part as a whole number. std::from_chars accepts a leading "-" but no "+", so a "+"
    // is stepped over first. Ending before `e` means something followed the digits, so "12.5"
    // fails, as do an empty part and a number too large for int.
    auto whole = [](std::string_view part) -> std::optional<int> {
        std::string t = trimmed(part);
        int v = 0;
        const char *b = t.data(), *e = t.data() + t.size();
        if (b != e && *b == '+')
            ++b;
        auto [p, ec] = std::from_chars(b, e, v);
        if (t.empty() || ec != std::errc() || p != e)
            return std::nullopt;
        return v;
    };
    auto left = whole(text.substr(0, bar));
    // Everything after the first bar belongs to the top part, so "1|2|3" fails as a whole: "2|3"
    // stops at its bar.
    auto top = whole(text.substr(bar + 1));
    if (!left || !top)
        return std::nullopt;
    return std::make_pair(*left, *top);
}

std::string formatMonthlyBasicRate(Currency amount, std::string_view month)
{
    // The backslash is written even when `month` is empty, because monthlyBasicRateAmount()
    // returns nothing for a value without one.
    return formatAmountSetting(amount) + "\\" + std::string(month);
}

std::optional<Currency> monthlyBasicRateAmount(std::string_view stored)
{
    std::size_t slash = stored.find('\\');
    if (slash == std::string_view::npos)
        return std::nullopt;
    // For "8.95\Jan" the backslash is at index 4, so the first four characters, "8.95", are parsed
    // and the month is ignored.
    return parseAmountSetting(stored.substr(0, slash));
}

bool monthlyFeeBooked(std::string_view stored, std::string_view month)
{
    // The second test keeps an empty month from ever counting as booked, whatever the search
    // returns for it.
    return positionOf(stored, month) > 0 && !month.empty();
}

} // namespace tollmark
