// Text: the classic string rules the system's window-text tests and settings rely on, each once.
#pragma once

#include <string>
#include <string_view>

namespace tollmark {

// True when the first characters of `text`, as many as `prefix` has, equal `prefix` exactly
// (case-sensitive). An empty prefix is a prefix of everything.
bool startsWith(std::string_view text, std::string_view prefix);

// The 1-based position of the first occurrence of `needle` in `text`, 0 when absent. An empty
// needle is found at position 1 (as the classic InStr has it), also in an empty text.
std::size_t positionOf(std::string_view text, std::string_view needle);

// The part of `text` that starts at the 1-based position `start` and is `length` characters long,
// cut short by the end of the text; empty when start lies past the end. start 0 counts as 1.
std::string middle(std::string_view text, std::size_t start, std::size_t length);
// As above, to the end of the text.
std::string middle(std::string_view text, std::size_t start);

// Blanks are the space character only, as the classic Trim, LTrim and RTrim have it.
std::string trimmed(std::string_view text);
std::string trimmedLeft(std::string_view text);
std::string trimmedRight(std::string_view text);

// ASCII letter case, for GO commands and name comparisons.
std::string upperCased(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// The length (1 to 4) of the valid UTF-8 sequence at `text[i]`, its code point in `codePoint`; 0
// when the bytes there are no such sequence (a stray or missing continuation byte, an overlong
// form, a surrogate, a value past U+10FFFF).
inline std::size_t utf8SequenceAt(std::string_view text, std::size_t i, char32_t &codePoint)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    unsigned char b0 = byte(0);
    std::size_t n = b0 < 0x80           ? 1
                    : (b0 >> 5) == 0x6  ? 2
                    : (b0 >> 4) == 0xE  ? 3
                    : (b0 >> 3) == 0x1E ? 4
                                        : 0;
    if (n == 0 || i + n > text.size())
        return 0;
    char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < Smallest[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    codePoint = cp;
    return n;
}

// The text up to, not including, the first NUL character (the value of a filled text buffer).
std::string textBeforeNul(std::string_view buffer);

} // namespace tollmark
