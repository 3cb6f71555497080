// CrashScenario: one kind of operation that the crash test starts, kills and checks.
#pragma once

#include "common/Status.h"
#include "tools/crashtest/CrashContext.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

// The files of a run: path relative to the run's folder ("program/Tally.lg4") -> content.
using Snapshot = std::map<std::string, std::string>;

// Where a run's files live: the program's own directory and the Windows directory, both inside
// the run's folder.
struct CrashFolders
{
    std::filesystem::path root;
    std::filesystem::path program;
    std::filesystem::path windows;
};

// What a file that is not data is.
enum class ScratchKind
{
    None,      // data: compared with the model
    Named,     // a scratch file with a fixed name ("temp.inf"): part of the model, except while an
               // operation is under way; the next operation that uses it must start it anew
    Temporary, // a hidden temporary no operation ever reads; may be left by a killed write
};

// A scenario lays out the files of a run and plans a list of operations. The crash test runs the
// first operationCount() of them in a child process, kills it at a random moment, and demands that
// the files equal the model's state before or after the operation that was under way. Then, in
// the test's own process, it runs the last planned operation (the "later run") to its end from
// that state and demands the model's result: a scratch file left by the killed child must not
// find its way into it. A named scratch file the model has (a stale one laid out before the run)
// must be where the model says: gone after an operation that used it.
class CrashScenario
{
public:
    virtual ~CrashScenario() = default;
    virtual std::string name() const = 0;

    // Writes the files of one run into `folders` and plans its operations; returns the files as
    // written.
    virtual Snapshot prepare(const CrashFolders &folders, std::mt19937_64 &random) = 0;
    // Operations the child runs; one more is planned for the later run.
    virtual std::size_t operationCount() const = 0;
    // The files after operation `op` on `before`.
    virtual Snapshot apply(const Snapshot &before, std::size_t op) const = 0;
    // Runs operation `op` for real on files that hold `before`; a failure is a fault of the run.
    virtual Status perform(CrashContext &crash, const CrashFolders &folders, const Snapshot &before,
                           std::size_t op) = 0;

    // States other than before and after that a kill inside operation `op` may soundly leave
    // (a move across file systems: the copy complete, the original still there). None by default.
    virtual std::vector<Snapshot> halfwayStates(const Snapshot &before, std::size_t op) const;

    // Classifies a file that is there after a kill. By default a file whose name is "temp.inf" or
    // "temp.txt" (any case) is named scratch, one whose name begins with "." a temporary.
    virtual ScratchKind scratchKind(const std::string &relative) const;
    // A file that holds nothing counts as absent: true for log books and settings files.
    virtual bool emptyMeansAbsent(const std::string &relative) const;
    // Message boxes an operation shows when all is well ("File saved as ...").
    virtual bool expectedMessage(const std::string &text) const;
};

// Helpers for layouts: a whole number in [low, high], true with the given chance, a text of up
// to `maxLength` characters of `alphabet` (UTF-8 sequences count as one character each).
std::int64_t randomBetween(std::mt19937_64 &random, std::int64_t low, std::int64_t high);
bool randomChance(std::mt19937_64 &random, double chance);
std::string randomText(std::mt19937_64 &random, std::size_t maxLength,
                       const std::vector<std::string> &alphabet);
// Writes a file of a run, folders included.
void writeRunFile(const std::filesystem::path &path, const std::string &bytes);
// The 70 bytes of a record as a booking of `description` and `raw` ten-thousandths at `when`
// writes them.
std::string bookedRecord(std::string_view description, std::int64_t raw, const DateTime &when);
// A log book of `records` random records, as bookings of 1995 to 1997 leave them.
std::string randomLogBook(std::mt19937_64 &random, std::int64_t records);
// The current log's place in a run's folder.
inline const std::string CurrentLogFile = "program/Tally.lg4";

// Every scenario, in the order the report lists them.
std::vector<std::unique_ptr<CrashScenario>> logBookScenarios();
std::vector<std::unique_ptr<CrashScenario>> settingsScenarios();
std::vector<std::unique_ptr<CrashScenario>> logArchiveScenarios();
// A deliberately unsafe rewrite of the log in place, which the test must catch: proof that the
// checks can fail.
std::unique_ptr<CrashScenario> tornRewriteScenario();

} // namespace tollmark
