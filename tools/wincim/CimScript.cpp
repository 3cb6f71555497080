// CimScript: parsing the script line by line, with a message naming the first bad line.
#include "tools/wincim/CimScript.h"

#include "common/Text.h"

#include "platform/AtomicFile.h"

#include <array>
#include <utility>

namespace tollmark {

namespace {

using Kind = CimScriptAction::Kind;

// What an action's argument must be.
enum class Form
{
    // Actions of this form must stand alone on their line; parse() refuses leftover text, and
    // takesArgument() answers false for them.
    None,
    // Kept as written, letter case included; the limits are that it is not empty and no longer
    // than MaxArgument.
    Text,
    Case,    // "upper" or "normal", letter case ignored
    Count,   // a whole number from 0 to MaxRibbonTools
    Retitle, // "OLD -> NEW", both parts not empty
};

// One row of the table below: the spelling of an action, the kind it becomes and the check its
// argument gets.
struct ActionName
{
    std::string_view name;
    Kind kind;
    Form form;
};

// parse(), nameOf() and takesArgument() all read this one table, so a new Kind needs a row here or
// it can neither be written in a script nor be named. The array size has to grow with it: too many
// rows do not compile, while too few leave rows with an empty name.
constexpr std::array<ActionName, 15> ActionNames = {{
    {"connect", Kind::Connect, Form::None},
    {"disconnect", Kind::Disconnect, Form::None},
    {"go", Kind::Go, Form::Text},
    {"leave", Kind::Leave, Form::None},
    {"open", Kind::Open, Form::Text},
    {"close", Kind::Close, Form::Text},
    {"activate", Kind::Activate, Form::Text},
    {"dialog", Kind::Dialog, Form::Text},
    {"close-dialog", Kind::CloseDialog, Form::Text},
    {"minimize", Kind::Minimize, Form::None},
    {"restore", Kind::Restore, Form::None},
    {"exit", Kind::Exit, Form::None},
    {"ribbon-case", Kind::RibbonCase, Form::Case},
    {"ribbon-tools", Kind::RibbonTools, Form::Count},
    {"retitle", Kind::Retitle, Form::Retitle},
}};

constexpr std::string_view RetitleArrow = "->";

// Line ends are not blanks here; parse() has dealt with them before words are split.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
// Compares with the ASCII digits directly, so the answer depends neither on the locale nor on the
// sign of char.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
std::string_view withoutBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A piece of the script shown in a message: printable, and short enough for one line.
std::string shown(std::string_view text)
{
    // Counted in bytes. A longer piece is cut to 40 and gets "...", which makes 43 at most.
    constexpr std::size_t Limit = 40;
    std::string out;
    for (char c : text.substr(0, Limit)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    if (text.size() > Limit)
        out += "...";
    return out;
}

// The reverse of parseSeconds(), without needless zeros: 2500 gives "2.5", 3000 gives "3".
std::string formatMilliseconds(std::int64_t ms)
{
    std::string out = std::to_string(ms / 1000);
    if (const std::int64_t fraction = ms % 1000) {
        // Adding 1000 keeps the leading zeros of the fraction. For 2050 the fraction is 50, 1050
        // loses its first digit and leaves "050", and dropping the last zero gives "2.05".
        std::string digits = std::to_string(1000 + fraction).substr(1);
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        out += '.' + digits;
    }
    return out;
}

Status lineError(int line, const std::string &what)
{
    return Status::failure("line " + std::to_string(line) + ": " + what);
}

} // namespace

// parse() knows the line but not the file, so its message gets the path in front here; a failure
// to read is passed on as readWholeFile() worded it.
Expected<CimScript::Actions> CimScript::load(const std::string &path)
{
    const Expected<std::string> text = readWholeFile(path, MaxBytes);
    if (!text)
        return text.status();
    Expected<Actions> actions = parse(*text);
    if (!actions)
        return Status::failure(path + ": " + actions.message());
    return actions;
}

// Works on whole numbers throughout, so no rounding creeps in. `milliseconds` is written on
// success alone; after false it still holds what the caller put there.
bool CimScript::parseSeconds(std::string_view text, std::int64_t &milliseconds)
{
    std::size_t i = 0;
    std::int64_t whole = 0;
    std::size_t wholeDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        whole = whole * 10 + (text[i] - '0');
        // Tested after each digit, not at the end, so that a long run of digits is refused before
        // `whole` can overflow.
        if (whole > MaxSeconds)
            return false;
        ++i;
        ++wholeDigits;
    }
    std::int64_t fraction = 0;
    std::size_t fractionDigits = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            // Digits after the third are counted and skipped, which cuts the value and does not
            // round it: "1.2399" becomes 1239 ms.
            if (fractionDigits < 3)
                fraction = fraction * 10 + (text[i] - '0');
            ++fractionDigits;
            ++i;
        }
    }
    // Anything left over, such as a sign or a letter, is refused, and so are an empty text and a
    // lone "."; "5." and ".5" both pass because one digit on either side is enough.
    if (i != text.size() || wholeDigits + fractionDigits == 0)
        return false;
    // Pads the fraction to three digits: "2.5" has read 5, which becomes 500, and the result is
    // 2500.
    for (std::size_t d = fractionDigits; d < 3; ++d)
        fraction *= 10;
    milliseconds = whole * 1000 + fraction;
    return true;
}

std::string_view CimScript::nameOf(Kind kind)
{
    for (const ActionName &a : ActionNames)
        if (a.kind == kind)
            return a.name;
    return {};
}

