// ProfileText: reading and editing the text of a private-profile file, by the classic rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tollmark {

// The rules users' hand-edited files rely on:
//   - a UTF-8 byte-order mark at the very start is skipped (and kept when the text is rewritten);
//   - lines end at CR, LF or CRLF, and every line is trimmed of blanks, tabs and Ctrl+Z (the DOS
//     end-of-file mark, which reads as a blank);
//   - a line starting with "[" names a section, up to its last "]", trimmed; a line starting with
//     "[" without a "]" names none, so the keys below it stay in the section before;
//   - a key line splits at its first "=", name and value trimmed; lines without "=" hold no key;
//   - the section and key names asked for are trimmed the same way;
//   - section and key names match without regard to case; only the first of duplicate sections
//     is searched, and the first of duplicate keys wins;
//   - a value enclosed in one pair of matching quotes (' or ") is returned without them.
// Both operations take time linear in the size of the text.
class ProfileText
{
public:
    // The value of `key` in `section`, or nothing when the section or key is absent.
    static std::optional<std::string> lookup(std::string_view text, std::string_view section,
                                             std::string_view key);
    // The text with `key` of `section` set to `value`: an existing key's line is replaced in place
    // (keeping the key's spelling); a new key goes after the last non-blank line of its section; a
    // new section goes at the end. Every other line is kept as it was; line ends become CRLF.
    static std::string withValue(std::string_view text, std::string_view section,
                                 std::string_view key, std::string_view value);
    // Whether the text holds a section named `section`.
    static bool hasSection(std::string_view text, std::string_view section);
};

// A profile text read through once, for an operation that looks up many keys: each lookup then
// costs nothing of the text's size. Lookups answer exactly as ProfileText's do.
class ProfileIndex
{
public:
    ProfileIndex() = default;
    explicit ProfileIndex(std::string_view text);

    std::optional<std::string> lookup(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;

private:
    // Sections by their upper-cased names, each with its keys by upper-cased name; only the first
    // of duplicate sections and of duplicate keys is kept.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> m_sections;
};

} // namespace tollmark
