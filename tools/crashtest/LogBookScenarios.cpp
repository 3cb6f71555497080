// LogBookScenarios: bookings into the current log and removals of records from a log book.
#include "common/Text.h"
#include "logbook/AppendLogRecord.h"
#include "logbook/LogBook.h"
#include "logbook/LogRecordCodec.h"
#include "tools/crashtest/CrashScenario.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tollmark {

namespace {

const std::string &CurrentLog = CurrentLogFile;

const std::vector<std::string> DescriptionLetters = {"A", "b", "C", "x", "Y", "z", "0", "7", " ",
                                                     " ", "+", "$", "%", "-", "'", "é", "ü", "£"};

DateTime startOfRun()
{
    return DateTime::fromFields(1996, 1, 15, 10, 0, 0);
}

// Bookings through AppendLogRecord (the meter's, and the log window's manual entries) into
// "Tally.lg4": a log absent, empty or of up to 60 records, sometimes with a short fragment at its
// end (which the next booking overwrites); amounts below 0.01 among them, which write nothing.
class AppendScenario : public CrashScenario
{
public:
    std::string name() const override { return "append"; }

    Snapshot prepare(const CrashFolders &folders, std::mt19937_64 &random) override
    {
        Snapshot files;
        std::int64_t records = randomBetween(random, 0, 60);
        if (records > 0 || randomChance(random, 0.5)) {
            std::string log = randomLogBook(random, records);
            if (randomChance(random, 0.3))
                log += randomText(random, LogRecordSize / 2 - 1, {"\x01", "a", "\xff"});
            writeRunFile(folders.root / CurrentLog, log);
            files[CurrentLog] = log;
        }
        m_limit = randomChance(random, 0.2) ? Currency::fromRaw(randomBetween(random, 1, 500000))
                                            : Currency::fromRaw(0);
        m_bookings.clear();
        for (std::size_t i = 0; i <= Operations; ++i) {
            Booking b;
            b.description = randomText(random, 40, DescriptionLetters);
            b.amount = randomChance(random, 0.2) ? randomBetween(random, -20000, 100)
                                                 : randomBetween(random, 99, 3000000);
            b.when = startOfRun().addSeconds(static_cast<std::int64_t>(i) * 61);
            m_bookings.push_back(b);
        }
        return files;
    }

    std::size_t operationCount() const override { return Operations; }

    Snapshot apply(const Snapshot &before, std::size_t op) const override
    {
        const Booking &b = m_bookings[op];
        Snapshot after = before;
        if (b.amount < Currency::Scale / 100)
            return after;
        std::string &log = after[CurrentLog];
        log.resize(static_cast<std::size_t>(LogBook::recordCountFor(log.size())) * LogRecordSize,
                   '\0');
        log += bookedRecord(b.description, b.amount, b.when);
        return after;
    }

    Status perform(CrashContext &crash, const CrashFolders &, const Snapshot &,
                   std::size_t op) override
    {
        const Booking &b = m_bookings[op];
        crash.clock.set(b.when);
        crash.settings.MeterLimit = m_limit;
        (void)AppendLogRecord(crash.context, b.description, Currency::fromRaw(b.amount));
        return Status::success();
    }

    bool expectedMessage(const std::string &text) const override
    {
        return text == "Meter Maximum has been reached";
    }

private:
    static constexpr std::size_t Operations = 12;
    struct Booking
    {
        std::string description;
        std::int64_t amount = 0;
        DateTime when;
    };
    std::vector<Booking> m_bookings;
    Currency m_limit;
};

// Which record a removal takes: a share of the records, or a row that is not a record.
struct Removal
{
    double share = 0; // 0 <= share < 1
    int outside = 0;  // 0: a record; -1: row 0; 1: row N + 1
    std::int64_t rowIn(std::int64_t records) const
    {
        if (outside < 0)
            return 0;
        if (outside > 0)
            return records + 1;
        return 1 + static_cast<std::int64_t>(share * static_cast<double>(records));
    }
};

std::string withoutRecord(std::string log, std::int64_t k)
{
    std::int64_t records = static_cast<std::int64_t>(log.size() / LogRecordSize);
    if (k >= 1 && k <= records)
        log.erase(static_cast<std::size_t>(k - 1) * LogRecordSize, LogRecordSize);
    return log;
}

// Removals of records from a log book, as the log window's Delete makes them: the current log
// under any of its spellings, or an archive in a folder of its own named by its whole path; logs
// of 1 to 3,000 records; sometimes a stale "temp.inf" from an earlier crash lies there already,
// longer than the new log will be.
class RemovalScenario : public CrashScenario
{
public:
    std::string name() const override { return "remove"; }

