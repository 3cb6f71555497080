// MeterWindowActions: Start/Stop, the terminal rates and the stored window position.
#include "meter/MeterWindowActions.h"

#include "settings/SettingsFile.h"
#include "settings/SettingsTable.h"

namespace tollmark {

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

void SaveMeterPosition(const Context &context, long long left, long long top)
{
    context.shared.TimerXY = formatTimerXY(left, top);
    const Status written = WriteSetting(context, setting("TimerXY"), context.shared.TimerXY);
    if (!written.ok()) {
        ReportSettingsWriteFailure(context, "The position of the meter window was not saved.",
                                   written);
        return;
    }
    context.dialogs.MsgBox("Form Position is Set.", MB_OK, ApplicationTitle);
}

} // namespace tollmark
