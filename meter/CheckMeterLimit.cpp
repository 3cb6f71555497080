// CheckMeterLimit: total of the shown log book against the spending limit, onto the gauge.
#include "meter/CheckMeterLimit.h"

#include "common/Currency.h"
#include "logbook/LogBook.h"

#include <cstdint>
#include <limits>

namespace tollmark {

namespace {
constexpr const char *MeterMaximumMessage = "Meter Maximum has been reached";
} // namespace

void CheckMeterLimit(const Context &context, const Settings &settings, const ShownLog &shown,
                     MeterGauge &gauge)
{
    Dialogs &dialogs = context.dialogs;
    if (settings.MeterLimit.isZero())
        return;

    // Start-up names the current log before anything checks; until then it is the one meant.
    const LogBook book = shown.book(context);
    const Expected<LogBook::Sum> sum = book.sumAmounts();
    if (!sum) {
        dialogs.MsgBox("The log book could not be read.\n" + sum.message(), MB_OK | MB_ICONSTOP,
                       ApplicationTitle);
        return;
    }
    // A total beyond what the currency holds (entries typed by hand can take it there) is told
    // once, not at every booking, and counts as far above the limit or below zero.
    if (sum->beyond == 0) {
        gauge.totalBeyondRangeTold = false;
    } else if (!gauge.totalBeyondRangeTold) {
        gauge.totalBeyondRangeTold = true;
        const bool above = sum->beyond > 0;
        dialogs.MsgBox("The amounts in the log book " + book.path().string() +
                           " add up to a total beyond what the currency holds (" +
                           (above ? "above " : "below ") + sum->sum.toPlainText() +
                           "), so it cannot be shown. The meter counts it as " +
                           (above ? "that largest amount." : "below zero."),
                       MB_OK | MB_ICONEXCLAMATION, ApplicationTitle);
    }
    const Currency total = sum->sum;

    // Entries of negative amount can take the total below zero: nothing of the limit is used.
    if (total.raw() < 0) {
        gauge.setFillPercent(0);
        return;
    }

    double percentage = total.toReal() / settings.MeterLimit.toReal() * 100.0;
    std::optional<std::int64_t> rounded = roundHalfEven(percentage);
    bool accepted = rounded && *rounded >= std::numeric_limits<std::int16_t>::min() &&
                    *rounded <= std::numeric_limits<std::int16_t>::max() &&
                    gauge.setFillPercent(static_cast<int>(*rounded));
    if (!accepted) {
        gauge.setFillPercent(100);
        // Also beside the program's windows, for a user working in another program.
        dialogs.Notify(MeterMaximumMessage);
        dialogs.MsgBox(MeterMaximumMessage, MB_OK, ApplicationTitle);
    }
}

} // namespace tollmark
