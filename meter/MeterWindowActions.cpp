// MeterWindowActions: Start/Stop, the terminal rates and the stored window position.
#include "meter/MeterWindowActions.h"

#include "settings/SettingsFile.h"
#include "settings/SettingsTable.h"

namespace tollmark {

namespace {

// The rate buttons' captions and the rates they choose.
struct TerminalRate
{
    std::string_view caption;
    SurchargeKind kind;
};
// Read in both directions: caption to kind when a rate is chosen, kind to caption when the charge
// is described. CB and News have no entry.
constexpr TerminalRate TerminalRates[] = {
    {"+", SurchargeKind::Extended}, {"$", SurchargeKind::Premium}, {"%", SurchargeKind::Special}};

} // namespace

std::string StartStopClicked(Meter &meter, std::string_view caption)
{
    MeterState &state = meter.state;
    if (caption == StartCaption) {
        state.MeteringOn = true;
        state.SegmentStart = meter.context.clock.Now();
        // TerminalMinuteCount::advance adds only full minutes to this 1, so 90 seconds on a fresh
        // count make 2.
        state.MeterMinutes = 1;
        return std::string(StopCaption);
    }
    // SegmentStart, MeterMinutes and ChargePending stay as they are, because MeterTerminal still
    // needs them to book the charge after "Stop".
    state.MeteringOn = false;
    return std::string(StartCaption);
}

std::optional<SurchargeKind> TerminalRateKindFor(std::string_view caption)
{
    for (const TerminalRate &rate : TerminalRates)
        if (caption == rate.caption)
            return rate.kind;
    return std::nullopt;
}

std::string TerminalModeDescription(SurchargeKind kind)
{
    for (const TerminalRate &rate : TerminalRates)
        if (rate.kind == kind)
            return "Terminal Mode (" + std::string(rate.caption) + ")";
    // Reached for a kind without a rate button, such as CB or News.
    return "Terminal Mode";
}

void SaveMeterPosition(const Context &context, Settings &settings, long long left, long long top)
{
    // Set before the write, so the new position holds for this run even if the write fails.
    settings.TimerXY = formatTimerXY(left, top);
    const Status written = WriteSetting(context, settings, setting("TimerXY"), settings.TimerXY);
    // Returning here keeps the confirmation below from following a failed write.
    if (!written.ok()) {
        ReportSettingsWriteFailure(context, "The position of the meter window was not saved.",
                                   written);
        return;
    }
    context.dialogs.MsgBox("Form Position is Set.", MB_OK, ApplicationTitle);
}

} // namespace tollmark
