// AppendLogRecord: the one routine every charge is booked through, and the log window's manual
// entry.
#pragma once

#include "common/Currency.h"
#include "platform/Context.h"

#include <string_view>

namespace tollmark {

// The smallest amount the log book takes: 0.01. Smaller ones, zero and credits are not written.
inline constexpr Currency SmallestBooking = Currency::fromRaw(Currency::Scale / 100);

// What became of a booking.
enum class BookingOutcome
{
    Written,      // the record is in "Tally.lg4"
    BelowMinimum, // the amount is below SmallestBooking: nothing was written
    NotWritten,   // the log book could not be written (the user has been told)
};

// Books LogRec with BookAmount into the current log "Tally.lg4" in the program's own directory,
// whatever log the log window shows. The caller sets LogRec.Description and BookAmount first.
//  1. LogRec gets today's Day ("ddd-mm/dd/yy") and Time ("hh:mm") from the clock and the amount;
//     its Description becomes the 30 characters the record holds.
//  2. An amount of at least 0.01 is appended; smaller ones, zero and negative ones write nothing.
//  3. In every case ChargePending, BookAmount and MeterMinutes are reset.
//  4. The spending-limit check (context.checkMeterLimit) runs, except after "Monthly Basic Fee"
//     (trailing blanks ignored).
// A log book that cannot be written is reported in a message box naming the file, the reason and
// the entry that was not booked; the stored records stay as they were and the program goes on.
// The limit check is then skipped: the log has not changed.
BookingOutcome AppendLogRecord(const Context &context);

// The log window's "Add to Log": books `description` with `amount` through AppendLogRecord, while
// the meter's own booking state (LogRec, BookAmount, MeterMinutes, ChargePending) is kept aside
// and put back afterwards, so a charge the meter is still running survives the manual entry.
BookingOutcome BookManualEntry(const Context &context, std::string_view description,
                               Currency amount);

} // namespace tollmark
