// FileNames: file names matched without regard to case, with "\" or "/" between components.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tollmark {

// The system spells one file in several ways ("Tally.lg4", "TALLY.LG4", "tally.lg4") and users
// type paths with backslashes. resolveFileName maps such a name onto the file system:
//   - "\" and "/" both separate components; a leading separator makes the path absolute;
//   - a relative name is taken from `base`;
//   - each component is matched against its directory's entries without regard to (ASCII) case;
//     the exact spelling wins when several match, else the first of them in byte order;
//   - components that do not exist keep the spelling asked for, so a new file is created under
//     the name given.
std::filesystem::path resolveFileName(const std::filesystem::path &base, std::string_view name);

// The current directory; empty when the process has none (it was removed, or cannot be read). A
// relative name resolved against that stays relative, and whatever then uses it fails with the
// file system's own reason.
std::filesystem::path currentDirectory();

// Where `path` leads through symbolic links: the path itself when it is no link, else the target
// of its link, and so on (a relative target taken from the folder of its link), to the first name
// that is no link (which need not exist). Nothing when the links go round or cannot be read.
std::optional<std::filesystem::path> followLinks(const std::filesystem::path &path);

// The last component of a path written with "\" or "/".
std::string_view lastComponent(std::string_view name);

} // namespace tollmark
