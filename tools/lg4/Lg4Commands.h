// Lg4Commands: what the lg4 commands share: the parsed command line and finding the log books.
#pragma once

#include "common/Expected.h"
#include "logbook/LogBook.h"
#include "logbook/SpendingTally.h"
#include "tools/lg4/Lg4.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

struct OptionRule
{
    std::string_view name; // "--format"
    bool takesValue;
};

// A command's options (name to value, "" for a flag) and the files named after them.
struct CommandLine
{
    std::map<std::string, std::string, std::less<>> options;
    std::vector<std::string> files;
};

// Options as "--name value" or "--name=value"; "--" ends the options. An option not in `rules` is
// refused naming it.
Expected<CommandLine> parseCommandLine(const std::vector<std::string> &args,
                                       const std::vector<OptionRule> &rules);

// The file a name on the command line means: matched without regard to case; a bare name that is
// not in the current directory is taken from the program directory; no name at all is the current
// log book there.
std::filesystem::path findLogFile(const std::string &name, const Lg4Places &places);
// That file opened for reading; a bare name found in neither place is reported naming both.
Expected<LogFileReader> openLogFile(const std::string &name, const Lg4Places &places);

// What the last bytes of a file are when its length is not a multiple of 70 ("" when it is).
std::string fragmentNote(std::uint64_t length);
// "1 record", "2 records".
std::string recordsText(std::int64_t n);

// Characters in UTF-8 text, and the text padded with blanks to `columns` characters, for tables.
std::size_t width(std::string_view utf8);
std::string padded(const std::string &utf8, std::size_t columns);

// The spending limit lg4 compares with: --limit, else the settings' Meter-Limit. Where it is 0,
// `why` says what the options or the settings said; `unknown` when the settings could not be read.
struct SpendingLimit
{
    Currency limit;
    std::string why;
    bool unknown = false;
};

// What report and chart work out alike from the files and the options --by and --limit.
struct SpendingOfFiles
{
    std::string by; // one of the groupings allowed
    SpendingTally tally;
    std::vector<SpendingRow> rows; // months in order, descriptions largest first, kinds in order
    SpendingLimit limit;
    std::vector<std::string> files; // the files read, as shown
};

// Reads the files once and tallies their records by --by (one of `groupings`, default "month";
// "area" is the kind of charge). A record without a readable date is named on `err` as left out
// of `command`. Fails on an option out of place, a file that cannot be read or sums beyond the
// currency's range.
Expected<SpendingOfFiles> tallySpending(const CommandLine &line, const Lg4Places &places,
                                        std::string_view command,
                                        const std::vector<std::string_view> &groupings,
                                        std::ostream &err);

// The commands that go beyond one file's table.
int runExport(const CommandLine &line, const Lg4Places &places, std::ostream &out,
              std::ostream &err);
int runReport(const CommandLine &line, const Lg4Places &places, std::ostream &out,
              std::ostream &err);
int runChart(const CommandLine &line, const Lg4Places &places, std::ostream &out,
             std::ostream &err);

} // namespace tollmark
