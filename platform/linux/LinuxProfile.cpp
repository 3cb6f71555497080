// LinuxProfile: GetPrivateProfileString and WritePrivateProfileString over files.
#include "platform/linux/LinuxProfile.h"

#include "common/Text.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/ProfileText.h"

#include <cstring>

namespace tollmark {

LinuxProfile::LinuxProfile(std::function<std::string()> windowsDirectory)
    : m_windowsDirectory(std::move(windowsDirectory))
{
}

std::filesystem::path LinuxProfile::pathOf(std::string_view fileName) const
{
    bool hasFolder = fileName.find_first_of("\\/") != std::string_view::npos;
    std::filesystem::path base =
        hasFolder ? currentDirectory() : std::filesystem::path(m_windowsDirectory());
    return resolveFileName(base, fileName);
}

int LinuxProfile::GetPrivateProfileString(std::string_view section, std::string_view key,
                                          std::string_view defaultValue, char *buffer, int size,
                                          std::string_view fileName)
{
    if (!buffer || size < 1)
        return 0;
    std::optional<std::string> value;
    if (Expected<std::string> content = readWholeFile(pathOf(fileName)))
        value = ProfileText::lookup(*content, section, key);
    std::string result = value ? *value : trimmedRight(defaultValue);
    std::size_t n = std::min(result.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, result.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

Status LinuxProfile::WritePrivateProfileString(std::string_view section, std::string_view key,
                                               std::string_view value, std::string_view fileName)
{
    std::filesystem::path path = pathOf(fileName);
    // A line end inside a name or value would smuggle further lines into the file, a "]" or "="
    // in a name would change its meaning; such writes are refused.
    auto hasLineEnd = [](std::string_view t) {
        return t.find_first_of("\r\n") != std::string_view::npos;
    };
    if (hasLineEnd(value))
        return Status::failure(path.string() + ": a value cannot hold a line break");
    if (hasLineEnd(section) || hasLineEnd(key) || key.find('=') != std::string_view::npos ||
        section.find(']') != std::string_view::npos || trimmed(key).empty())
        return Status::failure(path.string() + ": not a valid section or key name");
    Expected<std::optional<std::string>> content = readFileIfPresent(path);
    if (!content)
        return content.status(); // do not replace what we could not read
    return replaceFileAtomically(
        path, ProfileText::withValue(content->value_or(""), section, key, value));
}

std::optional<bool> LinuxProfile::HasSection(std::string_view section, std::string_view fileName)
{
    Expected<std::string> content = readWholeFile(pathOf(fileName));
    if (!content)
        return std::nullopt;
    return ProfileText::hasSection(*content, section);
}

} // namespace tollmark
