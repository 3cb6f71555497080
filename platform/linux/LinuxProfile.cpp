// LinuxProfile: ReadPrivateProfile and WritePrivateProfileStrings over files.
#include "platform/linux/LinuxProfile.h"

#include "common/Text.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/ProfileText.h"

namespace tollmark {

namespace {

Status failure(const std::filesystem::path &path, const std::string &reason)
{
    return Status::failure(path.string() + ": " + reason);
}

// The text of the settings file, nothing when there is none. A file larger than a settings file
// can be is refused by its length, before anything of it is read.
Expected<std::optional<std::string>> readSettingsText(const std::filesystem::path &path)
{
    // Only the length of a regular file is asked for here; whatever else the name leads to is
    // refused by the reading itself.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > MaxProfileFileSize)
        return failure(path, "the file holds " + std::to_string(size) + " bytes, more than the " +
                                 std::to_string(MaxProfileFileSize) +
                                 " (1 MB) a settings file may hold");
    // The limit holds for a file that grows meanwhile as well.
    return readFileIfPresent(path, MaxProfileFileSize);
}

// A line end inside a name or value would smuggle further lines into the file, a "]" or "=" in a
// name would change its meaning; such writes are refused.
Status checkWrite(const std::filesystem::path &path, const ProfileWrite &w)
{
    auto hasLineEnd = [](std::string_view t) {
        return t.find_first_of("\r\n") != std::string_view::npos;
    };
    if (hasLineEnd(w.value))
        return failure(path, "a value cannot hold a line break");
    if (hasLineEnd(w.section) || hasLineEnd(w.key) || w.key.find('=') != std::string::npos ||
        w.section.find(']') != std::string::npos || trimmed(w.key).empty())
        return failure(path, "not a valid section or key name");
    return Status::success();
}

} // namespace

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

ProfileReading LinuxProfile::ReadPrivateProfile(std::string_view fileName)
{
    const std::filesystem::path path = pathOf(fileName);
    Expected<std::optional<std::string>> text = readSettingsText(path);
    if (!text)
        return ProfileReading::refused(text.status());
    if (!*text)
        return ProfileReading();
    return ProfileReading(**text);
}

Status LinuxProfile::WritePrivateProfileStrings(const std::vector<ProfileWrite> &writes,
                                                std::string_view fileName)
{
    const std::filesystem::path path = pathOf(fileName);
    for (const ProfileWrite &w : writes)
        if (Status valid = checkWrite(path, w); !valid)
            return valid;
    // A link is written through: the file is replaced where the link leads, and the link stays.
    const std::optional<std::filesystem::path> target = followLinks(path);
    if (!target)
        return failure(path, "a link that leads round in a circle");
    std::error_code ec;
    if (*target != path && !std::filesystem::exists(std::filesystem::symlink_status(*target, ec)))
        return failure(path, "a link to " + target->string() + ", which does not exist");
    Expected<std::optional<std::string>> content = readSettingsText(*target);
    if (!content)
        return content.status(); // do not replace what we could not read
    std::string text = content->value_or("");
    for (const ProfileWrite &w : writes)
        text = ProfileText::withValue(text, w.section, w.key, w.value);
    // What is written can be read again.
    if (text.size() > MaxProfileFileSize)
        return failure(*target, "the file would hold " + std::to_string(text.size()) +
                                    " bytes, more than the " + std::to_string(MaxProfileFileSize) +
                                    " (1 MB) a settings file may hold");
    return replaceFileAtomically(*target, text);
}

} // namespace tollmark
