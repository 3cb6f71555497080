// FileNames: case-insensitive resolution of file names.
#include "platform/FileNames.h"

#include "common/Text.h"

#include <string>
#include <vector>

namespace tollmark {

// Turns names typed in any case and with either separator into paths on the file system, and
// follows symbolic links to their end. resolveFileName first splits the name, then walks down from
// its starting folder, where the spelling found for one component decides which folder is searched
// for the next. The functions share no state, and they take file system errors as error codes, so
// a failure shapes the result instead of throwing.
std::filesystem::path currentDirectory()
{
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path() : here;
}

// A name that ends in a separator gives an empty view. The result points into the caller's text,
// which must outlive it.
std::string_view lastComponent(std::string_view name)
{
    std::size_t cut = name.find_last_of("\\/");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

std::optional<std::filesystem::path> followLinks(const std::filesystem::path &path)
{
    std::filesystem::path at = path;
    // As many links as the system itself follows before it gives up.
    for (int links = 0; links <= 40; ++links) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(at, ec))
            return ec && ec != std::errc::no_such_file_or_directory ? std::nullopt
                                                                    : std::optional(at);
        const std::filesystem::path target = std::filesystem::read_symlink(at, ec);
        if (ec)
            return std::nullopt;
        // A relative target counts from the link's own folder, not from the current directory:
        // /a/b/x holding ../c leads to /a/c.
        at = target.is_absolute() ? target : (at.parent_path() / target).lexically_normal();
    }
    return std::nullopt;
}

std::filesystem::path resolveFileName(const std::filesystem::path &base, std::string_view name)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : name) {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(current);

    std::filesystem::path path =
        (!name.empty() && (name[0] == '\\' || name[0] == '/')) ? std::filesystem::path("/") : base;
    // Once a component is missing nothing below it can match, so the rest is appended as spelled
    // without listing folders.
    bool exists = true;
    for (const std::string &part : parts) {
        if (part == "." || part == "..") {
            path /= part;
            continue;
        }
        std::filesystem::path exact = path / part;
        std::error_code ec;
        if (!exists || std::filesystem::exists(exact, ec)) {
            path = exact;
            continue;
        }
        // Of several names that match, always the same one (the first in byte order), so that
        // every use of a name reaches one file whatever order the folder lists them in.
        std::filesystem::path match;
        for (auto it = std::filesystem::directory_iterator(path, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            if (equalsIgnoringCase(it->path().filename().string(), part) &&
                (match.empty() || it->path().filename() < match.filename()))
                match = it->path();
        }
        // Also reached when the folder could not be listed: the component then counts as missing.
        if (match.empty()) {
            exists = false;
            path = exact;
        } else {
            path = match;
        }
    }
    return path;
}

} // namespace tollmark
