// tollmark-soak: a long run of simulated sessions under the real programs, checked at the end.
#include "common/Text.h"
#include "logbook/LogBook.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/Eventually.h"
#include "platform/testing/ProcessFigures.h"
#include "platform/testing/SocketProbe.h"
#include "tools/soak/SoakCheck.h"
#include "tools/soak/SoakPlan.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tollmark;
using Clock = std::chrono::steady_clock;

namespace {

// Plans a client script, runs the desktop server and tollmark as child processes inside a fresh
// folder, and judges the run by what they leave behind. The settings and the script are written
// first, then the server is started, and tollmark only once the server's socket accepts
// connections. While tollmark runs, a loop gathers memory and processor samples. Afterwards its
// exit code, the log book, the client's notes and the samples can each add to one list of faults,
// and that list decides between exit status 0 and 1. Status 2 means that no program was started at
// all.
const char Usage[] =
    "usage: tollmark-soak [--minutes M] [--settle MINUTES] [--brisk] [--folder DIR] [--keep]\n"
    "\n"
    "Runs tollmark (offscreen), the desktop server and the simulated client for M minutes\n"
    "(default 30; decimals allowed), the client's script going round every place of its\n"
    "catalogue, connection after connection. Samples the resident memory and the processor time\n"
    "of tollmark and tollmark-desktop every 5 seconds, and at the end compares the log book with\n"
    "what the script did: every connection's surcharges (each stay's amount exact), its basic and\n"
    "network fees (amounts that fit its length), in order, nothing missing, nothing extra.\n"
    "The memory of either program may grow by less than 10 % after the first SETTLE minutes\n"
    "(default 5); a run too short for that reports the memory without judging it.\n"
    "  --brisk        stays of 12 seconds and one place a connection, for a short pass: a\n"
    "                 minute and a half holds three connections; the memory settles by the end\n"
    "                 of the first connection unless --settle says otherwise\n"
    "  --folder DIR   make the run's folder in DIR (default: $TMPDIR or /tmp)\n"
    "  --keep         keep the run's folder (kept anyway when the run fails)\n"
    "Exit status 0 when every check held.\n";

constexpr double SampleSeconds = 5;
// A fraction of the settled memory, not a percentage. Reaching it exactly is already a fault,
// since main compares with >=.
constexpr double GrowthLimit = 0.10;

struct Options
{
    double minutes = 30;
    // Stays empty unless --settle is given, so that main can tell a chosen settling time from the
    // default, which differs between a steady and a brisk run.
    std::optional<double> settleMinutes;
    bool brisk = false;
    std::string folder;
    bool keep = false;
};

// Accepts the text only when strtod consumed all of it, so "5x" and an empty argument fail, and
// only for values above 0 and up to 1440, a whole day. NaN fails the comparisons and infinity the
// upper bound. The output is overwritten even when the result is false, so callers must check the
// result first.
bool parseMinutes(const char *text, double &value)
{
    char *end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value > 0 && value <= 24 * 60;
}

// Gives nothing after printing the reason to stderr, which main turns into status 2. When an
// option is repeated, the last one counts.
std::optional<Options> parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Checked ahead of the branches because they read argv[++i] without looking at argc
        // themselves.
        const bool valued = a == "--minutes" || a == "--settle" || a == "--folder";
        if (valued && i + 1 >= argc) {
            std::fprintf(stderr, "tollmark-soak: %s needs a value\n", a.c_str());
            return std::nullopt;
        }
        // Both options share one assignment below: emplace() creates the optional's value and
        // returns a reference to it. It is reached only after the number parsed, so a bad value
        // never leaves a settling time behind.
        if (a == "--minutes" || a == "--settle") {
            double value = 0;
            if (!parseMinutes(argv[++i], value)) {
                std::fprintf(stderr, "tollmark-soak: %s takes minutes above 0, not \"%s\"\n",
                             a.c_str(), argv[i]);
                return std::nullopt;
            }
            (a == "--minutes" ? o.minutes : o.settleMinutes.emplace()) = value;
        } else if (a == "--brisk") {
            o.brisk = true;
        } else if (a == "--folder") {
            o.folder = argv[++i];
        } else if (a == "--keep") {
            o.keep = true;
        } else {
            std::fprintf(stderr, "tollmark-soak: unknown option \"%s\" (see --help)\n", a.c_str());
            return std::nullopt;
        }
    }
    return o;
}

