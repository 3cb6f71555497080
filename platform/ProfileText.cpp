// ProfileText: line splitting, lookup and in-place editing of profile text.
#include "platform/ProfileText.h"

#include "common/Text.h"

#include <vector>

namespace tollmark {

namespace {

// Ctrl+Z is the end-of-file mark DOS editors left at the end of the file; it reads as a blank.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\x1a';
}

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// The byte-order mark some editors put at the very start; it belongs to no line.
std::string_view byteOrderMark(std::string_view text)
{
    return text.substr(0, text.starts_with(Utf8Bom) ? Utf8Bom.size() : 0);
}

std::string_view trimView(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Splits at CR, LF and CRLF, after a byte-order mark; a final line end does not start another line.
std::vector<std::string_view> splitLines(std::string_view text)
{
    text.remove_prefix(byteOrderMark(text).size());
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The section a trimmed line names, or nothing when it is no section line. A line that opens with
// "[" but has no "]" names none.
std::optional<std::string_view> sectionName(std::string_view trimmedLine)
{
    if (trimmedLine.empty() || trimmedLine[0] != '[')
        return std::nullopt;
    std::string_view inner = trimmedLine.substr(1);
    std::size_t close = inner.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimView(inner.substr(0, close));
}

struct KeyLine
{
    std::string_view name;
    std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view trimmedLine)
{
    std::size_t eq = trimmedLine.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return KeyLine{trimView(trimmedLine.substr(0, eq)), trimView(trimmedLine.substr(eq + 1))};
}

// Index of the first line of the first section named `section`, or npos.
std::size_t findSection(const std::vector<std::string_view> &lines, std::string_view section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = sectionName(trimView(lines[i]));
        if (name && equalsIgnoringCase(*name, section))
            return i;
    }
    return std::string_view::npos;
}

} // namespace

std::optional<std::string> ProfileText::lookup(std::string_view text, std::string_view section,
                                               std::string_view key)
{
    return ProfileIndex(text).lookup(section, key);
}

ProfileIndex::ProfileIndex(std::string_view text)
{
    // Keys go to the section they stand in; those of a duplicate section (or before any section)
    // to none.
    std::unordered_map<std::string, std::string> *current = nullptr;
    for (std::string_view raw : splitLines(text)) {
        const std::string_view line = trimView(raw);
        if (const std::optional<std::string_view> name = sectionName(line)) {
            auto [it, added] = m_sections.try_emplace(upperCased(*name));
            current = added ? &it->second : nullptr;
            continue;
        }
        const std::optional<KeyLine> kv = current ? keyLine(line) : std::nullopt;
        if (!kv)
            continue;
        std::string_view v = kv->value;
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        current->try_emplace(upperCased(kv->name), v);
    }
}

std::optional<std::string> ProfileIndex::lookup(std::string_view section,
                                                std::string_view key) const
{
    const auto s = m_sections.find(upperCased(trimView(section)));
    if (s == m_sections.end())
        return std::nullopt;
    const auto k = s->second.find(upperCased(trimView(key)));
    if (k == s->second.end())
        return std::nullopt;
    return k->second;
}

bool ProfileIndex::hasSection(std::string_view section) const
{
    return m_sections.contains(upperCased(trimView(section)));
}

std::string ProfileText::withValue(std::string_view text, std::string_view section,
                                   std::string_view key, std::string_view value)
{
    section = trimView(section);
    key = trimView(key);
    std::vector<std::string_view> lines = splitLines(text);
    std::string newLine = std::string(key) + "=" + std::string(value);
    std::size_t header = findSection(lines, section);
    std::size_t replaceAt = std::string_view::npos, insertAfter = std::string_view::npos;
    std::string replacement;
    if (header != std::string_view::npos) {
        insertAfter = header;
        for (std::size_t i = header + 1; i < lines.size(); ++i) {
            std::string_view line = trimView(lines[i]);
            if (sectionName(line))
                break;
            if (!line.empty())
                insertAfter = i;
            auto kv = keyLine(line);
            if (kv && equalsIgnoringCase(kv->name, key)) {
                replaceAt = i;
                replacement = std::string(kv->name) + "=" + std::string(value);
                break;
            }
        }
    }

    std::string out(byteOrderMark(text));
    out.reserve(text.size() + newLine.size() + section.size() + 16);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += i == replaceAt ? std::string_view(replacement) : lines[i];
        out += "\r\n";
        if (replaceAt == std::string_view::npos && i == insertAfter) {
            out += newLine;
            out += "\r\n";
        }
    }
    if (header == std::string_view::npos) {
        if (!lines.empty() && !trimView(lines.back()).empty())
            out += "\r\n";
        out += "[" + std::string(section) + "]\r\n" + newLine + "\r\n";
    }
    return out;
}

bool ProfileText::hasSection(std::string_view text, std::string_view section)
{
    return findSection(splitLines(text), trimView(section)) != std::string_view::npos;
}

} // namespace tollmark
