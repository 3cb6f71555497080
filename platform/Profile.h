// Profile: the private-profile (".ini") functions with their classic semantics.
#pragma once

#include "common/Status.h"
#include "platform/ProfileText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

// The largest profile file read or rewritten, 1 MB: a settings file holds a few hundred bytes, and
// what is larger is no settings file (it would only cost time and memory at every start).
inline constexpr std::uint64_t MaxProfileFileSize = 1 << 20;

// A profile file as one reading found it, for an operation that reads several keys: every key is
// looked up in that one reading, however large the file.
class ProfileReading
{
public:
    // No file.
    ProfileReading() = default;
    // A file that was read.
    explicit ProfileReading(std::string_view text) : m_index(text), m_present(true) {}
    // A file that is there but was not read; `why` names it and the reason.
    static ProfileReading refused(Status why);

    // As Profile::GetPrivateProfileString, from what was read: a file that was not read gives the
    // defaults, as a missing one does.
    int GetPrivateProfileString(std::string_view section, std::string_view key,
                                std::string_view defaultValue, char *buffer, int size) const;
    // Whether the file holds `section`; nothing when there is no such file or it was not read.
    std::optional<bool> HasSection(std::string_view section) const;
    // Why a file that is there was not read; success when it was read or there is none.
    const Status &refusal() const { return m_refusal; }

private:
    ProfileIndex m_index;
    bool m_present = false;
    Status m_refusal = Status::success();
};

// One key to set, for a write of several together.
struct ProfileWrite
{
    std::string section;
    std::string key;
    std::string value;
};

class Profile
{
public:
    virtual ~Profile() = default;

    // Reads `fileName` once; a bare file name lives in the Windows directory. A missing file reads
    // as one without keys. A file too large to be a settings file, or one that cannot be read, is
    // not read (refusal()).
    virtual ProfileReading ReadPrivateProfile(std::string_view fileName) = 0;
    // Sets every key of `writes`, in their order, each creating or replacing its key and creating
    // the file and the section when needed, and replaces the file once with the result, atomically:
    // a crash leaves the old file or the new one with all of them. Fails, leaving the old file
    // intact, when the file could not be read or written or a write is not valid (a line break in
    // a value, say); the message names the file and the reason.
    virtual Status WritePrivateProfileStrings(const std::vector<ProfileWrite> &writes,
                                              std::string_view fileName) = 0;

    // Copies the value of `key` in `section` of `fileName` into `buffer`, at most size - 1
    // characters followed by a NUL, and returns the number of characters copied. A missing file,
    // section or key gives `defaultValue` (its trailing blanks removed). A size below 1 copies
    // nothing and returns 0.
    int GetPrivateProfileString(std::string_view section, std::string_view key,
                                std::string_view defaultValue, char *buffer, int size,
                                std::string_view fileName);
    // Creates or replaces `key` in `section`, as WritePrivateProfileStrings does for one key.
    Status WritePrivateProfileString(std::string_view section, std::string_view key,
                                     std::string_view value, std::string_view fileName);
    // Whether the file holds `section` (matched as the reads match it); nothing when there is no
    // such file or it cannot be read.
    std::optional<bool> HasSection(std::string_view section, std::string_view fileName);
};

} // namespace tollmark
