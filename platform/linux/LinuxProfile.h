// LinuxProfile: private-profile files on disk, a bare name placed in the Windows directory.
#pragma once

#include "platform/Profile.h"

#include <filesystem>
#include <functional>
#include <string>

namespace tollmark {

class LinuxProfile : public Profile
{
public:
    // `windowsDirectory` answers where a bare file name lives (asked at every call, so a test or
    // the environment can change it).
    explicit LinuxProfile(std::function<std::string()> windowsDirectory);

    int GetPrivateProfileString(std::string_view section, std::string_view key,
                                std::string_view defaultValue, char *buffer, int size,
                                std::string_view fileName) override;
    Status WritePrivateProfileString(std::string_view section, std::string_view key,
                                     std::string_view value, std::string_view fileName) override;
    std::optional<bool> HasSection(std::string_view section, std::string_view fileName) override;

    // Where `fileName` lives: a bare name in the Windows directory, a name with a folder as given;
    // matched without regard to case.
    std::filesystem::path pathOf(std::string_view fileName) const;

private:
    std::function<std::string()> m_windowsDirectory;
};

} // namespace tollmark
