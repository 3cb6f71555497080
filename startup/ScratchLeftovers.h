// ScratchLeftovers: what file operations of an earlier run left behind when they were cut short.
#pragma once

#include "platform/Context.h"

#include <string>
#include <vector>

namespace tollmark {

// Removes, at the start of a run, the scratch files that operations killed before their end left
// (a record removal's "temp.inf" in the program's directory; the hidden scratch files of replaced
// or copied files there, in the Windows directory, and where the settings file or the current log
// book lead to through links). Only the program's own names are touched, never a user's file.
// Answers the paths removed, for a note.
std::vector<std::string> RemoveScratchLeftovers(const Context &context);

} // namespace tollmark
