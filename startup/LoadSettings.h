// LoadSettings: every setting from "Tollmark.Ini" into the settings, and the monthly fee.
#pragma once

#include "platform/Context.h"
#include "settings/Settings.h"

#include <optional>
#include <string>

namespace tollmark {

// Reads the keys of the settings table into `settings`, in its order, through one buffer of 55
// characters (so a value holds at most 54), the nine rates from RateSection and the rest from
// "Startup". A value that does not convert leaves its variable as it was. Then the monthly fee:
// when the current month's abbreviation ("Jan", case-sensitive) does not occur in
// "Monthly-Basic-Rate", the fee is booked as "Monthly Basic Fee" (an amount below 0.01 books
// nothing) and then the key is rewritten as the amount, "\" and the month. A fee already in the log
// as its last record, of this month and year and of this amount, is not booked again: a start cut
// short after the booking left it there. A fee that could not be booked (reported) leaves the key
// as it was, so the next start books it; a failed rewrite is reported. The start-up window draws
// its welcome text (ShowWelcome) right before. The settings file is read once for all of it. A file
// that is there but was not read (larger than a settings file may be, or no file that can be read)
// is told, and every setting is as without a file; the month of the fee is then not recorded.
void LoadSettings(const Context &context, Settings &settings);
// The same from a reading of the settings file made beforehand.
void LoadSettings(const Context &context, Settings &settings, const ProfileReading &file);

// When the command line names a rate section (RateSection of `settings`) that the settings file (as
// `file` read it) does not hold, the message that says so (naming the section and the file);
// nothing when the section is there, is the default "Startup", or there is no settings file yet.
std::optional<std::string> MissingRateSectionMessage(const Context &context,
                                                     const Settings &settings,
                                                     const ProfileReading &file);

} // namespace tollmark
