// LogEntry: the log window's record-level actions: the "Add to Log" entry and "Delete".
#pragma once

#include "common/Currency.h"
#include "common/CurrencyFormat.h"
#include "logbook/ShownLog.h"
#include "platform/Context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tollmark {

// The decimal separator of the user's number format (LC_NUMERIC of the locale the environment
// names, whatever the program itself keeps), "." where that locale has none or is missing.
std::string LocaleDecimalSeparator();

// The amount typed into "Add to Log", as a number: a plain decimal number with "." or with the
// locale's decimal separator ("12.347", "12,347" where the separator is ","), or an amount in the
// currency format as the grid shows it ("$12.35"). Blanks around it are ignored. Nothing for text
// that is not a number ("abc", "", "1e3") or lies outside the currency range.
std::optional<Currency> ReadEnteredAmount(std::string_view text, std::string_view decimalSeparator,
                                          const CurrencyFormat &format);

// "OK" of the "Add to Log" panel: books `description` with the typed amount into the current log
// "Tally.lg4" (AppendLogRecord, which leaves a charge the meter holds alone). When the amount is
// not a number it says "Please enter a Number", books nothing and answers false (the panel stays
// open); true when the entry went to the booking. An amount below the log book's smallest
// (0.01; a credit such as -5) is not booked, and a box tells the user so and why.
bool AddToLog(const Context &context, std::string_view description, std::string_view amountText,
              std::string_view decimalSeparator = LocaleDecimalSeparator(),
              const CurrencyFormat &format = CurrencyFormat::system());

// "Delete": record k of the log book named by LogFile, after the user confirmed with OK. A k that
// is no record deletes nothing and asks nothing. The confirmation shows the record's Description,
// a line feed and "Deletion Permanent ". The removal builds the new log beside the old one and
// renames it over it; when it fails the user is told the file and the reason, and every record
// stays. True when the log book changed.
bool DeleteLogRecord(const Context &context, const ShownLog &shown, std::int64_t k);

} // namespace tollmark