void writeFile(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What one process uses at one moment.
struct ProcessUse
{
    double rssMiB = 0;
    double cpuSeconds = 0; // processor time so far
};

// Gives nothing when the resident size cannot be read. A processor time that cannot be read counts
// as 0 instead, so that the memory figure is still kept. 51200 KiB become 50 MiB.
std::optional<ProcessUse> usageOf(pid_t pid)
{
    const std::optional<long> rss = residentKiB(pid);
    if (!rss)
        return std::nullopt;
    return ProcessUse{static_cast<double>(*rss) / 1024.0, processorSeconds(pid).value_or(0)};
}

struct Sample
{
    double at; // seconds since tollmark started
    ProcessUse tollmark;
    ProcessUse desktop;
};

// Memory at the end of settling against the most it reached afterwards.
struct Growth
{
    double settled = 0;
    double most = 0;
    double last = 0;
    // 50 MiB settled and 54 at most give 0.08, which is below the limit. When no sample came after
    // settling, settled is still 0 and so is the ratio, which avoids a division by zero. The ratio
    // is not negative for a filled Growth, because most starts out equal to settled.
    double ratio() const { return settled > 0 ? (most - settled) / settled : 0; }
};

// The first sample at or after settle becomes the baseline, and later ones can only raise the
// maximum. With settle at 300 and samples at 295, 300.1 and 305 seconds, the one at 300.1 is the
// baseline. The last figure follows every sample, even those before settling.
Growth growthOf(const std::vector<Sample> &samples, double settle, bool tollmarkSide)
{
    Growth g;
    bool settledSeen = false;
    for (const Sample &s : samples) {
        const double rss = tollmarkSide ? s.tollmark.rssMiB : s.desktop.rssMiB;
        if (!settledSeen && s.at >= settle) {
            settledSeen = true;
            g.settled = g.most = rss;
        } else if (settledSeen) {
            g.most = std::max(g.most, rss);
        }
        g.last = rss;
    }
    return g;
}

// Rounds to whole seconds before splitting, so 59.6 gives 1:00 and not 0:60. Minutes are not
// carried into hours: 5400 gives 90:00.
std::string clockText(double seconds)
{
    char text[48];
    const long s = std::lround(seconds);
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Brings the records into the form the plan uses, so that both can be compared directly. A failed
// read also returns an empty list, so the caller has to look at problem, which a successful read
// leaves untouched.
std::vector<SoakEntry> bookedIn(const std::filesystem::path &home, std::string &problem)
{
    const Expected<std::vector<DecodedLogRecord>> records = LogBook(home, CurrentLogName).readAll();
    if (!records) {
        problem = records.message();
        return {};
    }
    std::vector<SoakEntry> entries;
    for (const DecodedLogRecord &r : *records)
        entries.push_back({trimmedRight(r.record.Description), r.record.Amount.raw()});
    return entries;
}

// A count that cannot be read becomes -1, so a progress line shows it and the run goes on.
std::int64_t recordCount(const std::filesystem::path &home)
{
    return LogBook(home, CurrentLogName).count().valueOr(-1);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    const std::optional<Options> options = parse(argc, argv);
    if (!options)
        return 2;
    // The end comparison needs an expectation for every place the client can visit, so a catalogue
    // that has outgrown the plan stops the run before it costs any time.
    if (const std::vector<std::string> missing = unplannedCatalogueWords(); !missing.empty()) {
        for (const std::string &word : missing)
            std::fprintf(stderr, "tollmark-soak: the client knows GO %s, the soak does not\n",
                         word.c_str());
        return 2;
    }

    const double length = options->minutes * 60;
    const SoakPlan plan = planSoak(length, options->brisk ? SoakPace::Brisk : SoakPace::Steady);

    std::string parent = options->folder;
    // A TMPDIR that is set but empty counts as unset.
    if (parent.empty())
        parent = std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    // mkdtemp replaces the six X in place and creates the folder under a unique name, so pattern
    // holds the real path afterwards and runs side by side do not share a folder.
    std::string pattern = parent + "/tollmark-soak-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "tollmark-soak: cannot make a folder in %s: %s\n", parent.c_str(),
                     std::strerror(errno));
        return 2;
    }
    const std::filesystem::path folder = pattern;
    // These become WINDIR, TOLLMARK_HOME and XDG_RUNTIME_DIR of the child. The last must be
    // accessible to its owner only, hence the mode 0700 set on it below.
    for (const char *dir : {"win", "home", "run"})
        std::filesystem::create_directories(folder / dir);
    ::chmod((folder / "run").c_str(), 0700);
    const std::string socket = (folder / "run" / "desktop").string();
    // WinCimPath takes the folder that holds the client's executable, not the executable itself.
    writeFile(folder / "win" / "Tollmark.Ini",
              "[Startup]\r\nStart-OPT=C\r\nWinCimPath=" +
                  std::filesystem::path(WINCIM_EXE).parent_path().string() + "\r\n" +
                  SoakRates::settings());
    writeFile(folder / "session.txt", plan.script);

    std::printf("tollmark-soak: %s of simulated sessions in %s\n", clockText(length).c_str(),
                folder.c_str());
    std::printf("  %zu connections, the script going round the catalogue:",
                plan.connections.size());
    for (const auto &[word, count] : plan.visits)
        std::printf(" %s %d", word.c_str(), count);
    std::printf("\n");
    // Output to a file or pipe is buffered in full, so without the flush these lines would show up
    // much later.
    std::fflush(stdout);

    // Declared before tollmark, so this object is destroyed after it.
    ChildProcess server({DESKTOP_SERVER, "--socket", socket}, (folder / "server.log").string());
    // Waits for the server to listen, or to end (it ends at once where it cannot listen).
    const bool serverUp =
        eventually([&] {
            // Either outcome ends the wait, so the socket is asked once more afterwards: only that
            // second answer tells a listening server from one that has ended.
            return acceptsConnections(socket) || server.exitCode(std::chrono::milliseconds(0));
        }) &&
        acceptsConnections(socket);
    if (!serverUp) {
        // Tollmark would only tell, in a message box no one sees, that it reaches no desktop.
        std::printf("  the desktop server did not take connections on %s "
                    "(see server.log; the run's folder is kept)\n",
                    socket.c_str());
        return 1;
    }
    // The environment ties the child to this run's folder and to the server started above, and
    // lets Qt work without a display. Its log file is read again at the end for the client's
    // notes.
    ChildProcess tollmark({TOLLMARK_EXE}, (folder / "tollmark.log").string(),
                          {"QT_QPA_PLATFORM=offscreen", "WINDIR=" + (folder / "win").string(),
                           "TOLLMARK_HOME=" + (folder / "home").string(),
                           "TOLLMARK_DESKTOP=" + socket,
                           "XDG_RUNTIME_DIR=" + (folder / "run").string(),
                           "WINCIM_SCRIPT=" + (folder / "session.txt").string()});
    const auto started = Clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(Clock::now() - started).count();
    };

    std::vector<Sample> samples;
    std::optional<int> exitCode;
    double nextSample = 0;
    double nextReport = 60;
    // The plan counts from the client's start and elapsed() from tollmark's, so two minutes are
    // left for that difference and for a slow exit. A script that ends at 1800 seconds has until
    // 1920.
    const double limit = plan.end + 120;
    // An empty exit code means that tollmark still runs; the assignment keeps the final one for
    // the checks below.
    while (!(exitCode = tollmark.exitCode(std::chrono::milliseconds(0)))) {
        const double now = elapsed();
        if (now >= nextSample) {
            const std::optional<ProcessUse> t = usageOf(tollmark.pid());
            const std::optional<ProcessUse> d = usageOf(server.pid());
            // Either process may end between the loop's check and these readings, so a sample is
            // kept only when both figures are there.
            if (t && d)
                samples.push_back({now, *t, *d});
            // Stepping from the planned time and not from now keeps the samples near 0, 5, 10
            // seconds, without the polling delay adding up.
            nextSample += SampleSeconds;
        }
        if (now >= nextReport && !samples.empty()) {
            std::printf("  %7s  tollmark %6.1f MiB  desktop %5.1f MiB  records %lld\n",
                        clockText(now).c_str(), samples.back().tollmark.rssMiB,
                        samples.back().desktop.rssMiB,
                        static_cast<long long>(recordCount(folder / "home")));
            std::fflush(stdout);
            nextReport += 60;
        }
        if (now > limit) {
            std::printf("  tollmark did not end %s after the script's end; stopping it\n",
                        clockText(limit - plan.end).c_str());
            // A killed process does not end with 0, so the exit code check below records this as a
            // fault.
            tollmark.stop(SIGKILL);
            exitCode = tollmark.exitCode(std::chrono::milliseconds(0));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const double ran = elapsed();

    std::vector<std::string> faults;
    // Faults are collected and not returned at the first one, so a single run shows them all. An
    // empty exit code differs from 0 as well and is shown as -1.
    if (exitCode != std::optional<int>(0))
        faults.push_back("tollmark ended with exit code " + std::to_string(exitCode.value_or(-1)) +
                         " (128 + a signal when killed)");
    // Read only now that tollmark has ended and adds no more records. If reading fails, the plan
    // is still checked, against an empty list.
    std::string problem;
    const std::vector<SoakEntry> booked = bookedIn(folder / "home", problem);
    if (!problem.empty())
        faults.push_back("the log book cannot be read: " + problem);
    for (const std::string &f : checkSoak(plan, booked))
        faults.push_back(f);
    // The client notes, with its line, every action of the script that found nothing to act on:
    // the script then did something else than the plan says.
    const std::string notes = readFile(folder / "tollmark.log");
    // The search relies on the script's file name as passed in WINCIM_SCRIPT; the two must change
    // together.
    std::istringstream noteLines(notes);
    for (std::string note; std::getline(noteLines, note);)
        if (note.find("session.txt") != std::string::npos)
            faults.push_back("the client: " + note);

    std::size_t surcharges = 0;
    for (const SoakConnection &c : plan.connections)
        surcharges += c.surcharges.size();
    // Summed as integers in ten-thousandths and divided only for printing, so no rounding builds
    // up: 48000 prints as 4.8000.
    std::int64_t total = 0;
    for (const SoakEntry &e : booked)
        total += e.amount;

    std::printf("\nSummary\n");
    std::printf("  ran %s (script %s), tollmark's exit code %d\n", clockText(ran).c_str(),
                clockText(plan.end).c_str(), exitCode.value_or(-1));
    std::printf("  %zu connections, %zu stays with a surcharge; %zu records booked, total %.4f\n",
                plan.connections.size(), surcharges, booked.size(),
                static_cast<double>(total) / 10000);
    // A brisk pass judges the memory from the end of its first connection on, so that what each
    // later connection leaves behind shows; a steady one after five minutes.
    const double settle = options->settleMinutes ? *options->settleMinutes * 60
                          : options->brisk && !plan.connections.empty()
                              ? plan.connections.front().offline
                              : 5 * 60;
    // Judging needs a minute beyond settling, about twelve samples. With 300 seconds of settling,
    // a run of 359 is only reported and one of 360 is judged.
    const bool judged = ran >= settle + 60;
    // A short run is only reported, from its middle on.
    const double from = judged ? settle : ran / 2;
    for (const bool side : {true, false}) {
        const Growth g = growthOf(samples, from, side);
        const double cpu = samples.empty() ? 0
                           : side          ? samples.back().tollmark.cpuSeconds
                                           : samples.back().desktop.cpuSeconds;
        // The processor time is set against the moment of its own sample, not the end of the run.
        // The floor of one second matters when only the first sample exists, taken at almost 0.
        const double cpuAt = samples.empty() ? 1 : std::max(samples.back().at, 1.0);
        std::printf("  %-16s resident %.1f MiB at %s, at most %.1f MiB after, %.1f MiB at the "
                    "end: %+.1f %%; processor %.1f s (%.2f %% of the time)\n",
                    side ? "tollmark" : "tollmark-desktop", g.settled, clockText(from).c_str(),
                    g.most, g.last, g.ratio() * 100, cpu, cpu / cpuAt * 100);
        if (judged && g.ratio() >= GrowthLimit)
            faults.push_back(std::string(side ? "tollmark" : "tollmark-desktop") + " grew by " +
                             std::to_string(g.ratio() * 100) + " % after settling");
    }
    if (!judged)
        std::printf("  memory not judged: the run is shorter than the %s of settling and a "
                    "minute after it\n",
                    clockText(settle).c_str());
    if (faults.empty()) {
        std::printf("  every connection's charges booked, in order, with amounts that fit: no "
                    "faults\n");
        // The logs, the script and the log book all lie in this folder, so they go with it.
        if (!options->keep)
            std::filesystem::remove_all(folder);
        return 0;
    }
    std::printf("  %zu faults (the run's folder is kept):\n", faults.size());
    for (const std::string &f : faults)
        std::printf("    %s\n", f.c_str());
    return 1;
}
