// LogEntry: reading a typed amount, booking the entry, and removing one record.
#include "logbook/LogEntry.h"

#include "common/CurrencyFormat.h"
#include "common/Text.h"
#include "logbook/AppendLogRecord.h"
#include "logbook/LogGrid.h"

#include <algorithm>
#include <exception>
#include <locale>

namespace tollmark {

std::string LocaleDecimalSeparator()
{
    // The program keeps LC_NUMERIC at "C" for the number texts of its own files, so the user's
    // separator comes from the locale the environment names, not from the process's.
    try {
        const char point = std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
        return point ? std::string(1, point) : std::string(".");
    } catch (const std::exception &) {
        // The environment names a locale the system lacks.
        return ".";
    }
}

std::optional<Currency> ReadEnteredAmount(std::string_view text, std::string_view decimalSeparator,
                                          const CurrencyFormat &format)
{
    // "." always works, whatever the locale: a figure copied from elsewhere reads the same.
    if (std::optional<Currency> plain = Currency::parse(text))
        return plain;
    if (!decimalSeparator.empty() && decimalSeparator != ".") {
        const std::size_t at = text.find(decimalSeparator);
        if (at != std::string_view::npos &&
            text.find(decimalSeparator, at + decimalSeparator.size()) == std::string_view::npos) {
            std::string withPoint(text.substr(0, at));
            withPoint += '.';
            withPoint += text.substr(at + decimalSeparator.size());
            if (std::optional<Currency> local = Currency::parse(withPoint))
                return local;
        }
    }
    return format.parse(text);
}

namespace {

// The amount in the currency format with every decimal it holds: an amount below the smallest
// entry (0.005) must not read as the smallest entry itself ($0.01).
std::string amountAsTyped(const CurrencyFormat &format, Currency amount)
{
    CurrencyFormat exact = format;
    int decimals = 4; // the currency's ten-thousandths
    for (std::int64_t raw = amount.raw(); decimals > exact.fracDigits && raw % 10 == 0; raw /= 10)
        --decimals;
    exact.fracDigits = std::max(exact.fracDigits, decimals);
    return exact.format(amount);
}

} // namespace

bool AddToLog(const Context &context, std::string_view description, std::string_view amountText,
              std::string_view decimalSeparator, const CurrencyFormat &format)
{
    const std::optional<Currency> amount = ReadEnteredAmount(amountText, decimalSeparator, format);
    if (!amount) {
        context.dialogs.MsgBox("Please enter a Number", MB_OK, ApplicationTitle);
        return false;
    }
    const Booking booking = AppendLogRecord(context, description, *amount);
    if (booking.outcome == BookingOutcome::BelowMinimum)
        context.dialogs.MsgBox("The entry \"" + trimmedRight(booking.record.Description) +
                                   "\" of " + amountAsTyped(format, *amount) +
                                   " was not booked.\nThe log book takes amounts of " +
                                   format.format(SmallestBooking) + " or more.",
                               MB_OK | MB_ICONINFORMATION, ApplicationTitle);
    return true;
}

bool DeleteLogRecord(const Context &context, const ShownLog &shown, std::int64_t k)
{
    const std::string folder = context.programs.ProgramDirectory();
    (void)context.programs.SetCurrentDirectory(folder);
    const LogBook book = shown.book(context);
    const Expected<std::int64_t> records = book.count();
    if (records && (k < 1 || k > *records))
        return false;
    const Expected<DecodedLogRecord> record = records ? book.read(k) : records.status();
    if (!record) {
        context.dialogs.MsgBox("The record cannot be read.\n" + record.message(),
                               MB_OK | MB_ICONSTOP, ApplicationTitle);
        return false;
    }
    const int answer =
        context.dialogs.MsgBox(record->record.Description + '\n' + "Deletion Permanent ",
                               MB_OKCANCEL | MB_ICONSTOP, " Delete?");
    if (answer != IDOK)
        return false;
    const Status s = book.remove(k);
    if (!s) {
        context.dialogs.MsgBox("The record was not deleted.\n" + s.message() +
                                   "\nEvery record stays where it was.",
                               MB_OK | MB_ICONSTOP, ApplicationTitle);
        return false;
    }
    return true;
}

} // namespace tollmark
