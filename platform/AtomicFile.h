// AtomicFile: whole-file reads, and replacing a file so that a crash leaves the old or the new one.
#pragma once

#include "common/Status.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tollmark {

// The whole content of a file; nothing when it does not exist or cannot be read (`error` then
// says why, and is empty for a missing file).
std::optional<std::string> readWholeFile(const std::filesystem::path &path,
                                         std::string *error = nullptr);

// Writes `bytes` to a new file beside `target`, flushes it to disk, renames it over `target` and
// flushes the folder; creates missing folders first. On failure the old file is untouched and the
// message names the file and the reason.
Status replaceFileAtomically(const std::filesystem::path &target, const std::string &bytes);

// Moves the finished file `from` over `target` in one step: a rename when both lie on one file
// system; otherwise `from` is first copied beside `target` and flushed, then renamed. `from` is
// gone afterwards when this succeeds.
Status moveFileOver(const std::filesystem::path &from, const std::filesystem::path &target);

// Flushes a file's content to disk.
Status flushFileToDisk(const std::filesystem::path &path);

} // namespace tollmark
