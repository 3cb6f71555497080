// CrashScenario: what counts as scratch by default, and the helpers the layouts share.
#include "tools/crashtest/CrashScenario.h"

#include "logbook/LogRecordCodec.h"

#include <algorithm>
#include <fstream>

namespace tollmark {

namespace {

// Supplies the defaults a scenario uses unless it overrides them, and the random and file-writing
// helpers that layouts are built from. The name-based defaults judge the lower-cased last path
// component only, so folders and case play no part. The random helpers advance the caller's
// generator, so an added or moved call changes the values drawn after it.
std::string lowerName(const std::string &relative)
{
    std::string name = std::filesystem::path(relative).filename().string();
    // The unsigned char parameter keeps UTF-8 bytes above 127 from reaching tolower as negative
    // values, which is undefined.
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

// With an empty list, a kill may leave only the state before or after the operation.
std::vector<Snapshot> CrashScenario::halfwayStates(const Snapshot &, std::size_t) const
{
    return {};
}

bool CrashScenario::expectedMessage(const std::string &) const
{
    return false;
}

std::int64_t randomBetween(std::mt19937_64 &random, std::int64_t low, std::int64_t high)
{
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

// The draw is at least 0 and the comparison strict, so a chance of 0 never succeeds.
bool randomChance(std::mt19937_64 &random, double chance)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(random) < chance;
}

// Length counts alphabet entries, not bytes: 35 picks of "é" give 70 bytes. A repeated entry is
// drawn more often, and the alphabet must not be empty.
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

std::string bookedRecord(std::string_view description, std::int64_t raw, const DateTime &when)
{
    LogRecordBytes bytes =
        encodeLogRecord(LogRecord{fixedDescription(description), Currency::fromRaw(raw),
                                  when.format("ddd-mm/dd/yy"), when.format("hh:mm")});
    // The explicit size keeps any zero bytes inside the record.
    return std::string(bytes.data(), bytes.size());
}

std::string randomLogBook(std::mt19937_64 &random, std::int64_t records)
{
    static const std::vector<std::string> letters = {"A", "b", "C", "x", "Y", "z", "0", "7", " ",
                                                     " ", "+", "$", "%", "-", "'", "é", "ü", "£"};
    const DateTime middle = DateTime::fromFields(1996, 1, 15, 10, 0, 0);
    std::string log;
    // Amounts run from -5.00 to 500.00 and times from 15 January 1995 to 15 January 1997, in no
    // chronological order. Zero records give an empty log.
    for (std::int64_t i = 0; i < records; ++i)
        log += bookedRecord(randomText(random, 35, letters), randomBetween(random, -50000, 5000000),
                            middle.addSeconds(randomBetween(random, -365, 365) * 86400 +
                                              randomBetween(random, 0, 86399)));
    return log;
}

} // namespace tollmark
