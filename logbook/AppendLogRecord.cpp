// AppendLogRecord: stamping, the 0.01 threshold and the limit check of every booking.
#include "logbook/AppendLogRecord.h"

#include "common/CurrencyFormat.h"
#include "common/Text.h"
#include "logbook/LogBook.h"
#include "logbook/LogRecordCodec.h"

#include <string>

namespace tollmark {

// Builds the stamped record first, then tries the append, then decides about the limit check from
// the outcome. The outcome starts as BelowMinimum and changes only inside the amount branch, where
// a failed append turns Written into NotWritten and keeps the reason for the caller.
Booking AppendLogRecord(const Context &context, std::string_view description, Currency amount)
{
    // Read once so that Day and Time come from the same instant; two readings around midnight
    // could pair the old day with 00:00.
    const DateTime now = context.clock.Now();
    Booking booking;
    booking.record = LogRecord{fixedDescription(description), amount, now.format("ddd-mm/dd/yy"),
                               now.format("hh:mm")};
    if (amount >= SmallestBooking) {
        booking.outcome = BookingOutcome::Written;
        const LogBook book(context.programs.ProgramDirectory(), CurrentLogName);
        if (const Status s = book.append(booking.record); !s) {
            booking.outcome = BookingOutcome::NotWritten;
            booking.reason = s.message();
            context.dialogs.MsgBox("The log book could not be written.\n" + s.message() +
                                       "\nThe entry \"" + trimmedRight(booking.record.Description) +
                                       "\" of " + CurrencyFormat::system().format(amount) +
                                       " was not booked.",
                                   MB_OK | MB_ICONSTOP, ApplicationTitle);
        }
    }
    // A BelowMinimum booking still runs the check. The padded Description is trimmed first, since
    // the 17-character fee name fills 30 characters in the record.
    if (booking.outcome != BookingOutcome::NotWritten &&
        trimmedRight(booking.record.Description) != "Monthly Basic Fee")
        context.CheckMeterLimit();
    return booking;
}

} // namespace tollmark