    Snapshot prepare(const CrashFolders &folders, std::mt19937_64 &random) override
    {
        Snapshot files;
        std::int64_t records = randomChance(random, 0.2) ? randomBetween(random, 500, 3000)
                                                         : randomBetween(random, 1, 200);
        std::string log = randomLogBook(random, records);
        if (randomChance(random, 0.7)) {
            m_file = CurrentLog;
            const char *spellings[] = {"Tally.lg4", "TALLY.LG4", "tally.lg4"};
            m_name = spellings[randomBetween(random, 0, 2)];
        } else {
            m_file = "program/archive/15JAN96.LG4";
            m_name = (folders.root / "program/archive/15Jan96.lg4").string();
        }
        writeRunFile(folders.root / m_file, log);
        files[m_file] = log;
        if (randomChance(random, 0.3)) {
            std::string stale = randomLogBook(random, records + 5);
            writeRunFile(folders.root / scratchFile(), stale);
            files[scratchFile()] = stale;
        }
        m_removals.clear();
        for (std::size_t i = 0; i <= Operations; ++i) {
            Removal r;
            r.share = std::uniform_real_distribution<double>(0.0, 1.0)(random);
            if (randomChance(random, 0.1))
                r.outside = randomChance(random, 0.5) ? -1 : 1;
            m_removals.push_back(r);
        }
        return files;
    }

    std::size_t operationCount() const override { return Operations; }

    Snapshot apply(const Snapshot &before, std::size_t op) const override
    {
        Snapshot after = before;
        std::int64_t records = recordsIn(before);
        std::int64_t k = m_removals[op].rowIn(records);
        if (k >= 1 && k <= records) {
            after[m_file] = withoutRecord(after[m_file], k);
            after.erase(scratchFile());
        }
        return after;
    }

    Status perform(CrashContext &crash, const CrashFolders &, const Snapshot &before,
                   std::size_t op) override
    {
        LogBook book(crash.programs.ProgramDirectory(), m_name);
        return book.remove(m_removals[op].rowIn(recordsIn(before)));
    }

protected:
    std::string scratchFile() const
    {
        return (std::filesystem::path(m_file).parent_path() / ScratchFileName).generic_string();
    }
    std::int64_t recordsIn(const Snapshot &files) const
    {
        auto it = files.find(m_file);
        return it == files.end() ? 0 : static_cast<std::int64_t>(it->second.size() / LogRecordSize);
    }

    static constexpr std::size_t Operations = 4;
    std::string m_file; // the log book's place in the run folder
    std::string m_name; // the name the log window gives it
    std::vector<Removal> m_removals;
};

// The removal done the unsafe way, rewriting the log in place one record at a time. Not an
// operation of the program: a kill in the middle leaves the log cut short, which the crash test
// must report.
class TornRewriteScenario : public RemovalScenario
{
public:
    std::string name() const override { return "torn-rewrite"; }

    Snapshot prepare(const CrashFolders &folders, std::mt19937_64 &random) override
    {
        Snapshot files;
        m_file = CurrentLog;
        m_name = "Tally.lg4";
        std::string log = randomLogBook(random, randomBetween(random, 1000, 2000));
        writeRunFile(folders.root / m_file, log);
        files[m_file] = log;
        m_removals.assign(Operations + 1, Removal{});
        return files;
    }

    Status perform(CrashContext &, const CrashFolders &folders, const Snapshot &before,
                   std::size_t op) override
    {
        std::string log = apply(before, op).at(m_file);
        std::filesystem::path path = folders.root / m_file;
        int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return Status::failure(path.string() + ": " + std::strerror(errno));
        for (std::size_t at = 0; at < log.size(); at += LogRecordSize)
            if (::write(fd, log.data() + at, LogRecordSize) != LogRecordSize)
                break;
        ::close(fd);
        return Status::success();
    }
};

} // namespace

std::vector<std::unique_ptr<CrashScenario>> logBookScenarios()
{
    std::vector<std::unique_ptr<CrashScenario>> all;
    all.push_back(std::make_unique<AppendScenario>());
    all.push_back(std::make_unique<RemovalScenario>());
    return all;
}

std::unique_ptr<CrashScenario> tornRewriteScenario()
{
    return std::make_unique<TornRewriteScenario>();
}

} // namespace tollmark
