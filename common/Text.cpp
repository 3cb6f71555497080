// Text: prefix, position, middle part, trimming and case helpers.
#include "common/Text.h"

namespace tollmark {

namespace {
char asciiUpper(char c)
{
    // Only a to z change, whatever the locale; the bytes of multi-byte UTF-8 characters are all
    // 0x80 or above and pass through untouched.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr stops at the end of the text, so a text shorter than the prefix yields a shorter
    // piece and compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

std::size_t positionOf(std::string_view text, std::string_view needle)
{
    std::size_t at = text.find(needle);
    // Index 0 becomes position 1, which leaves 0 free to mean absent: "b" in "abc" gives 2.
    return at == std::string_view::npos ? 0 : at + 1;
}

std::string middle(std::string_view text, std::size_t start, std::size_t length)
{
    if (start == 0)
        start = 1;
    // Must come before substr, which throws when its offset lies past the end, as with start 5 in
    // "abc".
    if (start > text.size())
        return {};
    return std::string(text.substr(start - 1, length));
}

std::string middle(std::string_view text, std::size_t start)
{
    return middle(text, start, std::string_view::npos);
}

std::string trimmedLeft(std::string_view text)
{
    std::size_t b = text.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string() : std::string(text.substr(b));
}

std::string trimmedRight(std::string_view text)
{
    std::size_t e = text.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(text.substr(0, e + 1));
}

std::string trimmed(std::string_view text)
{
    return trimmedLeft(trimmedRight(text));
}

std::string upperCased(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = asciiUpper(c);
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Equal sizes also keep b[i] in range in the loop below.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string textBeforeNul(std::string_view buffer)
{
    std::size_t nul = buffer.find('\0');
    // Without a NUL, find returns npos and substr then takes the whole buffer.
    return std::string(buffer.substr(0, nul));
}

} // namespace tollmark
