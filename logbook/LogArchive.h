// LogArchive: the log window's whole-file operations: archive, show an archive, delete the
// current log, and the text export.
#pragma once

#include "common/CurrencyFormat.h"
#include "common/LogRecord.h"
#include "logbook/LogBook.h"
#include "logbook/ShownLog.h"
#include "platform/Context.h"

#include <functional>
#include <string>
#include <string_view>

namespace tollmark {

// LogFile is the name `shown` holds. Every operation here asks through context.dialogs and leaves
// the reload of the grid to the window (ClearGrid, then LoadGrid) where it says so. File dialogs
// open in the program's own directory, where the log books live, and a Cancel changes no file.

// "Save Logs": asks for the archive's name ("Save Logfile", proposing today's date as
// "ddmmmyy.lg4") and moves "Tally.lg4" there, directory included. The move never replaces a file:
// an existing name is refused by the file system in the same step, and across file systems the
// log is copied and flushed before it is removed. A move that fails tells the user the file and
// the reason; every record stays in "Tally.lg4". A copy that landed while "Tally.lg4" could not be
// removed is told as well: the records are then in both files, and "Tally.lg4" stays the current
// log. In every case LogFile is "TALLY.LG4" afterwards
// and the window reloads; after a move the reload starts the current log anew, empty.
void SaveLogs(const Context &context, ShownLog &shown);

// "See Logs": asks for a log book ("Open Logfile") and makes LogFile the chosen path, as the
// dialog gives it. True when a log was chosen (the window then reloads); Cancel changes nothing.
bool SeeLogs(const Context &context, ShownLog &shown);

// "Delete Logs": after the confirmation, deletes the current log; LogFile becomes "TALLY.LG4".
// True when the user confirmed (the window then reloads); a deletion that fails tells the user the
// file and the reason and leaves the log as it was.
bool DeleteLogs(const Context &context, ShownLog &shown);

// "Log >>Text": writes the log book named by LogFile as tab-separated text into the program's
// directory, under the last component of the name chosen in the dialog ("Convert To"). A log
// without records says " No Records." and asks nothing. The file is written beside its final
// name, flushed and renamed over it, so a crash leaves the old file or the whole new one; a
// failure after the dialog ends the export without a message. A name ending in ".lg4" is refused
// with a message: the text never takes the place of a log book. The text is UTF-8.
void ConvertLogToText(const Context &context, const ShownLog &shown,
                      const CurrencyFormat &format = CurrencyFormat::system());

// The archive name proposed on `today`'s date: "15Jan96.lg4".
std::string ArchiveName(const DateTime &today);

// The export's proposed name: the log's name with its extension (from the last dot of its last
// component) replaced by "txt" ("TALLY.LG4" gives "TALLY.txt", "/home/ann/.local/share/tollmark/
// 15Jan96.lg4" gives ".../15Jan96.txt"); a name without extension gains ".txt".
std::string ExportName(std::string_view logFile);

// The export's text for the log book `log`, handed to `write` in pieces of whole lines: one line
// per record, ended by CR LF, of Description (30 characters), Day, Time, the amount and the exact
// running total of the stored amounts, joined by tabs, in UTF-8. Answers the first failure: of
// reading, of `write`, or of a total beyond the currency range, after which nothing more is
// written.
Status WriteExportText(const LogFileReader &log, const CurrencyFormat &format,
                       const std::function<Status(std::string_view lines)> &write);

} // namespace tollmark
