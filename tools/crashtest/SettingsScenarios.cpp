// SettingsScenarios: writes into "Tollmark.Ini": single keys, the settings window's CLOSE, F10 on
// the meter, and the monthly fee's marker at start-up.
#include "common/Text.h"
#include "logbook/LogBook.h"
#include "logbook/LogRecordCodec.h"
#include "meter/MeterWindowActions.h"
#include "platform/ProfileText.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsTable.h"
#include "settings/SetupBehaviour.h"
#include "settings/SetupTexts.h"
#include "settings/SetupView.h"
#include "startup/LoadSettings.h"
#include "startup/StartupView.h"
#include "tools/crashtest/CrashScenario.h"

#include <map>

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

// A settings file of randomSettings(), or now and then none; the files as laid out.
Snapshot layOutSettings(const CrashFolders &folders, std::mt19937_64 &random)
{
    Snapshot files;
    if (randomChance(random, 0.85)) {
        std::string text = randomSettings(random);
        writeRunFile(folders.root / SettingsFile, text);
        files[SettingsFile] = text;
    }
    return files;
}

// WritePrivateProfileString of one key after another, as the settings window's CLOSE, its GO
// entry, the meter's position key and the monthly marker make them.
class SettingsWriteScenario : public CrashScenario
{
public:
    std::string name() const override { return "settings-write"; }

