// WriteCommandLine: parsing write.exe's arguments.
#include "tools/write/WriteCommandLine.h"

namespace tollmark {

const char *WriteCommandLine::usage()
{
    return "usage: write.exe [--help] FILE\n"
           "Shows the text file FILE in a read-only window (Tollmark's \"Help\" opens its read-me\n"
           "\"readme.wri\" this way). The text is read as UTF-8, or as Windows-1252 where it is "
           "no\n"
           "valid UTF-8. Esc closes the window.\n"
           "  --help   print this text and exit\n";
}

// Goes through the arguments once and judges the number of files only afterwards, so --help works
// with no file or several. "-- --help" gives the file "--help".
WriteCommandLine WriteCommandLine::parse(const std::vector<std::string> &arguments)
{
    WriteCommandLine result;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string &a : arguments) {
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "--help" || a == "-h")) {
            // Parsing goes on, since an unknown option further along still makes the command line
            // fail.
            result.help = true;
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            result.status = Status::failure("unknown option '" + a + "'");
            return result;
        } else {
            // A lone "-" lands here too, being too short for an option, and so does everything
            // after the first "--", even a second one.
            files.push_back(a);
        }
    }
    if (result.help)
        return result;
    if (files.empty())
        result.status = Status::failure("no file given");
    else if (files.size() > 1)
        result.status = Status::failure("one file at a time, not " + std::to_string(files.size()));
    else
        result.file = files.front();
    return result;
}

} // namespace tollmark
