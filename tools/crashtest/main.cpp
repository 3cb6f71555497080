// tollmark-crashtest: kills real file operations at random moments and checks what they leave.
#include "tools/crashtest/CrashRunner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace tollmark;

namespace {

// Runs each chosen scenario many times under a CrashRunner, cutting most runs short at a random
// moment, and turns what the runner reports into a table, a fault list and an exit status. main
// reads the options, picks scenarios, settles the folder and hands one scenario at a time to
// runScenario. That function first times a few undisturbed runs, then makes the killed ones and
// returns a Tally, which main prints as a row and adds to its totals. One seed feeds the run seeds
// and the random kill moments of every scenario.
const char *Usage =
    "Usage: tollmark-crashtest [--runs N] [--seed N] [--folder DIR] [--self-check] [OPERATION...]\n"
    "Starts each operation N times (default 1000) in a child process, kills the child with "
    "SIGKILL\n"
    "at a random moment, and checks the files: every record that was there is still there, in\n"
    "order, byte for byte; no file is half-written; the settings file is as before or after the\n"
    "write. Then it starts anew as tollmark does, removing the scratch files the kill left, runs\n"
    "the operation once more to its end and checks its result: a scratch file taken for data, or\n"
    "one still there afterwards, is a fault. Prints one line per operation and every fault; the\n"
    "folder of a run that failed is kept. Exit status 0 when no run failed.\n"
    "  --runs N       killed runs of each operation\n"
    "  --seed N       layout seed (the report prints the one it used)\n"
    "  --folder DIR   make the runs' folders in DIR (default: a new folder in $TMPDIR or /tmp)\n"
    "  --self-check   run only a deliberately unsafe rewrite of the log in place; exit status 0\n"
    "                 when the checks caught it\n"
    "Operations:";

// Gathers the three groups into one list by moving, since a unique_ptr can't be copied. The order
// here is the order of the names in --help and of the rows in a run without names.
std::vector<std::unique_ptr<CrashScenario>> allScenarios()
{
    std::vector<std::unique_ptr<CrashScenario>> all = logBookScenarios();
    for (auto &s : logArchiveScenarios())
        all.push_back(std::move(s));
    for (auto &s : settingsScenarios())
        all.push_back(std::move(s));
    return all;
}

// True only when the whole text is a decimal number that fits: "12" passes, "12x" stops at the x
// and fails. On false, value may already be overwritten, so callers must give up then.
bool parseNumber(const char *text, unsigned long long &value)
{
    // Empty text has to be refused here, because strtoull would stop at its end and the last test
    // would take it for 0. A leading minus is refused because strtoull accepts it and wraps to a
    // huge value.
    if (!text || !*text || *text == '-')
        return false;
    char *end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise make a good number fail.
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0';
}

// inOperation, between and finished add up to runs, which counts only the runs of the kill loop.
// failed and faults also take in the timing runs, so failed can exceed runs.
struct Tally
{
    int runs = 0;
    int inOperation = 0;
    int between = 0;
    int finished = 0;
    int failed = 0;
    int scratchLeft = 0;
    int halfway = 0;
    std::vector<std::string> faults;
};

// Kills `runs` runs of `scenario`, each after a random share of the time a whole run takes.
Tally runScenario(CrashRunner &runner, CrashScenario &scenario, unsigned long long runs,
                  unsigned long long seed)
{
    Tally tally;
    // Counts a run once however many faults it has, while every fault gets its own line with the
    // run's seed and folder.
    auto record = [&](std::uint64_t runSeed, const RunResult &r) {
        if (r.faults.empty())
            return;
        ++tally.failed;
        for (const std::string &f : r.faults)
            tally.faults.push_back("run " + std::to_string(runSeed) + " (" +
                                   runner.runFolder(scenario, runSeed).string() + "): " + f);
    };

    // A few runs left to finish show how long a run takes; they are checked as well. The kill
    // falls at a random moment up to a bound that starts at their median and then follows the
    // runs: it shrinks a little after each run that finished before its kill and grows a little
    // after each that did not, so about one run in five finishes, whatever the latencies of the
    // machine and its disk.
    std::vector<long long> lengths;
    for (std::uint64_t i = 0; i < 7; ++i) {
        // Each seed has its own block of 1000003 run seeds, and the timing runs start 900000 into
        // it. Seed 5 gives 5900015 to 5900021 here and 5000015 upwards in the kill loop, so the
        // two stay apart while runs is at most 900000.
        std::uint64_t runSeed = seed * 1000003ull + 900000ull + i;
        RunResult r = runner.run(scenario, runSeed, std::nullopt);
        lengths.push_back(r.childTime.count());
        record(runSeed, r);
    }
    std::sort(lengths.begin(), lengths.end());
    // Of seven sorted lengths, index 3 is the median, so one slow first run does not stretch the
    // bound. The floor of 1000 ns keeps the range of moments from collapsing to nothing.
    double bound = static_cast<double>(std::max(lengths[lengths.size() / 2], 1000LL));
    std::mt19937_64 timing(seed ^ 0x5deece66dull);
    // With --runs 0 this loop is skipped, yet faults of the timing runs still count.
    for (unsigned long long i = 0; i < runs; ++i) {
        // Built anew for each run because the bound moves. Both ends are included, so a delay of 0
        // can come up.
        std::uniform_int_distribution<long long> moment(0, static_cast<long long>(bound));
        std::uint64_t runSeed = seed * 1000003ull + i;
        RunResult r = runner.run(scenario, runSeed, std::chrono::nanoseconds(moment(timing)));
        // A bound of 2000000 ns becomes 1900000 after a finished run and 2025000 after any other.
        // About four growths undo one shrink (1.0125 to the fourth is 1.051, times 0.95 is 0.998),
        // which is where one in five comes from.
        bound = std::max(1000.0, r.landing == Landing::Finished ? bound * 0.95 : bound * 1.0125);

        ++tally.runs;
        switch (r.landing) {
        case Landing::InOperation:
            ++tally.inOperation;
            break;
        case Landing::Between:
            ++tally.between;
            break;
        case Landing::Finished:
            ++tally.finished;
            break;
        }
        tally.scratchLeft += r.leftByKill;
        tally.halfway += r.halfway ? 1 : 0;
        record(runSeed, r);
    }
    return tally;
}

} // namespace

