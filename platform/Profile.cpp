// Profile: the single-key functions over one reading or one write of the file.
#include "platform/Profile.h"

#include "common/Text.h"

#include <algorithm>
#include <cstring>

namespace tollmark {

// Serves single-key profile calls through the two virtual whole-file operations. Each read or
// section query on Profile takes a fresh ReadPrivateProfile and asks the resulting ProfileReading,
// so consecutive calls may see different file contents. A reading consults its index only when a
// file was read.
ProfileReading ProfileReading::refused(Status why)
{
    ProfileReading reading;
    // m_present stays false, so only refusal() tells this reading from that of a missing file.
    reading.m_refusal = std::move(why);
    return reading;
}

int ProfileReading::GetPrivateProfileString(std::string_view section, std::string_view key,
                                            std::string_view defaultValue, char *buffer,
                                            int size) const
{
    if (!buffer || size < 1)
        return 0;
    const std::optional<std::string> value =
        m_present ? m_index.lookup(section, key) : std::nullopt;
    // A key present with an empty value yields the empty string, not the default.
    const std::string result = value ? *value : trimmedRight(defaultValue);
    // One byte is kept for the NUL: with size 4, "hello" becomes "hel" and 3 is returned.
    const std::size_t n = std::min(result.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, result.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

std::optional<bool> ProfileReading::HasSection(std::string_view section) const
{
    if (!m_present)
        return std::nullopt;
    return m_index.hasSection(section);
}

int Profile::GetPrivateProfileString(std::string_view section, std::string_view key,
                                     std::string_view defaultValue, char *buffer, int size,
                                     std::string_view fileName)
{
    // Checked before the file is read, so an unusable buffer costs no reading.
    if (!buffer || size < 1)
        return 0;
    return ReadPrivateProfile(fileName).GetPrivateProfileString(section, key, defaultValue, buffer,
                                                                size);
}

Status Profile::WritePrivateProfileString(std::string_view section, std::string_view key,
                                          std::string_view value, std::string_view fileName)
{
    return WritePrivateProfileStrings(
        {ProfileWrite{std::string(section), std::string(key), std::string(value)}}, fileName);
}

std::optional<bool> Profile::HasSection(std::string_view section, std::string_view fileName)
{
    return ReadPrivateProfile(fileName).HasSection(section);
}

} // namespace tollmark
