// MeterWindowActions: Start/Stop, the terminal rates and the stored window position.
#include "meter/MeterWindowActions.h"

#include "common/Text.h"

#include <charconv>
#include <filesystem>

namespace tollmark {

namespace {

// A whole number of twips, as F10 writes it (digits, perhaps a leading "-"), blanks around it
// allowed; it must fit a window coordinate.
std::optional<long long> wholeTwips(std::string_view text)
{
    const std::string t = trimmed(text);
    int value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string StartStopClicked(const Context &context, std::string_view caption)
{
    Shared &shared = context.shared;
    if (caption == StartCaption) {
        shared.MeteringOn = true;
        shared.SegmentStart = context.clock.Now();
        shared.MeterMinutes = 1;
        return std::string(StopCaption);
    }
    shared.MeteringOn = false;
    return std::string(StartCaption);
}

std::int16_t TerminalRateKindFor(std::string_view caption)
{
    if (caption == "+")
        return 1;
    if (caption == "$")
        return 2;
    if (caption == "%")
        return 3;
    return 0;
}

std::optional<TwipsPoint> StoredMeterPosition(std::string_view timerXY)
{
    const std::size_t bar = timerXY.find('|');
    if (bar == std::string_view::npos)
        return std::nullopt;
    const std::optional<long long> left = wholeTwips(timerXY.substr(0, bar));
    const std::optional<long long> top = wholeTwips(timerXY.substr(bar + 1));
    if (!left || !top)
        return std::nullopt;
    return TwipsPoint{*left, *top};
}

std::string MeterPositionText(long long left, long long top)
{
    return std::to_string(left) + "|" + std::to_string(top);
}

void SaveMeterPosition(const Context &context, long long left, long long top)
{
    context.shared.TimerXY = MeterPositionText(left, top);
    if (!context.profile.WritePrivateProfileString("Startup", "TimerXY", context.shared.TimerXY,
                                                   "Tollmark.Ini")) {
        context.dialogs.MsgBox(
            "The position of the meter window was not saved.\nThe settings file could not be "
            "written: " +
                (std::filesystem::path(context.programs.WindowsDirectory()) / "Tollmark.Ini")
                    .string(),
            MB_OK | MB_ICONEXCLAMATION, ApplicationTitle);
        return;
    }
    context.dialogs.MsgBox("Form Position is Set.", MB_OK, ApplicationTitle);
}

} // namespace tollmark
