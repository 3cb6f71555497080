// MoveWithoutReplacing: moving a file to a new name that must not exist yet, without losing it.
#pragma once

#include "common/Expected.h"

#include <filesystem>
#include <string>

namespace tollmark {

// A move that took place.
struct Moved
{
    // Empty when the file is under its new name only. Otherwise the copy across file systems is
    // complete under the new name but the original could not be removed, and this says why
    // ("/home/ann/Tally.lg4: Permission denied"): the file is in both places.
    std::string originalKept;
};

// Moves the file `from` to `to`, refusing when `to` exists: the refusal is the file system's own
// answer to one step, never a check followed by a rename, so a file that appears meanwhile is
// still left as it is. Within one file system this is one rename. Across file systems the content
// is copied (see moveFileByCopy), and only then is `from` removed; a crash at any moment leaves
// `from` whole. On failure `from` is where it was, `to` as it was, and the message names the file
// and the reason ("/home/ann/15Jan96.lg4: File exists").
Expected<Moved> moveFileWithoutReplacing(const std::filesystem::path &from,
                                         const std::filesystem::path &to);

// The across-file-systems path of the move above, on its own: the copy is made as an unnamed file
// beside `to`, with the permissions of `from`, flushed, and linked in as `to` only if that name is
// still free; then `from` is removed. A copy cut short leaves nothing behind. Where the file
// system makes no unnamed files the copy is written under the scratch name beside `to`
// (scratchFileFor), which the next move to that name replaces. Works within one file system
// too.
Expected<Moved> moveFileByCopy(const std::filesystem::path &from, const std::filesystem::path &to);

} // namespace tollmark
