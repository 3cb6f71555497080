// Lg4: the log book tool's commands (print, check, export, report), apart from its entry point.
#pragma once

#include "common/Currency.h"
#include "common/DateTime.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

// Where lg4 looks for things, and what day it is.
struct Lg4Places
{
    std::filesystem::path currentDirectory;
    std::filesystem::path programDirectory; // the log books ($TOLLMARK_HOME, ...)
    std::filesystem::path windowsDirectory; // "Tollmark.Ini" ($WINDIR, ...)
    DateTime now;
};

// The places of this process: its current directory, the program's folders as the program itself
// finds them (nothing is created) and the local clock.
Lg4Places lg4PlacesOfThisProcess();

// Runs `lg4 ARGS...` and returns the exit status: 0 done (check: no fault found), 1 check found a
// fault, 2 a usage error or a file that cannot be read.
int runLg4(const std::vector<std::string> &args, const Lg4Places &places, std::ostream &out,
           std::ostream &err);

// An amount in plain decimal with exactly four places: "2.5000", "-0.0100", "0.0000".
std::string fourPlaces(Currency amount);

// Text from a file or a file name as a terminal may show it: control characters (which could
// move the cursor or change the terminal's state) and bytes that are not UTF-8 become "?".
std::string printable(std::string_view text);

} // namespace tollmark
