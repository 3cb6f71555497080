// CimScript: parsing the script line by line, with a message naming the first bad line.
#include "tools/wincim/CimScript.h"

#include "common/Text.h"

#include <array>
#include <utility>

namespace tollmark {

namespace {

using Kind = CimScriptAction::Kind;

struct ActionName
{
    std::string_view name;
    Kind kind;
    bool argument;
};

constexpr std::array<ActionName, 12> Actions = {{
    {"connect", Kind::Connect, false},
    {"disconnect", Kind::Disconnect, false},
    {"go", Kind::Go, true},
    {"leave", Kind::Leave, false},
    {"open", Kind::Open, true},
    {"close", Kind::Close, true},
    {"activate", Kind::Activate, true},
    {"dialog", Kind::Dialog, true},
    {"close-dialog", Kind::CloseDialog, true},
    {"minimize", Kind::Minimize, false},
    {"restore", Kind::Restore, false},
    {"exit", Kind::Exit, false},
}};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A piece of the script shown in a message: printable, and short enough for one line.
std::string shown(std::string_view text)
{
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

std::string formatMilliseconds(std::int64_t ms)
{
    std::string out = std::to_string(ms / 1000);
    if (const std::int64_t fraction = ms % 1000) {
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

bool CimScript::parseSeconds(std::string_view text, std::int64_t &milliseconds)
{
    std::size_t i = 0;
    std::int64_t whole = 0;
    std::size_t wholeDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        whole = whole * 10 + (text[i] - '0');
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
            if (fractionDigits < 3)
                fraction = fraction * 10 + (text[i] - '0');
            ++fractionDigits;
            ++i;
        }
    }
    if (i != text.size() || wholeDigits + fractionDigits == 0)
        return false;
    for (std::size_t d = fractionDigits; d < 3; ++d)
        fraction *= 10;
    milliseconds = whole * 1000 + fraction;
    return true;
}

std::string_view CimScript::nameOf(Kind kind)
{
    for (const ActionName &a : Actions)
        if (a.kind == kind)
            return a.name;
    return {};
}

bool CimScript::takesArgument(Kind kind)
{
    for (const ActionName &a : Actions)
        if (a.kind == kind)
            return a.argument;
    return false;
}

CimScript::Result CimScript::parse(std::string_view text)
{
    Result result;
    std::int64_t previous = 0;
    int previousLine = 0;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        ++lineNumber;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;

        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        for (char c : line) {
            const auto u = static_cast<unsigned char>(c);
            if ((u < 0x20 && c != '\t') || u == 0x7f)
                return {lineError(lineNumber, "control character in the line"), {}};
        }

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
            return {lineError(lineNumber, "bad time \"" + shown(seconds) +
                                              "\" (seconds since the start, such as 5 or 2.5)"),
                    {}};
        if (!result.actions.empty() && action.milliseconds < previous)
            return {lineError(lineNumber, "time " + formatMilliseconds(action.milliseconds) +
                                              " is earlier than " + formatMilliseconds(previous) +
                                              " on line " + std::to_string(previousLine)),
                    {}};

        skipBlanks();
        const std::string_view name = word();
        if (name.empty())
            return {lineError(lineNumber, "missing action after the time"), {}};
        const ActionName *found = nullptr;
        for (const ActionName &a : Actions)
            if (equalsIgnoringCase(a.name, name))
                found = &a;
        if (!found)
            return {lineError(lineNumber, "unknown action \"" + shown(name) + "\""), {}};
        action.kind = found->kind;

        skipBlanks();
        std::string_view argument = line.substr(i);
        while (!argument.empty() && isBlank(argument.back()))
            argument.remove_suffix(1);
        if (found->argument && argument.empty())
            return {lineError(lineNumber, std::string(found->name) + " needs an argument"), {}};
        if (!found->argument && !argument.empty())
            return {lineError(lineNumber, std::string(found->name) +
                                              " takes no argument, found \"" + shown(argument) +
                                              "\""),
                    {}};
        if (argument.size() > MaxArgument)
            return {lineError(lineNumber, "argument longer than " + std::to_string(MaxArgument) +
                                              " characters"),
                    {}};
        action.argument = std::string(argument);

        previous = action.milliseconds;
        previousLine = lineNumber;
        result.actions.push_back(std::move(action));
    }
    return result;
}

} // namespace tollmark
