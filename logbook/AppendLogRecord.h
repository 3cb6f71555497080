// AppendLogRecord: the one routine every charge is booked through.
#pragma once

#include "common/Currency.h"
#include "common/LogRecord.h"
#include "platform/Context.h"

#include <string>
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

// A booking: what became of it, and the entry as it was stamped.
struct Booking
{
    BookingOutcome outcome = BookingOutcome::BelowMinimum;
    // The record (LogRec): the Description cut or padded to the 30 characters the record holds,
    // today's Day and Time, the amount; in the log book when the outcome is Written.
    LogRecord record;
    // NotWritten: the file and the reason ("/home/ann/Tally.lg4: No space left on device").
    std::string reason;
};

// Books `description` with `amount` into the current log "Tally.lg4" in the program's own
// directory, whatever log the log window shows, and answers what became of it:
//  1. the record gets today's Day ("ddd-mm/dd/yy") and Time ("hh:mm") from the clock;
//  2. an amount of at least 0.01 is appended (Written); smaller ones, zero and negative ones
//     write nothing (BelowMinimum);
//  3. the spending-limit check (context.CheckMeterLimit) runs, except after "Monthly Basic Fee"
//     (trailing blanks ignored).
// A log book that cannot be written (NotWritten) is reported in a message box naming the file, the
// reason and the entry that was not booked; the stored records stay as they were and the program
// goes on. The limit check is then skipped: the log has not changed. Nothing else is touched: a
// charge the meter is running meanwhile stays as it was.
Booking AppendLogRecord(const Context &context, std::string_view description, Currency amount);

} // namespace tollmark
