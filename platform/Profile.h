// Profile: the private-profile (".ini") functions with their classic semantics.
#pragma once

#include "common/Status.h"

#include <optional>
#include <string_view>

namespace tollmark {

class Profile
{
public:
    virtual ~Profile() = default;

    // Copies the value of `key` in `section` of `fileName` into `buffer`, at most size - 1
    // characters followed by a NUL, and returns the number of characters copied. A missing file,
    // section or key gives `defaultValue` (its trailing blanks removed). A bare file name lives in
    // the Windows directory. A size below 1 copies nothing and returns 0.
    virtual int GetPrivateProfileString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue, char *buffer, int size,
                                        std::string_view fileName) = 0;
    // Creates or replaces `key` in `section`, creating the file and the section when needed; the
    // file is replaced atomically. Fails, leaving the old file intact, when the file could not be
    // written; the message names the file and the reason.
    virtual Status WritePrivateProfileString(std::string_view section, std::string_view key,
                                             std::string_view value, std::string_view fileName) = 0;
    // Whether the file holds `section` (matched as the reads match it); nothing when there is no
    // such file or it cannot be read.
    virtual std::optional<bool> HasSection(std::string_view section, std::string_view fileName) = 0;
};

} // namespace tollmark