    Snapshot prepare(const CrashFolders &folders, std::mt19937_64 &random) override
    {
        Snapshot files = layOutSettings(folders, random);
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

// The settings window as the crash test drives it: the displays and the meter's place as set;
// open until its CLOSE closes it.
class CrashSetupView : public SetupView
{
public:
    void SetWindowCaption(std::string_view) override {}
    std::string DisplayText(SettingDisplay display) override { return displays[display]; }
    void SetDisplayText(SettingDisplay display, std::string_view text) override
    {
        displays[display] = std::string(text);
    }
    void SetPortText(std::string_view) override {}
    void SetGoCaption(std::string_view) override {}
    void SetPrompt(std::string_view) override {}
    void SetHelpText(std::string_view) override {}
    void SetStartButton(StartButton, bool, int) override {}
    bool EntryPanelVisible() override { return false; }
    void SetEntryPanelVisible(bool) override {}
    std::string EntryText() override { return {}; }
    void SetEntryText(std::string_view) override {}
    void FocusEntry() override {}
    bool IsOpen() override { return open; }
    void Close() override { open = false; }
    std::pair<int, int> MeterPosition() override { return meterPosition; }
    void ShowStartupWindow() override {}

    std::map<SettingDisplay, std::string> displays;
    std::pair<int, int> meterPosition;
    bool open = true;
};

// The settings window's CLOSE: every key it saves, in one replacement of the file. Each CLOSE finds
// the displays, the start-option buttons and the meter's place as the user left them; now and then
// the window was opened by the start-up (no meter place is saved) or no start option is marked
// (the keys so far are saved and the window asks for one).
class SettingsCloseScenario : public CrashScenario
{
public:
    std::string name() const override { return "settings-close"; }

    Snapshot prepare(const CrashFolders &folders, std::mt19937_64 &random) override
    {
        Snapshot files = layOutSettings(folders, random);
        m_section = pick(random, Sections);
        m_closes.clear();
        for (std::size_t i = 0; i <= Operations; ++i) {
            Close c;
            c.fromStartup = randomChance(random, 0.3);
            c.option = pick(random, std::vector<std::string>{"B", "C", "D", "B", "C", ""});
            c.left = static_cast<int>(randomBetween(random, -2000, 20000));
            c.top = static_cast<int>(randomBetween(random, -2000, 15000));
            c.feeWasZero = randomChance(random, 0.3);
            c.when = DateTime::fromFields(1996, static_cast<int>(randomBetween(random, 1, 12)), 15,
                                          10, 0, 0);
            for (const char *label : Displays)
                c.captions[label] =
                    Currency::fromRaw(randomBetween(random, 0, 9999) * 100).toPattern00();
            m_closes.push_back(c);
        }
        return files;
    }

    std::size_t operationCount() const override { return Operations; }

    Snapshot apply(const Snapshot &before, std::size_t op) const override
    {
        const Close &c = m_closes[op];
        Settings settings;
        settings.RateSection = m_section;
        auto it = before.find(SettingsFile);
        std::string text = it == before.end() ? std::string() : it->second;
        auto set = [&](const char *key, const std::string &value) {
            text = ProfileText::withValue(text, setting(key).sectionName(settings), key, value);
        };
        if (!c.fromStartup)
            set("TimerXY", formatTimerXY(c.left, c.top));
        for (const char *label : {"Label1", "Label4", "Label6", "Label7", "Label9", "Label3",
                                  "Label12", "Label15", "Label16", "Label17"})
            set(setupDisplayFor(label)->key, formatAmountSetting(amountOf(c, label)));
        set("Monthly-Basic-Rate",
            formatMonthlyBasicRate(amountOf(c, "Label22"),
                                   c.feeWasZero ? std::string() : c.when.format("mmm")));
        if (!c.option.empty())
            set("Start-OPT", c.option);
        Snapshot after = before;
        after[SettingsFile] = text;
        return after;
    }

    Status perform(CrashContext &crash, const CrashFolders &, const Snapshot &,
                   std::size_t op) override
    {
        const Close &c = m_closes[op];
        crash.clock.set(c.when);
        crash.settings.RateSection = m_section;
        crash.settings.MonthlyBasicRate = Currency::fromRaw(c.feeWasZero ? 0 : 89500);
        // The window shows the start option marked (none for another), then the user types the
        // amounts into the displays.
        crash.settings.StartOpt = c.option;
        CrashSetupView view;
        view.meterPosition = {c.left, c.top};
        SetupBehaviour setup(crash.context, view, crash.settings);
        setup.SetupFromStartup = c.fromStartup;
        setup.Activate();
        for (const auto &[label, text] : c.captions)
            view.displays[setupDisplayFor(label)->display] = text;
        setup.SaveSettings();
        if (view.open == c.option.empty())
            return Status::success();
        return Status::failure(view.open ? "CLOSE left the window open"
                                         : "CLOSE without a start option closed the window");
    }

    bool expectedMessage(const std::string &text) const override
    {
        return text == "Choose Options for Startup of Wincim!.";
    }

private:
    struct Close
    {
        bool fromStartup = false;
        std::string option; // the start option marked, or none
        int left = 0;
        int top = 0;
        bool feeWasZero = false;
        DateTime when;
        std::map<std::string, std::string> captions;
    };
    static Currency amountOf(const Close &c, const char *label)
    {
        return Currency::parse(c.captions.at(label)).value_or(Currency());
    }

    static constexpr const char *Displays[] = {"Label1",  "Label4",  "Label6",  "Label7",
                                               "Label9",  "Label3",  "Label12", "Label15",
                                               "Label16", "Label17", "Label22"};
    static constexpr std::size_t Operations = 4;
    std::string m_section;
    std::vector<Close> m_closes;
};

// F10 on the meter window: its place into "TimerXY", confirmed with "Form Position is Set.".
class MeterPositionScenario : public CrashScenario
{
public:
    std::string name() const override { return "meter-position"; }

    Snapshot prepare(const CrashFolders &folders, std::mt19937_64 &random) override
    {
        Snapshot files = layOutSettings(folders, random);
        m_places.clear();
        for (std::size_t i = 0; i <= Operations; ++i)
            m_places.emplace_back(randomBetween(random, -20000, 40000),
                                  randomBetween(random, -20000, 40000));
        return files;
    }

    std::size_t operationCount() const override { return Operations; }

    Snapshot apply(const Snapshot &before, std::size_t op) const override
    {
        auto it = before.find(SettingsFile);
        Snapshot after = before;
        after[SettingsFile] = ProfileText::withValue(
            it == before.end() ? std::string_view() : std::string_view(it->second), "Startup",
            "TimerXY", formatTimerXY(m_places[op].first, m_places[op].second));
        return after;
    }

    Status perform(CrashContext &crash, const CrashFolders &, const Snapshot &,
                   std::size_t op) override
    {
        SaveMeterPosition(crash.context, crash.settings, m_places[op].first, m_places[op].second);
        if (crash.settings.TimerXY != formatTimerXY(m_places[op].first, m_places[op].second))
            return Status::failure("TimerXY is \"" + crash.settings.TimerXY + "\" after F10");
        return Status::success();
    }

    bool expectedMessage(const std::string &text) const override
    {
        return text == "Form Position is Set.";
    }

private:
    static constexpr std::size_t Operations = 6;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_places;
};

const std::string CurrentLog = "program/Tally.lg4";
const std::vector<std::string> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Start-ups through LoadSettings, a month or so apart: each that finds the current month missing
// from "Monthly-Basic-Rate" books the fee into "Tally.lg4" and then records the month there. A
// start killed between the two leaves the fee booked and the month open, and the next start must
// only record the month: a fee recorded as booked but missing from the log is lost for good, one
// booked twice is charged twice.
class MonthlyFeeScenario : public CrashScenario
{
public:
    std::string name() const override { return "monthly-fee"; }

    Snapshot prepare(const CrashFolders &folders, std::mt19937_64 &random) override
    {
        Snapshot files;
        std::string log;
        for (std::int64_t i = randomBetween(random, 0, 40); i > 0; --i) {
            LogRecord r{fixedDescription(randomText(random, 30, {"a", "B", " ", "+"})),
                        Currency::fromRaw(randomBetween(random, 100, 900000)), "Mon-01/15/96",
                        "10:00"};
            LogRecordBytes bytes = encodeLogRecord(r);
            log.append(bytes.data(), bytes.size());
        }
        if (!log.empty()) {
            writeRunFile(folders.root / CurrentLog, log);
            files[CurrentLog] = log;
        }

        int month = static_cast<int>(randomBetween(random, 1, 12));
        Currency fee =
            Currency::fromRaw(randomChance(random, 0.1) ? 0 : randomBetween(random, 1, 300) * 500);
        std::string marker = randomChance(random, 0.3) ? "" : Months[(month + 10) % 12];
        std::string settings = randomSettings(random);
        settings += "[Startup]\r\nStart-OPT=B\r\nMonthly-Basic-Rate=" +
                    formatMonthlyBasicRate(fee, marker) + "\r\n";
        writeRunFile(folders.root / SettingsFile, settings);
        files[SettingsFile] = settings;

        m_starts.clear();
        DateTime when = DateTime::fromFields(1996, month, 1, 9, 0, 0)
                            .addSeconds(randomBetween(random, 0, 20 * 86400));
        for (std::size_t i = 0; i <= Operations; ++i) {
            m_starts.push_back(when);
            // Mostly the next month; now and then a second start in the same one.
            when = when.addSeconds(randomChance(random, 0.25) ? 3600 : 31 * 86400);
        }
        return files;
    }

    std::size_t operationCount() const override { return Operations; }

    Snapshot apply(const Snapshot &before, std::size_t op) const override
    {
        const Plan plan = planFor(before, op);
        Snapshot after = before;
        if (plan.book)
            after[CurrentLog] += plan.record;
        if (plan.recordMonth)
            after[SettingsFile] = plan.settings;
        return after;
    }

    std::vector<Snapshot> halfwayStates(const Snapshot &before, std::size_t op) const override
    {
        // The fee booked, its month not yet recorded.
        const Plan plan = planFor(before, op);
        if (!plan.book || !plan.recordMonth)
            return {};
        Snapshot booked = before;
        booked[CurrentLog] += plan.record;
        return {booked};
    }

    Status perform(CrashContext &crash, const CrashFolders &, const Snapshot &,
                   std::size_t op) override
    {
        crash.clock.set(m_starts[op]);
        crash.settings.RateSection = "Startup";
        LoadSettings(crash.context, crash.settings);
        return Status::success();
    }

private:
    // What start `op` does to the files `before`.
    struct Plan
    {
        bool book = false;        // appends `record` to the log
        bool recordMonth = false; // writes `settings`
        std::string record;
        std::string settings;
    };

    Plan planFor(const Snapshot &before, std::size_t op) const
    {
        Plan plan;
        const std::string &settings = before.at(SettingsFile);
        std::string stored = ProfileText::lookup(settings, "Startup", "Monthly-Basic-Rate")
                                 .value_or("")
                                 .substr(0, 54);
        Currency fee = monthlyBasicRateAmount(stored).value_or(Currency());
        const DateTime &now = m_starts[op];
        std::string month = now.format("mmm");
        if (monthlyFeeBooked(stored, month))
            return plan;
        plan.recordMonth = true;
        plan.settings = ProfileText::withValue(settings, "Startup", "Monthly-Basic-Rate",
                                               formatMonthlyBasicRate(fee, month));
        if (fee.raw() < Currency::Scale / 100)
            return plan;
        // A fee of this month and amount that is the log's last record is booked already.
        auto log = before.find(CurrentLog);
        if (log != before.end() && log->second.size() >= LogRecordSize) {
            // The logs of this scenario hold whole records only.
            LogRecord last =
                decodeLogRecord(
                    std::string_view(log->second).substr(log->second.size() - LogRecordSize))
                    .record;
            if (trimmedRight(last.Description) == "Monthly Basic Fee" && last.Amount == fee &&
                last.Day.substr(4, 2) == now.format("mm") &&
                last.Day.substr(10, 2) == now.format("yy"))
                return plan;
        }
        plan.book = true;
        LogRecordBytes bytes =
            encodeLogRecord(LogRecord{fixedDescription("Monthly Basic Fee"), fee,
                                      now.format("ddd-mm/dd/yy"), now.format("hh:mm")});
        plan.record.assign(bytes.data(), bytes.size());
        return plan;
    }

    static constexpr std::size_t Operations = 3;
    std::vector<DateTime> m_starts;
};

} // namespace

std::vector<std::unique_ptr<CrashScenario>> settingsScenarios()
{
    std::vector<std::unique_ptr<CrashScenario>> all;
    all.push_back(std::make_unique<SettingsWriteScenario>());
    all.push_back(std::make_unique<SettingsCloseScenario>());
    all.push_back(std::make_unique<MeterPositionScenario>());
    all.push_back(std::make_unique<MonthlyFeeScenario>());
    return all;
}

} // namespace tollmark
