// LinuxProfile: private-profile files on disk, a bare name placed in the Windows directory.
#pragma once

#include "platform/Profile.h"

#include <filesystem>
#include <functional>
#include <string>

namespace tollmark {

// A file that is a symbolic link is read and written where the link leads, so it stays a link; a
// link that leads to no file is refused for writing, as a log book that is one is.
class LinuxProfile : public Profile
{
public:
    // `windowsDirectory` answers where a bare file name lives (asked at every call, so a test or
    // the environment can change it).
    explicit LinuxProfile(std::function<std::string()> windowsDirectory);

    ProfileReading ReadPrivateProfile(std::string_view fileName) override;
    Status WritePrivateProfileStrings(const std::vector<ProfileWrite> &writes,
                                      std::string_view fileName) override;

    // Where `fileName` lives: a bare name in the Windows directory, a name with a folder as given;
    // matched without regard to case.
    std::filesystem::path pathOf(std::string_view fileName) const;

private:
    std::function<std::string()> m_windowsDirectory;
};

} // namespace tollmark
