// CrashScenario: what counts as scratch by default, and the helpers the layouts share.
#include "tools/crashtest/CrashScenario.h"

#include <algorithm>
#include <fstream>

namespace tollmark {

namespace {

std::string lowerName(const std::string &relative)
{
    std::string name = std::filesystem::path(relative).filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

} // namespace

ScratchKind CrashScenario::scratchKind(const std::string &relative) const
{
    std::string name = lowerName(relative);
    if (name == "temp.inf" || name == "temp.txt")
        return ScratchKind::Named;
    if (name.starts_with("."))
        return ScratchKind::Temporary;
    return ScratchKind::None;
}

bool CrashScenario::emptyMeansAbsent(const std::string &relative) const
{
    std::string name = lowerName(relative);
    return name.ends_with(".lg4") || name.ends_with(".ini");
}

bool CrashScenario::expectedMessage(const std::string &) const
{
    return false;
}

std::int64_t randomBetween(std::mt19937_64 &random, std::int64_t low, std::int64_t high)
{
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

bool randomChance(std::mt19937_64 &random, double chance)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(random) < chance;
}

std::string randomText(std::mt19937_64 &random, std::size_t maxLength,
                       const std::vector<std::string> &alphabet)
{
    std::string text;
    auto length = randomBetween(random, 0, static_cast<std::int64_t>(maxLength));
    for (std::int64_t i = 0; i < length; ++i)
        text += alphabet[static_cast<std::size_t>(
            randomBetween(random, 0, static_cast<std::int64_t>(alphabet.size()) - 1))];
    return text;
}

void writeRunFile(const std::filesystem::path &path, const std::string &bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace tollmark
