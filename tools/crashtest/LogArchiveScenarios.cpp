// LogArchiveScenarios: the log window's "Save Logs" (the archive move, also across file systems)
// and "Log >>Text" (the text export).
#include "common/CurrencyFormat.h"
#include "logbook/AppendLogRecord.h"
#include "logbook/LogArchive.h"
#include "logbook/LogBook.h"
#include "logbook/LogGrid.h"
#include "logbook/LogRecordCodec.h"
#include "platform/FileNames.h"
#include "platform/MoveWithoutReplacing.h"
#include "tools/crashtest/CrashScenario.h"

namespace tollmark {

namespace {

const std::vector<std::string> Letters = {"A", "b", "C", " ", "+", "$", "é"};

DateTime dayOfRun(std::size_t op)
{
    return DateTime::fromFields(1996, 1, 15, 10, 0, 0)
        .addSeconds(static_cast<std::int64_t>(op) * 86400 * 17);
}

// One step of an archive run: a booking into the current log, or the move of the current log to
// an archive.
struct ArchiveStep
{
    bool archive = false;
    std::string answer; // the path the dialog gives
    std::string target; // where it lands in the run's folder
    std::string description;
    std::int64_t amount = 0;
};

// Archives of the current log, each after bookings that started it anew: a log of up to 300
// records moved under a dated name in the program's directory, in a folder below it (named
// relatively or by its whole path), or onto a name that exists already, which must refuse the
// move and keep both files as they were.
class ArchiveScenario : public CrashScenario
{
public:
    explicit ArchiveScenario(bool acrossFileSystems) : m_across(acrossFileSystems) {}

    std::string name() const override { return m_across ? "archive-copy" : "archive"; }

    Snapshot prepare(const CrashFolders &folders, std::mt19937_64 &random) override
    {
        Snapshot files;
        m_root = folders.root;
        std::string log = randomLogBook(random, randomBetween(random, 1, 300));
        writeRunFile(folders.root / CurrentLogFile, log);
        files[CurrentLogFile] = log;
        std::error_code ec;
        std::filesystem::create_directories(folders.program / "archive", ec);
        // An archive of an earlier month, which a move must never replace.
        const std::string existing = "program/archive/15Dec95.lg4";
        std::string old = randomLogBook(random, randomBetween(random, 1, 20));
        writeRunFile(folders.root / existing, old);
        files[existing] = old;

        m_steps.clear();
        for (std::size_t op = 0; op <= Operations; ++op) {
            ArchiveStep step;
            step.archive = op % 2 == 0;
            if (step.archive) {
                std::string name = ArchiveName(dayOfRun(op));
                switch (randomBetween(random, 0, 3)) {
                case 0:
                    step.answer = name;
                    step.target = "program/" + name;
                    break;
                case 1:
                    step.answer = "archive/" + name;
                    step.target = "program/archive/" + name;
                    break;
                case 2:
                    step.answer = (folders.program / "archive" / name).string();
                    step.target = "program/archive/" + name;
                    break;
                default:
                    step.answer = (folders.program / "archive" / "15DEC95.LG4").string();
                    step.target = existing;
                }
            } else {
                step.description = randomText(random, 30, Letters);
                step.amount = randomBetween(random, 100, 900000);
            }
            m_steps.push_back(step);
        }
        return files;
    }

    std::size_t operationCount() const override { return Operations; }

    Snapshot apply(const Snapshot &before, std::size_t op) const override
    {
        const ArchiveStep &step = m_steps[op];
        Snapshot after = before;
        if (!step.archive) {
            after[CurrentLogFile] += bookedRecord(step.description, step.amount, dayOfRun(op));
            return after;
        }
        auto log = before.find(CurrentLogFile);
        if (log == before.end() || before.contains(step.target))
            return after; // nothing to move, or the name is taken: refused
        after[step.target] = log->second;
        after.erase(CurrentLogFile);
        return after;
    }

    std::vector<Snapshot> halfwayStates(const Snapshot &before, std::size_t op) const override
    {
        // A copy across file systems is complete under its new name before the original goes.
        const ArchiveStep &step = m_steps[op];
        auto log = before.find(CurrentLogFile);
        if (!m_across || !step.archive || log == before.end() || before.contains(step.target))
            return {};
        Snapshot both = before;
        both[step.target] = log->second;
        return {both};
    }

    Status perform(CrashContext &crash, const CrashFolders &folders, const Snapshot &,
                   std::size_t op) override
    {
        const ArchiveStep &step = m_steps[op];
        if (!step.archive) {
            crash.clock.set(dayOfRun(op));
            (void)AppendLogRecord(crash.context, step.description, Currency::fromRaw(step.amount));
            return Status::success();
        }
        if (m_across) {
            // The way a move takes when the archive lies on another file system.
            std::filesystem::path from = resolveFileName(folders.program, CurrentLogName);
            std::filesystem::path to = resolveFileName(folders.program, step.answer);
            std::error_code ec;
            if (!std::filesystem::exists(from, ec) || std::filesystem::exists(to, ec))
                return Status::success(); // the log window refuses these before any copying
            const Expected<Moved> moved = moveFileByCopy(from, to);
            if (!moved)
                return moved.status();
            if (!moved->originalKept.empty())
                return Status::failure(moved->originalKept);
            return Status::success();
        }
        crash.dialogs.fileAnswers.push_back({false, step.answer});
        SaveLogs(crash.context, crash.shown);
        if (crash.shown.LogFile != ShownCurrentLog)
            return Status::failure("LogFile is \"" + crash.shown.LogFile + "\" after Save Logs");
        return Status::success();
    }

