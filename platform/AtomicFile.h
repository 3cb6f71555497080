// AtomicFile: whole-file reads, scratch files, and replacing a file so that a crash leaves the old
// or the new one.
#pragma once

#include "common/Expected.h"
#include "common/Status.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

inline constexpr std::size_t NoSizeLimit = std::numeric_limits<std::size_t>::max();

// The scratch file made beside a file that is replaced, or copied in, is named "." + the file's
// name + ScratchSuffix: hidden, and marked as this program's own, so that the clean-up of what a
// killed operation left (removeScratchLeftovers) never takes a user's file for one.
inline constexpr std::string_view ScratchSuffix = ".tollmark-tmp";

// The whole content of the regular file at `path` (links followed). A missing file, one that
// cannot be read, one of more than `limit` bytes and anything that is not a regular file (a
// folder, a FIFO, a device) is a failure whose message names the file and the reason.
Expected<std::string> readWholeFile(const std::filesystem::path &path,
                                    std::size_t limit = NoSizeLimit);
// As readWholeFile, but a file that does not exist is no failure: nothing. For callers that treat
// a missing file as an empty one yet must not overwrite a file they could not read.
Expected<std::optional<std::string>> readFileIfPresent(const std::filesystem::path &path,
                                                       std::size_t limit = NoSizeLimit);

// Hands a file's content to `write` piece by piece and answers the first failure, of a write or
// of its own; a file of any size is written without being held whole.
using ContentWriter =
    std::function<Status(const std::function<Status(std::string_view piece)> &write)>;

// Writes `bytes` as the new file `scratch`, which appears under its name only complete and flushed
// to disk, with the permission bits `permissions`, or without them those any new file gets (0666
// less the umask). What already has that name (a file left by a write that was killed, or a link
// planted there) is removed first, and the new file is created exclusively, never through a link.
// On failure nothing is left under the name.
Status writeScratchFile(const std::filesystem::path &scratch, const std::string &bytes,
                        std::optional<unsigned> permissions = std::nullopt);
// The same with the content from `content`; when it fails, nothing is left under the name either.
// `content` may be asked twice for the whole content (where the file system makes no unnamed
// files, after the first attempt): it starts from the beginning each time.
Status writeScratchFile(const std::filesystem::path &scratch, const ContentWriter &content,
                        std::optional<unsigned> permissions = std::nullopt);

// Writes `bytes` to the scratch file scratchFileFor(target) beside it (see writeScratchFile),
// renames it over `target` and flushes the folder; creates missing folders first. The new file
// keeps the permissions of the one it replaces; where there was none, it gets those of any new
// file (0666 less the umask). A write killed midway leaves at most that one scratch file, which
// the next write replaces. On failure the old file is untouched and the message names the file
// and the reason.
Status replaceFileAtomically(const std::filesystem::path &target, const std::string &bytes);
// The same with the content from `content`; when it fails, the old file is untouched.
Status replaceFileAtomically(const std::filesystem::path &target, const ContentWriter &content);

// The scratch file replaceFileAtomically uses for `target`: "." + its name + ScratchSuffix.
std::filesystem::path scratchFileFor(const std::filesystem::path &target);
// Whether `name` (without a folder) is the name of such a scratch file.
bool isScratchFileName(std::string_view name);
// Removes from `folder` what operations that were killed left behind: every scratch file of
// replaceFileAtomically's form, and each file whose name is one of `named` (matched without regard
// to case, such as "temp.inf"). Only regular files and links go; a folder of such a name stays.
// Answers the paths removed.
std::vector<std::filesystem::path> removeScratchLeftovers(const std::filesystem::path &folder,
                                                          const std::vector<std::string> &named);

// The folders a run of the program works in, locked for as long as the object lives (an advisory
// lock on each folder itself, so no file is made for it; a folder named twice is locked once). A
// folder another process holds locked is `busy`: another run works in it, and what looks like a
// leftover there may be a scratch file of an operation of that run still going on. A folder that
// cannot be opened is not busy.
class FolderLocks
{
public:
    explicit FolderLocks(const std::vector<std::filesystem::path> &folders);
    ~FolderLocks();
    FolderLocks(const FolderLocks &) = delete;
    FolderLocks &operator=(const FolderLocks &) = delete;
    // The folders, as named, that another process holds.
    const std::vector<std::filesystem::path> &busy() const { return m_busy; }

private:
    std::vector<int> m_descriptors;
    std::vector<std::filesystem::path> m_busy;
};

// Moves the finished file `from` over `target` in one step: a rename when both lie on one file
// system; otherwise `from` is first copied beside `target` and flushed, then renamed. `from` is
// gone afterwards when this succeeds.
Status moveFileOver(const std::filesystem::path &from, const std::filesystem::path &target);

// Flushes a file's content to disk.
Status flushFileToDisk(const std::filesystem::path &path);

} // namespace tollmark
