// AppendLogRecord: stamping, the 0.01 threshold, the resets and the limit check of every booking.
#include "logbook/AppendLogRecord.h"

#include "common/CurrencyFormat.h"
#include "common/Text.h"
#include "logbook/LogBook.h"
#include "logbook/LogRecordCodec.h"

#include <string>

namespace tollmark {

BookingOutcome AppendLogRecord(const Context &context)
{
    Shared &shared = context.shared;
    DateTime now = context.clock.Now();
    shared.LogRec.Description = fixedDescription(shared.LogRec.Description);
    shared.LogRec.Day = now.format("ddd-mm/dd/yy");
    shared.LogRec.Time = now.format("hh:mm");
    shared.LogRec.Amount = shared.BookAmount;

    BookingOutcome outcome = BookingOutcome::BelowMinimum;
    if (shared.LogRec.Amount >= SmallestBooking) {
        outcome = BookingOutcome::Written;
        LogBook book(context.programs.ProgramDirectory(), CurrentLogName);
        Status s = book.append(shared.LogRec);
        if (!s) {
            outcome = BookingOutcome::NotWritten;
            context.dialogs.MsgBox(
                "The log book could not be written.\n" + s.message() + "\nThe entry \"" +
                    trimmedRight(shared.LogRec.Description) + "\" of " +
                    CurrencyFormat::system().format(shared.LogRec.Amount) + " was not booked.",
                MB_OK | MB_ICONSTOP, ApplicationTitle);
        }
    }

    shared.ChargePending = false;
    shared.BookAmount = Currency();
    shared.MeterMinutes = 0;

    if (outcome != BookingOutcome::NotWritten &&
        trimmedRight(shared.LogRec.Description) != "Monthly Basic Fee")
        context.CheckMeterLimit();
    return outcome;
}

BookingOutcome BookManualEntry(const Context &context, std::string_view description,
                               Currency amount)
{
    Shared &shared = context.shared;
    LogRecord meterRecord = shared.LogRec;
    Currency meterAmount = shared.BookAmount;
    auto meterMinutes = shared.MeterMinutes;
    bool meterPending = shared.ChargePending;

    shared.LogRec.Description = std::string(description);
    shared.BookAmount = amount;
    const BookingOutcome outcome = AppendLogRecord(context);

    shared.LogRec = meterRecord;
    shared.BookAmount = meterAmount;
    shared.MeterMinutes = meterMinutes;
    shared.ChargePending = meterPending;
    return outcome;
}

} // namespace tollmark
