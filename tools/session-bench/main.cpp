// tollmark-session-bench: the real meter, measured from outside as a person would watch it.
//
// A private X display (Xvfb), a desktop server on a socket of its own, and tollmark, which starts
// the simulated client (through a small wrapper that hands it a script). The benchmark watches
// three things, each change stamped with the moment it arrived: the client's windows on the
// desktop (an observer keeping a copy of the tree), the meter window's title on the X display,
// and the size of the log book. From these it measures:
//   - start-up: tollmark started until its meter window is mapped, and the part of it after the
//     client's windows were up; beside the client alone started until its windows are up;
//   - processor time over wall time of tollmark and tollmark-desktop off line, connected, and
//     inside a "+" area, with the client's own share in the same window;
//   - reactions: "Disconnect" appearing until the title reads "Basic"; "Leave" going until its
//     record is in the log book; "Disconnect" going until the last connection charge is; beside
//     a keystroke's round trip to the client in the same run;
//   - tollmark's resident memory while the client goes through every area of its catalogue, again
//     and again, and its growth rate, from which the figure for an hour of metering is projected.
#include "tools/session-bench/BenchProcess.h"
#include "tools/session-bench/ClientWatch.h"
#include "tools/session-bench/LogGrowthWatch.h"
#include "tools/session-bench/TitleWatch.h"

#include "platform/testing/VirtualDisplay.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tollmark;
using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;
using namespace std::chrono_literals;

