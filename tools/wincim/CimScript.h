// CimScript: the timed script the simulated client plays, and its parser.
#pragma once

#include "common/Expected.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

// One line of a script: at `milliseconds` after the client started, do `action`.
struct CimScriptAction
{
    enum class Kind
    {
        Connect,
        Disconnect,
        Go, // argument: the GO word
        Leave,
        Open,        // argument: document title
        Close,       // argument: document title
        Activate,    // argument: document title
        Dialog,      // argument: dialog title
        CloseDialog, // argument: dialog title
        Minimize,
        Restore,
        Exit,
        RibbonCase,  // argument "upper" or "normal"; number 1 for upper, 0 for normal
        RibbonTools, // argument: how many tool buttons above the connection button; also number
        Retitle,     // argument "OLD -> NEW": argument the old title, newTitle the new one
    };
    std::int64_t milliseconds = 0;
    Kind kind = Kind::Connect;
    std::string argument;
    int line = 0; // 1-based line of the script, for messages
    std::string newTitle;
    int number = 0;

    friend bool operator==(const CimScriptAction &, const CimScriptAction &) = default;
};

// The script format, one action a line:
//   SECONDS ACTION [ARGUMENT]
// SECONDS counts from the client's start, a decimal number ("12", "0.5", "1.25"; at most three
// decimals are kept) that never decreases from one line to the next. ACTION is one of the names
// below (letter case ignored); the argument is the rest of the line without surrounding blanks and
// tabs; a few actions take an argument of a given form (a count, "upper" or "normal",
// "OLD -> NEW"), which is checked here. "#" starts a comment that runs to the end of the line;
// blank lines are allowed; lines may end in LF or CRLF.
class CimScript
{
public:
    using Actions = std::vector<CimScriptAction>;
    // The actions in the order of their lines; on failure the message is "line N: what is wrong".
    // Never throws and never crashes, whatever the bytes.
    static Expected<Actions> parse(std::string_view text);
    // Reads and parses the script file at `path`. Only a regular file is read (a symbolic link to
    // one is followed); a FIFO, a device or a folder is refused without being read, and so is a
    // file longer than MaxBytes. The message names the file and says what is wrong.
    static Expected<Actions> load(const std::string &path);

    // Longest script accepted, in bytes (1 MiB: tens of thousands of lines).
    static constexpr std::size_t MaxBytes = 1024 * 1024;

    // Longest argument accepted: a window title.
    static constexpr std::size_t MaxArgument = 255;
    // Most tool buttons ribbon-tools may put on the ribbon.
    static constexpr int MaxRibbonTools = 100;
    // Latest time accepted, in seconds (about 31 years).
    static constexpr std::int64_t MaxSeconds = 999999999;

    // SECONDS as the script writes it: digits, optionally a point and more digits ("5", "2.5",
    // ".5"); no sign, no exponent. False for anything else or more than MaxSeconds.
    static bool parseSeconds(std::string_view text, std::int64_t &milliseconds);

    static std::string_view nameOf(CimScriptAction::Kind kind);
    static bool takesArgument(CimScriptAction::Kind kind);
};

} // namespace tollmark
