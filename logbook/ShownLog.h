// ShownLog: which log book the log window shows, and so which one the spending-limit check totals.
#pragma once

#include "logbook/LogBook.h"
#include "platform/Context.h"

#include <string>

namespace tollmark {

// The current log as the log window names it; LogFile holds exactly this text while the current
// log is shown (an archive is shown under the path the user chose).
inline constexpr const char *ShownCurrentLog = "TALLY.LG4";

// The application keeps one for the run; the log window and its operations change it (the current
// log when the window opens, an archive "See Logs" chose), the start-up names the current log,
// and the limit check reads it.
struct ShownLog
{
    // The log book's name as the system spells it: a relative one in the program's directory.
    // Empty until the start-up has named one: then it is the current log.
    std::string LogFile;

    // The log book LogFile names, in the program's directory (every spelling of the current log
    // is the current log, LogBook).
    LogBook book(const Context &context) const;
    // Whether the window shows the current log under its own name.
    bool isCurrent() const { return LogFile == ShownCurrentLog; }
};

} // namespace tollmark