bool CimScript::takesArgument(Kind kind)
{
    for (const ActionName &a : ActionNames)
        if (a.kind == kind)
            return a.form != Form::None;
    return false;
}

// Goes through the text once and gives up at the first bad line, so the caller gets either the
// complete list or one message, never part of a script.
Expected<CimScript::Actions> CimScript::parse(std::string_view text)
{
    Actions actions;
    std::int64_t previous = 0;
    int previousLine = 0;
    int lineNumber = 0;
    std::size_t start = 0;
    // A line end that closes the text starts no further line. Without one, `end` is the text's
    // size and `start` moves past it, which ends the loop.
    while (start < text.size()) {
        ++lineNumber;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;

        // Has to come before the check for control characters, which would otherwise refuse every
        // line of a CRLF file.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // There is no way to quote "#", so an argument cannot contain one. Comments are cut off
        // before the check below and may hold any bytes.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        for (char c : line) {
            const auto u = static_cast<unsigned char>(c);
            if ((u < 0x20 && c != '\t') || u == 0x7f)
                return lineError(lineNumber, "control character in the line");
        }

        // Reading position in `line`, moved on by both lambdas; it never passes the end, so the
        // substr() calls below cannot throw.
        std::size_t i = 0;
        auto skipBlanks = [&] {
            while (i < line.size() && isBlank(line[i]))
                ++i;
        };
        auto word = [&] {
            const std::size_t from = i;
            while (i < line.size() && !isBlank(line[i]))
                ++i;
            return line.substr(from, i - from);
        };

        skipBlanks();
        if (i == line.size())
            continue; // blank or comment only

        const std::string_view seconds = word();
        CimScriptAction action;
        action.line = lineNumber;
        if (!parseSeconds(seconds, action.milliseconds))
            return lineError(lineNumber, "bad time \"" + shown(seconds) +
                                             "\" (seconds since the start, such as 5 or 2.5)");
        // Equal times are allowed, and such actions keep the order of their lines. The simulator
        // relies on the sorted list: it looks no further than the next action.
        if (!actions.empty() && action.milliseconds < previous)
            return lineError(lineNumber, "time " + formatMilliseconds(action.milliseconds) +
                                             " is earlier than " + formatMilliseconds(previous) +
                                             " on line " + std::to_string(previousLine));

        skipBlanks();
        const std::string_view name = word();
        if (name.empty())
            return lineError(lineNumber, "missing action after the time");
        const ActionName *found = nullptr;
        for (const ActionName &a : ActionNames)
            if (equalsIgnoringCase(a.name, name))
                found = &a;
        if (!found)
            return lineError(lineNumber, "unknown action \"" + shown(name) + "\"");
        action.kind = found->kind;

        skipBlanks();
        std::string_view argument = line.substr(i);
        while (!argument.empty() && isBlank(argument.back()))
            argument.remove_suffix(1);
        // Messages use the table's spelling, however the script wrote the letters.
        const std::string actionName(found->name);
        if (found->form != Form::None && argument.empty())
            return lineError(lineNumber, actionName + " needs an argument");
        if (found->form == Form::None && !argument.empty())
            return lineError(lineNumber,
                             actionName + " takes no argument, found \"" + shown(argument) + "\"");
        // Measured before a retitle is split, so both titles, the arrow and the blanks around it
        // share the one limit.
        if (argument.size() > MaxArgument)
            return lineError(lineNumber,
                             "argument longer than " + std::to_string(MaxArgument) + " characters");
        action.argument = std::string(argument);
        switch (found->form) {
        case Form::None:
        case Form::Text:
            break;
        // "normal" leaves `number` at its default of 0.
        case Form::Case:
            if (equalsIgnoringCase(argument, "upper"))
                action.number = 1;
            else if (!equalsIgnoringCase(argument, "normal"))
                return lineError(lineNumber, actionName + " takes upper or normal, found \"" +
                                                 shown(argument) + "\"");
            break;
        case Form::Count: {
            std::int64_t milliseconds = 0;
            // Borrows the parser for seconds: "12" gives 12000 and then 12 again. The point is
            // ruled out first, or "2.5" would pass as a count of 2.
            const bool whole = argument.find('.') == std::string_view::npos &&
                               parseSeconds(argument, milliseconds);
            if (!whole || milliseconds > std::int64_t{MaxRibbonTools} * 1000)
                return lineError(lineNumber, actionName + " takes a count from 0 to " +
                                                 std::to_string(MaxRibbonTools) + ", found \"" +
                                                 shown(argument) + "\"");
            action.number = static_cast<int>(milliseconds / 1000);
            break;
        }
        case Form::Retitle: {
            // The first arrow splits, so "A -> B -> C" renames A to "B -> C", and an old title
            // containing "->" cannot be written.
            const std::size_t arrow = argument.find(RetitleArrow);
            const bool split = arrow != std::string_view::npos;
            const std::string_view oldTitle =
                split ? withoutBlanks(argument.substr(0, arrow)) : std::string_view();
            const std::string_view newTitle =
                split ? withoutBlanks(argument.substr(arrow + RetitleArrow.size()))
                      : std::string_view();
            // A missing arrow leaves both titles empty, so this one test covers that case too.
            if (oldTitle.empty() || newTitle.empty())
                return lineError(lineNumber, actionName +
                                                 " takes OLD TITLE -> NEW TITLE, found \"" +
                                                 shown(argument) + "\"");
            action.argument = std::string(oldTitle);
            action.newTitle = std::string(newTitle);
            break;
        }
        }

        previous = action.milliseconds;
        previousLine = lineNumber;
        actions.push_back(std::move(action));
    }
    return actions;
}

} // namespace tollmark
