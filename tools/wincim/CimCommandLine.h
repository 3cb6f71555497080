// CimCommandLine: the options of wincim.exe and where its script comes from.
#pragma once

#include "common/Expected.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tollmark {

// wincim.exe [--script FILE] [--connect-delay SECONDS] [--startup-dialog] [--socket PATH] [--help]
// Started without arguments (as Tollmark starts it) the script is the file named by
// $WINCIM_SCRIPT, when that is set and not empty.
struct CimCommandLine
{
    bool help = false;
    std::optional<std::string> scriptPath;
    std::int64_t connectDelayMilliseconds = 1000;
    bool startupDialog = false;
    std::optional<std::string> socketPath;

    // `arguments` without the program name; `scriptVariable` is the value of $WINCIM_SCRIPT.
    // A bad option fails with a message that names it and says what is wrong.
    static Expected<CimCommandLine> parse(const std::vector<std::string> &arguments,
                                          const std::optional<std::string> &scriptVariable);
    static const char *usage();
};

} // namespace tollmark
