// FileNames: case-insensitive resolution of file names.
#include "platform/FileNames.h"

#include "common/Text.h"

#include <string>
#include <vector>

namespace tollmark {

std::filesystem::path currentDirectory()
{
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path() : here;
}

std::string_view lastComponent(std::string_view name)
{
    std::size_t cut = name.find_last_of("\\/");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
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
        std::filesystem::path match;
        for (auto it = std::filesystem::directory_iterator(path, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            if (equalsIgnoringCase(it->path().filename().string(), part)) {
                match = it->path();
                break;
            }
        }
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