namespace {

const char Usage[] =
    "usage: tollmark-session-bench [--seconds N] [--reactions N] [--starts N] [--memory-minutes "
    "M]\n"
    "  Runs tollmark, tollmark-desktop and the simulated client on a private X display and\n"
    "  measures from outside: the start-up to the meter window (N starts, default 5), processor\n"
    "  time over wall time off line, connected and inside a \"+\" area (N seconds each, default\n"
    "  30), the meter's reactions to a connection, a Leave and a disconnection (N rounds,\n"
    "  default 10), and tollmark's resident memory while the client goes through every area of\n"
    "  its catalogue for M minutes (default 10), projected to an hour of metering. --seconds 0\n"
    "  and --reactions 0 leave those measurements out.\n";

struct Options
{
    double seconds = 30;
    int reactions = 10;
    int starts = 5;
    double memoryMinutes = 10;
};

double millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

Time at(Time origin, double seconds)
{
    return origin +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

struct Spread
{
    std::size_t n = 0;
    double median = 0, p90 = 0, max = 0;
};

Spread spreadOf(std::vector<double> v)
{
    Spread s;
    s.n = v.size();
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    s.p90 = v[static_cast<std::size_t>(std::ceil(0.9 * double(v.size()))) - 1];
    s.max = v.back();
    return s;
}

std::string readText(const std::filesystem::path &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool writeText(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

std::string loadAverage()
{
    std::istringstream in(readText("/proc/loadavg"));
    std::string a, b, c;
    in >> a >> b >> c;
    return in ? a + " " + b + " " + c : "unknown";
}

// Seconds of the client's script, as it reads them: three decimals.
std::string clientSeconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

// ---- the session the client plays in the main run ----

// Times are seconds since the client started. Each measurement window leaves the client alone;
// the reactions come in rounds whose moments are spread over the meter's own one-second rhythm.
struct Schedule
{
    double offLineFrom = 0, offLineTo = 0;
    double connectedFrom = 0, connectedTo = 0;
    double plusFrom = 0, plusTo = 0;
    double reactionsFrom = 0, memoryFrom = 0, memoryTo = 0, exitAt = 0;
    int memoryRounds = 0;
    std::string script;
};

// One round of the catalogue: every area with a surcharge, a free one, the forum marked "+", the
// terminal, minimising and restoring, then off line again. 32 seconds.
const struct
{
    double at;
    const char *action;
} CatalogueRound[] = {
    {0, "connect"},
    {2, "go QUOTES"},
    {4, "go IQUEST"},
    {6, "go CB"},
    {8, "go ENS"},
    {10, "go GAMES"},
    {12, "go PREMIUM"},
    {14, "go PROFILES"},
    {16, "go INVESTORS"},
    {18, "go MAIL"},
    {20, "leave"},
    {21, "go PCFORUM"},
    {24, "close PC Forum +"},
    {25, "go TERMINAL"},
    {27, "close Terminal Emulation"},
    {28, "minimize"},
    {29, "restore"},
    {30, "disconnect"},
};
constexpr double CatalogueRoundSeconds = 32;

Schedule makeSchedule(const Options &o)
{
    Schedule s;
    std::string &script = s.script;
    auto line = [&](double t, const std::string &action) {
        script += clientSeconds(t) + " " + action + "\n";
    };
    const double p = o.seconds;
    s.offLineFrom = s.offLineTo = 8; // tollmark's meter is up long before
    s.reactionsFrom = s.offLineTo + 1;
    if (p > 0) {
        s.offLineTo = s.offLineFrom + p;
        const double connect = s.offLineTo + 1;
        line(connect, "connect");
        s.connectedFrom = connect + 4; // the client takes a second to connect
        s.connectedTo = s.connectedFrom + p;
        const double area = s.connectedTo + 1;
        line(area, "go QUOTES");
        s.plusFrom = area + 3;
        s.plusTo = s.plusFrom + p;
        line(s.plusTo + 1, "leave");
        line(s.plusTo + 4, "disconnect");
        s.reactionsFrom = s.plusTo + 7;
    }
    for (int i = 0; i < o.reactions; ++i) {
        const double b = s.reactionsFrom + 13.0 * i;
        const double early = std::fmod(0.618 * i, 1.0), late = std::fmod(0.5 + 0.382 * i, 1.0);
        line(b + early, "connect");
        line(b + 3.5, "go QUOTES");
        line(b + 6.5 + late, "leave");
        line(b + 10.5, "disconnect");
    }
    s.memoryFrom = s.reactionsFrom + 13.0 * o.reactions + 1;
    s.memoryRounds = std::max(1, static_cast<int>(o.memoryMinutes * 60 / CatalogueRoundSeconds));
    for (int r = 0; r < s.memoryRounds; ++r)
        for (const auto &step : CatalogueRound)
            line(s.memoryFrom + CatalogueRoundSeconds * r + step.at, step.action);
    s.memoryTo = s.memoryFrom + CatalogueRoundSeconds * s.memoryRounds;
    s.exitAt = s.memoryTo + 2;
    line(s.exitAt, "exit");
    return s;
}

// ---- the benchmark's place and its watchers ----

struct Place
{
    std::filesystem::path root, win, home, run, cserve, socket, session;
};

class Bench
{
public:
    Bench(const Place &where, TitleWatch &watchedTitles, ClientWatch &watchedClient,
          LogGrowthWatch &watchedLog)
        : place(where), titles(watchedTitles), client(watchedClient), log(watchedLog)
    {
    }

    // Takes in what the three watchers are told until `until`.
    void pumpUntil(Time until)
    {
        while (pumpOnce(until))
            ;
    }
    // Until `condition` holds (true) or `limit` passes (false).
    bool waitFor(const std::function<bool()> &condition, Time limit)
    {
        while (!condition())
            if (!pumpOnce(limit))
                return condition();
        return true;
    }
    // Every `every`, `sample` runs, until `until`.
    void pumpSampling(Time until, Clock::duration every, const std::function<void()> &sample)
    {
        for (Time next = Clock::now(); Clock::now() < until;) {
            if (Clock::now() >= next) {
                sample();
                next += every;
            }
            pumpUntil(std::min(next, until));
        }
    }

    const Place &place;
    TitleWatch &titles;
    ClientWatch &client;
    LogGrowthWatch &log;
    bool lost = false;

private:
    // One wait for any of the three; false once `until` has passed.
    bool pumpOnce(Time until)
    {
        const Time now = Clock::now();
        if (now >= until)
            return false;
        if (lost) {
            // Nothing more will come; the run fails once it looks.
            std::this_thread::sleep_until(until);
            return false;
        }
        const long wait = static_cast<long>(std::ceil(millis(until - now)));
        // The client's changes first: what tollmark did about them, told in the same wake-up,
        // is stamped after them.
        pollfd fds[3] = {{client.descriptor(), POLLIN, 0},
                         {log.descriptor(), POLLIN, 0},
                         {titles.descriptor(), POLLIN, 0}};
        const int n = ::poll(fds, 3, static_cast<int>(std::min(wait, 1000L)));
        if (n > 0) {
            if (fds[0].revents && !client.process())
                lost = true;
            if (fds[1].revents)
                log.process();
            if (fds[2].revents && !titles.process())
                lost = true;
        }
        return true;
    }
};

// The environment the programs run in: the private display, desktop and folders.
std::vector<std::string> environmentOf(const Place &place, const std::string &display)
{
    return {"DISPLAY=" + display,
            "QT_QPA_PLATFORM=xcb",
            "WAYLAND_DISPLAY=",
            "WINDIR=" + place.win.string(),
            "TOLLMARK_HOME=" + place.home.string(),
            "TOLLMARK_DESKTOP=" + place.socket.string(),
            "XDG_RUNTIME_DIR=" + place.run.string(),
            "WINCIM_SCRIPT="};
}

std::optional<pid_t> clientPid(const Place &place)
{
    const std::string text = readText(place.root / "wincim.pid");
    char *end = nullptr;
    const long pid = std::strtol(text.c_str(), &end, 10);
    if (pid <= 0 || end == text.c_str())
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool clientGone(Bench &bench)
{
    return bench.waitFor([&] { return !bench.client.state().present; }, Clock::now() + 10s);
}

// ---- start-up ----

struct Start
{
    double total = 0;       // tollmark started until its meter window was mapped, ms
    double afterClient = 0; // the client's windows complete until then, ms
};

// The client alone, started as tollmark starts it: until its windows are complete, in ms.
std::optional<double> clientAlone(Bench &bench, const std::string &display)
{
    const Time started = Clock::now();
    BenchProcess cim({WINCIM_EXE}, environmentOf(bench.place, display),
                     (bench.place.root / "client-alone.log").string());
    if (!cim.started())
        return std::nullopt;
    const bool up =
        bench.waitFor([&] { return bench.client.state().complete; }, Clock::now() + 30s);
    const Time ready = Clock::now();
    cim.stop();
    if (!up || !clientGone(bench))
        return std::nullopt;
    return millis(ready - started);
}

// The moment the client's windows were first complete after `since`.
std::optional<Time> clientComplete(const ClientWatch &client, Time since)
{
    for (const ClientWatch::Change &c : client.history())
        if (c.at >= since && c.state.complete)
            return c.at;
    return std::nullopt;
}

std::optional<Start> tollmarkStart(Bench &bench, const std::string &display)
{
    std::error_code ec;
    std::filesystem::remove(bench.place.root / "wincim.pid", ec);
    if (!writeText(bench.place.session, "600 exit\n"))
        return std::nullopt;
    const Time started = Clock::now();
    BenchProcess tollmark({TOLLMARK_EXE}, environmentOf(bench.place, display),
                          (bench.place.root / "tollmark-start.log").string());
    if (!tollmark.started())
        return std::nullopt;
    bench.titles.follow(tollmark.pid(), "Off-Line");
    const bool shown =
        bench.waitFor([&] { return bench.titles.shown().has_value(); }, Clock::now() + 60s);
    const std::optional<Time> client = clientComplete(bench.client, started);
    // Ending the client ends tollmark.
    if (std::optional<pid_t> pid = clientPid(bench.place); pid && bench.client.state().present)
        ::kill(*pid, SIGTERM);
    const std::optional<int> exit = tollmark.exitCode(20s);
    if (!shown || !client || exit != 0 || !clientGone(bench))
        return std::nullopt;
    return Start{millis(*bench.titles.shown() - started), millis(*bench.titles.shown() - *client)};
}

// ---- processor time ----

struct Processors
{
    pid_t tollmark = 0, desktop = 0, client = 0, display = 0;
};

struct Sample
{
    Time at;
    double tollmark = 0, desktop = 0, client = 0, display = 0;
};

Sample sampleOf(const Processors &p)
{
    Sample s{Clock::now()};
    s.tollmark = processorSeconds(p.tollmark).value_or(NAN);
    s.desktop = processorSeconds(p.desktop).value_or(NAN);
    s.client = processorSeconds(p.client).value_or(NAN);
    s.display = processorSeconds(p.display).value_or(NAN);
    return s;
}

struct Share
{
    double wall = 0;
    double tollmark = 0, desktop = 0, client = 0, display = 0; // fractions of one core
    bool quiet = true; // the client changed nothing meanwhile
    double meter() const { return tollmark + desktop; }
};

Share shareBetween(const Sample &a, const Sample &b)
{
    Share s;
    s.wall = std::chrono::duration<double>(b.at - a.at).count();
    auto of = [&](double x, double y) { return std::max(0.0, y - x) / s.wall; };
    s.tollmark = of(a.tollmark, b.tollmark);
    s.desktop = of(a.desktop, b.desktop);
    s.client = of(a.client, b.client);
    s.display = of(a.display, b.display);
    return s;
}

bool clientChangedBetween(const ClientWatch &client, Time from, Time to)
{
    for (const ClientWatch::Change &c : client.history())
        if (c.at > from && c.at <= to)
            return true;
    return false;
}

// ---- reactions, read off the records of the main run ----

struct Reactions
{
    std::vector<double> connectSeen, leaveBooked, disconnectBooked; // ms
    int missed = 0; // changes after which the expected reaction never came
};

std::optional<Time> firstTitleAfter(const TitleWatch &titles, Time after, Time limit,
                                    const std::function<bool(const std::string &)> &wanted)
{
    for (const TitleWatch::Title &t : titles.titles())
        if (t.at > after && t.at <= limit && wanted(t.text))
            return t.at;
    return std::nullopt;
}

// The client's change reaches tollmark and the benchmark on two sockets at once; when tollmark
// is quicker than the benchmark, its answer can be told before the change itself. Answers this
// close before a change count as answers to it (with their negative delay).
constexpr auto Crossing = 20ms;

Reactions reactionsBetween(const ClientWatch &client, const TitleWatch &titles,
                           const LogGrowthWatch &log, Time from, Time to)
{
    Reactions r;
    const std::vector<ClientWatch::Change> &h = client.history();
    for (std::size_t i = 1; i < h.size(); ++i) {
        const Time t = h[i].at;
        if (t < from || t > to)
            continue;
        const ClientState &before = h[i - 1].state, &now = h[i].state;
        if (!before.connected && now.connected) {
            const std::optional<Time> seen = firstTitleAfter(
                titles, t - Crossing, t + 5s, [](const std::string &s) { return s == "Basic"; });
            seen ? r.connectSeen.push_back(millis(*seen - t)) : void(++r.missed);
        }
        if (before.leave && !now.leave) {
            std::optional<Time> booked;
            for (const LogGrowthWatch::Size &s : log.sizes())
                if (!booked && s.at > t - Crossing && s.at <= t + 5s)
                    booked = s.at;
            booked ? r.leaveBooked.push_back(millis(*booked - t)) : void(++r.missed);
        }
        if (before.connected && !now.connected) {
            // The meter shows "Off-Line" once the connection charges are booked: the last
            // growth of the log book by then is the booking's end. The title and the file are
            // told of on two channels, so one that arrives a moment after the other is the same.
            const std::optional<Time> offLine = firstTitleAfter(
                titles, t - Crossing, t + 5s, [](const std::string &s) { return s == "Off-Line"; });
            std::optional<Time> booked;
            for (const LogGrowthWatch::Size &s : log.sizes())
                if (offLine && s.at > t - Crossing && s.at <= *offLine + 100ms)
                    booked = s.at;
            booked ? r.disconnectBooked.push_back(millis(*booked - t)) : void(++r.missed);
        }
    }
    return r;
}

// Everything the watchers recorded, in seconds of the client's clock, for a run to be looked into.
void writeTrace(const std::filesystem::path &file, Time c0, const ClientWatch &client,
                const TitleWatch &titles, const LogGrowthWatch &log)
{
    std::vector<std::pair<double, std::string>> lines;
    auto seconds = [&](Time t) { return std::chrono::duration<double>(t - c0).count(); };
    for (const ClientWatch::Change &c : client.history())
        lines.emplace_back(seconds(c.at), std::string("client") +
                                              (c.state.present ? " present" : "") +
                                              (c.state.complete ? " complete" : "") +
                                              (c.state.connected ? " connected" : "") +
                                              (c.state.leave ? " leave" : ""));
    for (const TitleWatch::Title &t : titles.titles())
        lines.emplace_back(seconds(t.at), "title \"" + t.text + "\"");
    for (const LogGrowthWatch::Size &s : log.sizes())
        lines.emplace_back(seconds(s.at), "log " + std::to_string(s.bytes / 70) + " records");
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::ofstream out(file);
    for (const auto &[t, what] : lines) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%10.3f ", t);
        out << stamp << what << "\n";
    }
}

// ---- memory ----

struct Resident
{
    double minutes; // since the meter window was shown
    long tollmark, desktop;
};

// Least squares slope of tollmark's resident memory, KiB a minute.
double slopeOf(const std::vector<Resident> &v)
{
    if (v.size() < 2)
        return 0;
    double mx = 0, my = 0;
    for (const Resident &r : v) {
        mx += r.minutes;
        my += double(r.tollmark);
    }
    mx /= double(v.size());
    my /= double(v.size());
    double sxy = 0, sxx = 0;
    for (const Resident &r : v) {
        sxy += (r.minutes - mx) * (double(r.tollmark) - my);
        sxx += (r.minutes - mx) * (r.minutes - mx);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

std::string mib(double kib)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", kib / 1024);
    return text;
}

void printShare(const char *what, const Share &s)
{
    std::printf("  %-18s %7.3f %% (tollmark %.3f, tollmark-desktop %.3f); client %.3f %%; "
                "X server %.3f %%; %.1f s%s\n",
                what, 100 * s.meter(), 100 * s.tollmark, 100 * s.desktop, 100 * s.client,
                100 * s.display, s.wall,
                s.quiet ? "" : " (DISTURBED: the client changed meanwhile)");
}

void printSpread(const char *what, const std::vector<double> &v)
{
    const Spread s = spreadOf(v);
    std::printf("  %-58s median %8.2f ms, p90 %8.2f ms, max %8.2f ms (n = %zu)\n", what, s.median,
                s.p90, s.max, s.n);
}

bool readNumber(const char *text, double low, double high, double &value)
{
    char *end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !(v >= low && v <= high))
        return false;
    value = v;
    return true;
}

std::filesystem::path freshFolder()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tollmark-session-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "tollmark-session-bench: mkdtemp: %s\n", std::strerror(errno));
        std::exit(1);
    }
    return pattern;
}

int fail(const Place &place, const std::string &why)
{
    std::fprintf(stderr, "tollmark-session-bench: %s (the programs' output is in %s)\n",
                 why.c_str(), place.root.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    // Each option takes one number after it.
    for (int i = 1; i < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        double v = 0;
        const bool number = i + 1 < argc;
        if (a == "--seconds" && number && readNumber(argv[i + 1], 0, 3600, v) && (v == 0 || v >= 1))
            o.seconds = v;
        else if (a == "--reactions" && number && readNumber(argv[i + 1], 0, 1000, v))
            o.reactions = static_cast<int>(v);
        else if (a == "--starts" && number && readNumber(argv[i + 1], 1, 100, v))
            o.starts = static_cast<int>(v);
        else if (a == "--memory-minutes" && number && readNumber(argv[i + 1], 0.5, 600, v))
            o.memoryMinutes = v;
        else {
            std::fprintf(stderr,
                         "tollmark-session-bench: \"%s\" is not an option or lacks its number "
                         "(--help lists them)\n",
                         a.c_str());
            return 2;
        }
    }

    Place place;
    place.root = freshFolder();
    place.win = place.root / "win";
    place.home = place.root / "home";
    place.run = place.root / "run";
    place.cserve = place.root / "cserve";
    place.socket = place.root / "desktop";
    place.session = place.root / "session.txt";
    for (const auto &dir : {place.win, place.home, place.run, place.cserve})
        std::filesystem::create_directories(dir);
    ::chmod(place.run.c_str(), 0700);
    // The client tollmark starts: the simulated one with its script, noting its process id.
    const std::filesystem::path wrapper = place.cserve / "wincim.exe";
    if (!writeText(wrapper, "#!/bin/sh\necho $$ > '" + (place.root / "wincim.pid").string() +
                                "'\nexec '" WINCIM_EXE "' --script '" + place.session.string() +
                                "'\n") ||
        ::chmod(wrapper.c_str(), 0755) != 0)
        return fail(place, "cannot write the client's wrapper");
    // Start option "C": the client starts off line. Every area has a rate, so every stay books;
    // no limit and no monthly fee, so no message box ever waits for an answer.
    if (!writeText(place.win / "Tollmark.Ini",
                   "[Startup]\r\nStart-OPT=C\r\nWinCimPath=" + place.cserve.string() +
                       "\r\nBasic-Prime=6\r\nBasic-off=6\r\nNetwork-Prime=6\r\nNetwork-off=6\r\n"
                       "Extended-Rate=4.8\r\nPremium-Rate=12\r\nCB-Rate=6\r\nNews-Rate=15\r\n"
                       "Special-Rate=3\r\nMeter-Limit=0\r\n"))
        return fail(place, "cannot write Tollmark.Ini");

    const std::string loadBefore = loadAverage();
    VirtualDisplay screen;
    if (!screen.started())
        return fail(place, screen.error());
    BenchProcess server({DESKTOP_SERVER, "--socket", place.socket.string()}, {},
                        (place.root / "server.log").string());
    ClientWatch client;
    bool open = false;
    for (int i = 0; i < 500 && server.started() && !(open = client.open(place.socket).ok()); ++i)
        std::this_thread::sleep_for(10ms);
    if (!open)
        return fail(place, "the desktop server did not start");
    TitleWatch titles;
    if (!titles.open(screen.name()))
        return fail(place, titles.error());
    LogGrowthWatch log;
    if (!log.open(place.home, "Tally.lg4"))
        return fail(place, log.error());
    Bench bench(place, titles, client, log);

    // Start-ups, each beside a start of the client alone.
    std::vector<double> totals, afterClient, alone;
    for (int i = 0; i < o.starts; ++i) {
        const std::optional<double> a = clientAlone(bench, screen.name());
        const std::optional<Start> s = tollmarkStart(bench, screen.name());
        if (!a || !s)
            return fail(place, "a start did not come to its meter window and end with its client");
        alone.push_back(*a);
        totals.push_back(s->total);
        afterClient.push_back(s->afterClient);
    }

    // The main run.
    const Schedule schedule = makeSchedule(o);
    std::error_code ec;
    std::filesystem::remove(place.root / "wincim.pid", ec);
    if (!writeText(place.session, schedule.script))
        return fail(place, "cannot write the client's script");
    const std::uintmax_t logBefore = log.bytes();
    const Time started = Clock::now();
    BenchProcess tollmark({TOLLMARK_EXE}, environmentOf(place, screen.name()),
                          (place.root / "tollmark.log").string());
    titles.follow(tollmark.pid(), "Off-Line");
    if (!bench.waitFor([&] { return client.state().present; }, started + 30s))
        return fail(place, "the client did not appear");
    // The client's clock starts a moment before its main window appears; near enough.
    Time c0 = started;
    for (const ClientWatch::Change &c : client.history())
        if (c.at >= started && c.state.present) {
            c0 = c.at;
            break;
        }
    if (!bench.waitFor([&] { return titles.shown().has_value(); },
                       at(c0, schedule.offLineFrom - 3)))
        return fail(place, "the meter window did not open within 5 s of the client's start");
    const Time meterShown = *titles.shown();
    const std::optional<pid_t> cimPid = clientPid(place);
    if (!cimPid)
        return fail(place, "the client's process id is unknown");
    const Processors pids{tollmark.pid(), server.pid(), *cimPid, screen.pid()};

    std::vector<Resident> resident;
    auto noteMemory = [&] {
        const std::optional<long> t = residentKiB(pids.tollmark), d = residentKiB(pids.desktop);
        if (t && d)
            resident.push_back(
                {std::chrono::duration<double>(Clock::now() - meterShown).count() / 60, *t, *d});
    };
    auto pumpTo = [&](double clientTime) {
        bench.pumpSampling(at(c0, clientTime), 5s, noteMemory);
    };

    // The reference for the reactions: keystrokes that change nothing, answered by the client.
    pumpTo(schedule.offLineFrom - 2);
    std::vector<double> keystrokes;
    const std::size_t expectedReactions = (o.seconds > 0 ? 1 : 0) + std::size_t(o.reactions);
    for (int i = 0; i < 20 && expectedReactions > 0; ++i)
        if (std::optional<double> ms = client.keystrokeRoundTrip())
            keystrokes.push_back(*ms);

    auto measure = [&](double from, double to) {
        if (from >= to)
            return Share{};
        pumpTo(from);
        const Sample a = sampleOf(pids);
        pumpTo(to);
        const Sample b = sampleOf(pids);
        Share s = shareBetween(a, b);
        s.quiet = !clientChangedBetween(client, a.at, b.at);
        return s;
    };
    const Share offLine = measure(schedule.offLineFrom, schedule.offLineTo);
    const Share connected = measure(schedule.connectedFrom, schedule.connectedTo);
    const Share plusArea = measure(schedule.plusFrom, schedule.plusTo);

    pumpTo(schedule.memoryFrom);
    const std::size_t memoryFrom = resident.size();
    const std::size_t changesBefore = client.history().size();
    const std::uintmax_t logAtMemory = log.bytes();
    pumpTo(schedule.memoryTo);
    noteMemory();
    const std::size_t changes = client.history().size() - changesBefore;
    const std::uintmax_t memoryBookings = (log.bytes() - logAtMemory) / 70;
    const bool ended = bench.waitFor([&] { return tollmark.exitCode(0ms).has_value(); },
                                     at(c0, schedule.exitAt + 30));
    if (!ended || tollmark.exitCode(0ms) != 0)
        return fail(place, "tollmark did not end with its client");
    if (bench.lost)
        return fail(place, "the display or the desktop went away");

    writeTrace(place.root / "trace.txt", c0, client, titles, log);
    const Reactions r = reactionsBetween(client, titles, log, at(c0, schedule.offLineTo),
                                         at(c0, schedule.memoryFrom - 0.5));

    // ---- the figures ----
    std::printf("tollmark-session-bench: %u processors, load average %s before\n",
                std::thread::hardware_concurrency(), loadBefore.c_str());
    const Spread t = spreadOf(totals), c = spreadOf(afterClient), a = spreadOf(alone);
    std::printf("start-up, median of %zu: tollmark started until its meter window is shown %.1f "
                "ms, of which after the client's windows were up %.1f ms; the client alone "
                "started until its windows are up %.1f ms\n",
                t.n, t.median, c.median, a.median);
    if (o.seconds > 0) {
        std::printf("processor time over wall time, tollmark + tollmark-desktop, beside the "
                    "simulated client's own:\n");
        printShare("off line", offLine);
        printShare("connected", connected);
        printShare("inside a \"+\" area", plusArea);
    }
    if (expectedReactions > 0) {
        std::printf("reactions, beside a keystroke's round trip to the client: median %.2f ms "
                    "(n = %zu)\n",
                    spreadOf(keystrokes).median, keystrokes.size());
        printSpread("connect seen (\"Disconnect\" appeared until the title is \"Basic\")",
                    r.connectSeen);
        printSpread("Leave booked (\"Leave\" went until its record is in the log)", r.leaveBooked);
        printSpread("disconnect booked (\"Disconnect\" went until the last charge)",
                    r.disconnectBooked);
    }
    if (r.missed)
        std::printf("  MISSED: %d changes of the client brought no reaction within 5 s\n",
                    r.missed);

    if (resident.empty())
        return fail(place, "tollmark's resident memory could not be read");
    // Memory: the growth over the second half of the catalogue rounds, carried on to an hour.
    const std::vector<Resident> rounds(resident.begin() + static_cast<long>(memoryFrom),
                                       resident.end());
    const std::vector<Resident> late(rounds.begin() + static_cast<long>(rounds.size() / 2),
                                     rounds.end());
    const double slope = slopeOf(late);
    const Resident first = resident.front(), last = resident.back();
    const double hour =
        double(last.tollmark) + std::max(0.0, slope) * std::max(0.0, 60 - last.minutes);
    const std::uintmax_t bookings = (log.bytes() - logBefore) / 70;
    std::printf("resident memory of tollmark: %s when metering began; %s after %.1f min of "
                "metering, %d round%s through the catalogue (%zu changes of the client, %ju "
                "bookings of %ju in the whole run); growth %.1f KiB a minute over the last %.1f "
                "min; after an hour, projected: %s (%.3f x the start)\n",
                mib(double(first.tollmark)).c_str(), mib(double(last.tollmark)).c_str(),
                last.minutes, schedule.memoryRounds, schedule.memoryRounds == 1 ? "" : "s", changes,
                memoryBookings, bookings, slope,
                late.empty() ? 0.0 : last.minutes - late.front().minutes, mib(hour).c_str(),
                hour / double(first.tollmark));
    std::printf("resident memory of tollmark-desktop: %s when metering began, %s at the end\n",
                mib(double(first.desktop)).c_str(), mib(double(last.desktop)).c_str());
    std::printf("load average %s after\n", loadAverage().c_str());

    const bool complete = offLine.quiet && connected.quiet && plusArea.quiet && r.missed == 0 &&
                          r.connectSeen.size() == expectedReactions &&
                          r.leaveBooked.size() == expectedReactions &&
                          r.disconnectBooked.size() == expectedReactions;
    std::fflush(stdout);
    if (!complete) {
        std::fprintf(stderr,
                     "tollmark-session-bench: the run did not go as planned; its files are "
                     "kept in %s\n",
                     place.root.c_str());
        return 1;
    }
    server.stop();
    std::filesystem::remove_all(place.root, ec);
    return 0;
}
