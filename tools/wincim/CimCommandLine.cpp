// CimCommandLine: parsing the options of wincim.exe.
#include "tools/wincim/CimCommandLine.h"

#include "tools/wincim/CimScript.h"

namespace tollmark {

namespace {

// The delay reads like a script time ("1", "0.25").
bool parseDelay(const std::string &text, std::int64_t &milliseconds)
{
    // The && keeps the limit test from reading milliseconds before parsing has succeeded. The
    // limit is inclusive: 3600 seconds become 3600000 and pass, one millisecond more fails.
    return CimScript::parseSeconds(text, milliseconds) && milliseconds <= 3600 * 1000;
}

} // namespace

const char *CimCommandLine::usage()
{
    return "usage: wincim.exe [--script FILE] [--connect-delay SECONDS] [--startup-dialog] "
           "[--socket PATH]\n"
           "  --script FILE            play the timed script FILE, a regular file of at most\n"
           "                           1 MiB (default when started without arguments: the\n"
           "                           file named by $WINCIM_SCRIPT)\n"
           "  --connect-delay SECONDS  how long connecting takes (default 1, at most 3600)\n"
           "  --startup-dialog         show the \"Welcome\" dialog at start; Enter closes it\n"
           "  --socket PATH            the desktop to publish on (default: $TOLLMARK_DESKTOP, "
           "else\n"
           "                           $XDG_RUNTIME_DIR/tollmark-desktop, else "
           "/tmp/tollmark-desktop-<uid>/socket)\n"
           "  --help                   show this text\n";
}

// Reads the arguments from left to right and stops at the first bad one; the failure carries only
// its message, so options collected before it are dropped.
Expected<CimCommandLine> CimCommandLine::parse(const std::vector<std::string> &arguments,
                                               const std::optional<std::string> &scriptVariable)
{
    CimCommandLine result;
    // The variable counts only when there are no arguments at all: with --startup-dialog alone,
    // scriptPath stays unset even if the variable names a file.
    if (arguments.empty()) {
        if (scriptVariable && !scriptVariable->empty())
            result.scriptPath = *scriptVariable;
        return result;
    }
    auto fail = [](const std::string &message) {
        return Expected<CimCommandLine>::failure(message);
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &a = arguments[i];
        // Takes the next argument as the value, even one that starts with dashes, and moves the
        // loop's own index past it. For {"--script", "a.txt", "--help"} the call at i = 0 yields
        // "a.txt" and leaves i at 1, so the loop goes on with "--help".
        auto value = [&](std::string &out) {
            if (i + 1 >= arguments.size())
                return false;
            out = arguments[++i];
            return true;
        };
        std::string v;
        // Help does not end the parsing, so a bad option after it still makes the whole call fail.
        if (a == "--help" || a == "-h") {
            result.help = true;
        } else if (a == "--startup-dialog") {
            result.startupDialog = true;
        } else if (a == "--script") {
            if (!value(v) || v.empty())
                return fail("--script needs a file name");
            // Only the script is refused a second time; a repeated --connect-delay or --socket
            // replaces the earlier value.
            if (result.scriptPath)
                return fail("--script given twice");
            result.scriptPath = v;
        } else if (a == "--connect-delay") {
            if (!value(v))
                return fail("--connect-delay needs a number of seconds");
            if (!parseDelay(v, result.connectDelayMilliseconds))
                return fail("--connect-delay: bad number of seconds \"" + v +
                            "\" (0 to 3600, such as 1 or 2.5)");
        } else if (a == "--socket") {
            if (!value(v) || v.empty())
                return fail("--socket needs a path");
            result.socketPath = v;
        } else {
            return fail("unknown option \"" + a + "\"");
        }
    }
    return result;
}

} // namespace tollmark
