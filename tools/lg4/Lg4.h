// Lg4: the log book inspection tool's commands, "print" and "check", apart from its entry point.
#pragma once

#include "common/Currency.h"

#include <ostream>
#include <string>
#include <vector>

namespace tollmark {

// Runs `lg4 ARGS...` and returns the exit status: 0 done (check: no fault found), 1 check found a
// fault, 2 a usage error or a file that cannot be read.
int runLg4(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

// An amount in plain decimal with exactly four places: "2.5000", "-0.0100", "0.0000".
std::string fourPlaces(Currency amount);

} // namespace tollmark