    bool expectedMessage(const std::string &text) const override
    {
        // A refused move says so; the model says whether the move was due.
        return text.starts_with("The log book was not archived.");
    }

private:
    static constexpr std::size_t Operations = 4;
    bool m_across;
    std::filesystem::path m_root;
    std::vector<ArchiveStep> m_steps;
};

// Exports of a log book as text: the current log or an archive shown in the log window, of 1 to
// 2,000 records, under a name chosen with or without folders (only its last part counts), over a
// text file of that name or none, "temp.txt" included.
class ExportScenario : public CrashScenario
{
public:
    std::string name() const override { return "export"; }

    Snapshot prepare(const CrashFolders &folders, std::mt19937_64 &random) override
    {
        Snapshot files;
        std::string log =
            randomLogBook(random, randomChance(random, 0.2) ? randomBetween(random, 500, 2000)
                                                            : randomBetween(random, 1, 100));
        if (randomChance(random, 0.7)) {
            m_shown = CurrentLogFile;
            m_logFile = ShownCurrentLog;
        } else {
            m_shown = "program/archive/15JAN96.LG4";
            m_logFile = (folders.program / "archive" / "15Jan96.lg4").string();
        }
        writeRunFile(folders.root / m_shown, log);
        files[m_shown] = log;

        const std::vector<std::string> names = {"TALLY.txt", "JAN.TXT", "temp.txt", "Feb96.txt"};
        for (const std::string &name : names)
            if (randomChance(random, 0.3)) {
                std::string old = randomText(random, 300, Letters);
                writeRunFile(folders.program / name, old);
                files["program/" + name] = old;
            }
        m_answers.clear();
        for (std::size_t op = 0; op <= Operations; ++op) {
            std::string name = names[static_cast<std::size_t>(randomBetween(random, 0, 3))];
            switch (randomBetween(random, 0, 2)) {
            case 0:
                m_answers.push_back(name);
                break;
            case 1:
                m_answers.push_back("C:\\DATA\\" + name);
                break;
            default:
                m_answers.push_back((folders.root / "elsewhere" / name).string());
            }
        }
        return files;
    }

    std::size_t operationCount() const override { return Operations; }

    Snapshot apply(const Snapshot &before, std::size_t op) const override
    {
        Snapshot after = before;
        const std::string &log = before.at(m_shown);
        // The text as the export must write it, built here on its own: a line per record and
        // the exact running total; nothing at all once the total leaves the currency range.
        const CurrencyFormat &money = CurrencyFormat::system();
        std::string text;
        Currency total;
        for (std::size_t at = 0; at < log.size(); at += LogRecordSize) {
            const LogRecord r = decodeLogRecord(std::string_view(log).substr(at)).record;
            const std::optional<Currency> sum = total.plus(r.Amount);
            if (!sum)
                return after;
            total = *sum;
            text += r.Description + '\t' + r.Day + '\t' + r.Time + '\t' + money.format(r.Amount) +
                    '\t' + money.format(total) + "\r\n";
        }
        after["program/" + std::string(lastComponent(m_answers[op]))] = text;
        return after;
    }

    Status perform(CrashContext &crash, const CrashFolders &, const Snapshot &,
                   std::size_t op) override
    {
        crash.shown.LogFile = m_logFile;
        crash.dialogs.fileAnswers.push_back({false, m_answers[op]});
        ConvertLogToText(crash.context, crash.shown);
        std::vector<std::string> shown = crash.dialogs.messages();
        if (shown.empty() || !shown.back().starts_with("File saved as "))
            return Status::failure("the export did not say it saved the file");
        return Status::success();
    }

    ScratchKind scratchKind(const std::string &relative) const override
    {
        // This export writes no "temp.txt" of its own: one is the user's chosen file.
        if (std::filesystem::path(relative).filename() == "temp.txt")
            return ScratchKind::None;
        return CrashScenario::scratchKind(relative);
    }

    bool emptyMeansAbsent(const std::string &relative) const override
    {
        return relative.ends_with(".lg4") || relative.ends_with(".LG4");
    }

    bool expectedMessage(const std::string &text) const override
    {
        return text.starts_with("File saved as ");
    }

private:
    static constexpr std::size_t Operations = 3;
    std::string m_shown;   // the shown log's place in the run's folder
    std::string m_logFile; // LogFile as the log window holds it
    std::vector<std::string> m_answers;
};

} // namespace

std::vector<std::unique_ptr<CrashScenario>> logArchiveScenarios()
{
    std::vector<std::unique_ptr<CrashScenario>> all;
    all.push_back(std::make_unique<ArchiveScenario>(false));
    all.push_back(std::make_unique<ArchiveScenario>(true));
    all.push_back(std::make_unique<ExportScenario>());
    return all;
}

} // namespace tollmark
