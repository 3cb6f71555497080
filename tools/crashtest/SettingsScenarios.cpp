// SettingsScenarios: writes of single keys into "Tollmark.Ini" through the profile functions.
#include "platform/ProfileText.h"
#include "tools/crashtest/CrashScenario.h"

namespace tollmark {

namespace {

const std::string SettingsFile = "windows/Tollmark.Ini";

const std::vector<std::string> Sections = {"Startup", "Evening", "9600", "STARTUP", "Night Rates"};
const std::vector<std::string> Keys = {
    "Extended-Rate", "Premium-Rate",      "CB-Rate",       "News-Rate",   "Special-Rate",
    "Basic-Prime",   "Basic-off",         "Network-Prime", "Network-off", "Meter-Limit",
    "Start-OPT",     "Go-Command",        "PortID",        "WindowsPath", "WinCimPath",
    "TimerXY",       "Monthly-Basic-Rate"};
const std::vector<std::string> ValueLetters = {"0", "1", "5", "9", ".", "|", "\\", "A", "z",
                                               " ", "-", "=", ";", "[", "]", "\"", "é"};
const std::vector<std::string> LineEnds = {"\r\n", "\n", "\r"};

template <typename T> const T &pick(std::mt19937_64 &random, const std::vector<T> &from)
{
    return from[static_cast<std::size_t>(
        randomBetween(random, 0, static_cast<std::int64_t>(from.size()) - 1))];
}

std::string randomValue(std::mt19937_64 &random)
{
    switch (randomBetween(random, 0, 4)) {
    case 0:
        return std::to_string(randomBetween(random, 0, 99)) + "." +
               std::to_string(randomBetween(random, 0, 99));
    case 1:
        return std::to_string(randomBetween(random, 0, 20000)) + "|" +
               std::to_string(randomBetween(random, 0, 20000));
    case 2:
        return std::to_string(randomBetween(random, 0, 30)) + "\\" +
               pick(random, std::vector<std::string>{"", "Jan", "Feb", "Dec"});
    case 3:
        return pick(random, std::vector<std::string>{"B", "C", "D", ""});
    default:
        return randomText(random, 70, ValueLetters);
    }
}

// A settings file as users and earlier runs leave it: sections, keys, comments, blank lines,
// mixed line ends; or no file at all.
std::string randomSettings(std::mt19937_64 &random)
{
    std::string text;
    std::int64_t lines = randomBetween(random, 0, 40);
    for (std::int64_t i = 0; i < lines; ++i) {
        switch (randomBetween(random, 0, 5)) {
        case 0:
            text += "[" + pick(random, Sections) + "]";
            break;
        case 1:
            text += "; " + randomText(random, 30, ValueLetters);
            break;
        case 2:
            break;
        default:
            text += pick(random, Keys) + (randomChance(random, 0.5) ? "=" : " = ") +
                    randomValue(random);
        }
        text += pick(random, LineEnds);
    }
    return text;
}

// WritePrivateProfileString of one key after another, as the settings window's CLOSE, its GO
// entry, the meter's position key and the monthly marker make them.
class SettingsWriteScenario : public CrashScenario
{
public:
    std::string name() const override { return "settings-write"; }

    Snapshot prepare(const CrashFolders &folders, std::mt19937_64 &random) override
    {
        Snapshot files;
        if (randomChance(random, 0.85)) {
            std::string text = randomSettings(random);
            writeRunFile(folders.root / SettingsFile, text);
            files[SettingsFile] = text;
        }
        m_writes.clear();
        for (std::size_t i = 0; i <= Operations; ++i)
            m_writes.push_back({pick(random, Sections), pick(random, Keys), randomValue(random)});
        return files;
    }

    std::size_t operationCount() const override { return Operations; }

    Snapshot apply(const Snapshot &before, std::size_t op) const override
    {
        const Write &w = m_writes[op];
        Snapshot after = before;
        auto it = before.find(SettingsFile);
        after[SettingsFile] = ProfileText::withValue(
            it == before.end() ? std::string_view() : std::string_view(it->second), w.section,
            w.key, w.value);
        return after;
    }

    Status perform(CrashContext &crash, const CrashFolders &, const Snapshot &,
                   std::size_t op) override
    {
        const Write &w = m_writes[op];
        if (!crash.profile.WritePrivateProfileString(w.section, w.key, w.value, "Tollmark.Ini"))
            return Status::failure("the write of " + w.key + "=" + w.value + " into [" + w.section +
                                   "] was refused");
        return Status::success();
    }

private:
    static constexpr std::size_t Operations = 6;
    struct Write
    {
        std::string section;
        std::string key;
        std::string value;
    };
    std::vector<Write> m_writes;
};

} // namespace

std::vector<std::unique_ptr<CrashScenario>> settingsScenarios()
{
    std::vector<std::unique_ptr<CrashScenario>> all;
    all.push_back(std::make_unique<SettingsWriteScenario>());
    return all;
}

} // namespace tollmark