// Exit status 2 means the command line was refused; 1 means a folder could not be made, runs
// failed, or the self-check caught nothing.
int main(int argc, char **argv)
{
    unsigned long long runs = 1000;
    unsigned long long seed = std::random_device()() % 1000000;
    std::string folder;
    bool selfCheck = false;
    std::vector<std::string> wanted;
    auto scenarios = allScenarios();

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it again as an
        // option. At the end of the line it gives null, which each caller refuses.
        auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", Usage);
            for (auto &s : scenarios)
                std::printf(" %s", s->name().c_str());
            std::printf("\n");
            return 0;
        } else if (arg == "--runs") {
            if (!parseNumber(value(), runs)) {
                std::fprintf(stderr, "tollmark-crashtest: --runs wants a whole number\n");
                return 2;
            }
        } else if (arg == "--seed") {
            // The limit keeps seed * 1000003 near 10^15, far inside 64 bits.
            if (!parseNumber(value(), seed) || seed > 1000000000ull) {
                std::fprintf(stderr, "tollmark-crashtest: --seed wants a whole number up to "
                                     "1000000000\n");
                return 2;
            }
        } else if (arg == "--folder") {
            const char *v = value();
            if (!v || !*v) {
                std::fprintf(stderr, "tollmark-crashtest: --folder wants a folder\n");
                return 2;
            }
            folder = v;
        } else if (arg == "--self-check") {
            selfCheck = true;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "tollmark-crashtest: unknown option %s (try --help)\n",
                         arg.c_str());
            return 2;
        } else {
            // Names are only collected here and looked up after the loop, so options may follow
            // them.
            wanted.push_back(arg);
        }
    }

    std::vector<std::unique_ptr<CrashScenario>> chosen;
    // The self-check wins over any names given, which are then not even looked up.
    if (selfCheck) {
        chosen.push_back(tornRewriteScenario());
    } else if (wanted.empty()) {
        chosen = std::move(scenarios);
    } else {
        for (const std::string &name : wanted) {
            // A chosen scenario is moved out and leaves a null pointer in its slot, so s must be
            // tested before name() is called. A name given twice therefore finds nothing the
            // second time.
            auto it = std::find_if(scenarios.begin(), scenarios.end(),
                                   [&](const auto &s) { return s && s->name() == name; });
            if (it == scenarios.end()) {
                std::fprintf(stderr, "tollmark-crashtest: no operation named %s (try --help)\n",
                             name.c_str());
                return 2;
            }
            chosen.push_back(std::move(*it));
        }
    }

    // Remembered because folder is filled in below; only a folder made here may be removed at the
    // end, never one given with --folder.
    bool madeFolder = folder.empty();
    if (madeFolder) {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/tollmark-crashtest-XXXXXX";
        // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "tollmark-crashtest: %s: %s\n", pattern.c_str(),
                         std::strerror(errno));
            return 1;
        }
        folder = pattern;
    }
    std::printf("Crash injection: %llu killed runs of each operation, seed %llu, in %s\n", runs,
                seed, folder.c_str());
    std::printf("%-16s %6s %14s %9s %9s %8s %7s %12s\n", "operation", "runs", "killed inside",
                "between", "finished", "halfway", "faults", "scratch left");
    std::fflush(stdout);

    CrashRunner runner(folder);
    int failedRuns = 0;
    std::vector<std::string> faults;
    auto begin = std::chrono::steady_clock::now();
    for (auto &scenario : chosen) {
        Tally t = runScenario(runner, *scenario, runs, seed);
        std::printf("%-16s %6d %14d %9d %9d %8d %7d %12d\n", scenario->name().c_str(), t.runs,
                    t.inOperation, t.between, t.finished, t.halfway, t.failed, t.scratchLeft);
        // Lets each row appear as its scenario ends, even when output goes to a pipe or file.
        std::fflush(stdout);
        failedRuns += t.failed;
        faults.insert(faults.end(), t.faults.begin(), t.faults.end());
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%d runs failed, in %.1f s. Columns: killed inside an operation, between two (or "
                "before the first), finished before the kill; left in a sound halfway state (a "
                "copy across file systems complete beside its original, a monthly fee booked "
                "before its month was recorded); scratch files the kills left, which the next "
                "start removed (one still there after it is a fault).\n",
                failedRuns, seconds);
    // Limits only the printing: with 45 faults, 40 are shown and the last line reports 5 more.
    const std::size_t shown = 40;
    for (std::size_t i = 0; i < faults.size() && i < shown; ++i)
        std::printf("FAULT %s\n", faults[i].c_str());
    if (faults.size() > shown)
        std::printf("... and %zu more faults\n", faults.size() - shown);
    // A failed run keeps its folder for a look, except in the self-check, whose runs fail on
    // purpose.
    if (madeFolder && (failedRuns == 0 || selfCheck)) {
        // With an error code remove_all reports a failure instead of throwing, so a folder that
        // can't be removed leaves the exit status alone.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    if (selfCheck) {
        std::printf(failedRuns > 0 ? "The unsafe rewrite was caught.\n"
                                   : "The unsafe rewrite was NOT caught.\n");
        // The meaning is turned round here: failed runs are the proof that the checks work, so
        // they give 0.
        return failedRuns > 0 ? 0 : 1;
    }
    return failedRuns == 0 ? 0 : 1;
}
