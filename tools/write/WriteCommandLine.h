// WriteCommandLine: the options of write.exe, the read-only text viewer.
#pragma once

#include "common/Status.h"

#include <string>
#include <vector>

namespace tollmark {

// write.exe [--help] FILE
// One file, shown read-only. "--" ends the options, so a file whose name starts with "-" can be
// shown too.
struct WriteCommandLine
{
    Status status = Status::success(); // a bad command line: the message says what is wrong
    bool help = false;
    std::string file;

    // `arguments` without the program name.
    static WriteCommandLine parse(const std::vector<std::string> &arguments);
    static const char *usage();
};

} // namespace tollmark
