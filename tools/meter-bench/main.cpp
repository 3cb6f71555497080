// tollmark-meter-bench: the real meter, measured from outside as a person would watch it.
//
// A private X display (Xvfb), a desktop server on a socket of its own, and tollmark, which starts
// the simulated client (through a small wrapper that hands it a script). The benchmark watches
// three things, each change stamped with the moment it arrived: the client's windows on the
// desktop (an observer keeping a copy of the window tree), tollmark's windows and their titles on
// the X display, and the size of the log book. From these, and from /proc, it measures:
//   - start-up: tollmark started until its meter window is mapped, and the part of it after the
//     client's windows were up; beside the client alone started until its windows are up;
//   - processor time over wall time of tollmark and tollmark-desktop, and tollmark's wake-ups
//     (the voluntary context switches of all its threads: each a sleep that something ended),
//     off line, connected and inside a "+" area, beside the client's own in the same window;
//   - the same while a box stands open over the meter, each in a run of its own: "Meter Maximum
//     has been reached", the input box that asks for the client's folder, and the file dialog of
//     the log window's "See Logs" (opened with xdotool, as a person would);
//   - reactions: "Disconnect" appearing until the title reads "Basic"; "Leave" going until its
//     record is in the log book; "Disconnect" going until the last connection charge is; beside
//     a keystroke's round trip to the client in the same run;
//   - tollmark's resident memory while the client goes through every area of its catalogue, again
//     and again, and its growth rate, from which the figure for an hour of metering is projected.
// With a reference program (an older build of tollmark) every figure is measured for both in the
// same run, the reference first, and shown side by side.
#include "tools/meter-bench/ClientWatch.h"
#include "tools/meter-bench/LogGrowthWatch.h"
#include "tools/meter-bench/TitleWatch.h"

#include "platform/desktop/VisibleText.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/NumberOption.h"
#include "platform/testing/ProcessFigures.h"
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
    "usage: tollmark-meter-bench [--seconds N] [--reactions N] [--starts N] [--memory-minutes M]\n"
    "                            [--reference OTHER-TOLLMARK] [TOLLMARK]\n"
    "  Runs TOLLMARK (default: the one built beside this bench), tollmark-desktop and the\n"
    "  simulated client on a private X display and measures from outside: the start-up to the\n"
    "  meter window (N starts, default 5); processor time over wall time and wake-ups off line,\n"
    "  connected and inside a \"+\" area, and then, each in a run of its own, behind a message\n"
    "  box, the input box and a file dialog (N seconds each, default 30); the meter's reactions\n"
    "  to a connection, a Leave and a disconnection (N rounds, default 10); and tollmark's\n"
    "  resident memory while the client goes through every area of its catalogue for M minutes\n"
    "  (default 10), projected to an hour of metering. --seconds 0 and --reactions 0 leave those\n"
    "  measurements out. With --reference, OTHER-TOLLMARK (an older build) is measured the same\n"
    "  way in the same run and every figure is shown beside it; without, the processor figures\n"
    "  stand beside the simulated client's, an idle Qt program, and the reactions beside a\n"
    "  keystroke's round trip to the client.\n";

struct Options
{
    double seconds = 30;
    int reactions = 10;
    int starts = 5;
    double memoryMinutes = 10;
    std::string program = TOLLMARK_EXE;
    std::string reference;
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
    pid_t desktop = 0; // the desktop server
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
    ChildProcess cim({WINCIM_EXE},
                     ChildProcess::SharedLog{(bench.place.root / "client-alone.log").string()},
                     environmentOf(bench.place, display));
    if (!cim.started())
        return std::nullopt;
    const bool up =
        bench.waitFor([&] { return bench.client.state().complete; }, Clock::now() + 30s);
    const Time ready = Clock::now();
    cim.end();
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

std::optional<Start> tollmarkStart(Bench &bench, const std::string &program,
                                   const std::string &display)
{
    std::error_code ec;
    std::filesystem::remove(bench.place.root / "wincim.pid", ec);
    if (!writeText(bench.place.session, "600 exit\n"))
        return std::nullopt;
    const Time started = Clock::now();
    ChildProcess tollmark(
        {program}, ChildProcess::SharedLog{(bench.place.root / "tollmark-start.log").string()},
        environmentOf(bench.place, display));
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

// ---- processor time and wake-ups ----

struct Processors
{
    pid_t tollmark = 0, desktop = 0, client = 0;
};

struct Sample
{
    Time at;
    double tollmark = 0, desktop = 0, client = 0;
    long long tollmarkWakes = 0, clientWakes = 0;
};

Sample sampleOf(const Processors &p)
{
    Sample s{Clock::now()};
    s.tollmark = processorSeconds(p.tollmark).value_or(NAN);
    s.desktop = processorSeconds(p.desktop).value_or(NAN);
    s.client = processorSeconds(p.client).value_or(NAN);
    s.tollmarkWakes = wakeups(p.tollmark).value_or(0);
    s.clientWakes = wakeups(p.client).value_or(0);
    return s;
}

// One stretch of wall time: shares of one core, and wake-ups a second.
struct Share
{
    double wall = 0;
    double tollmark = 0, desktop = 0, client = 0;
    double tollmarkWakes = 0, clientWakes = 0;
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
    s.tollmarkWakes = of(double(a.tollmarkWakes), double(b.tollmarkWakes));
    s.clientWakes = of(double(a.clientWakes), double(b.clientWakes));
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

void printSpread(const char *what, const std::vector<double> &v)
{
    const Spread s = spreadOf(v);
    std::printf("  %-58s median %8.2f ms, p90 %8.2f ms, max %8.2f ms (n = %zu)\n", what, s.median,
                s.p90, s.max, s.n);
}

std::filesystem::path freshFolder()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tollmark-meter-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "tollmark-meter-bench: mkdtemp: %s\n", std::strerror(errno));
        std::exit(1);
    }
    return pattern;
}

int fail(const Place &place, const std::string &why)
{
    std::fprintf(stderr, "tollmark-meter-bench: %s (the programs' output is in %s)\n", why.c_str(),
                 place.root.c_str());
    return 1;
}

// The settings of a run. Start option "C": the client starts off line. Every area has a rate, so
// every stay books. `limit` closes [Startup].
bool writeSettings(const Place &place, const std::filesystem::path &clientFolder,
                   const std::string &limit)
{
    return writeText(place.win / "Tollmark.Ini",
                     "[Startup]\r\nStart-OPT=C\r\nWinCimPath=" + clientFolder.string() +
                         "\r\nBasic-Prime=6\r\nBasic-off=6\r\nNetwork-Prime=6\r\nNetwork-off=6\r\n"
                         "Extended-Rate=4.8\r\nPremium-Rate=12\r\nCB-Rate=6\r\nNews-Rate=15\r\n"
                         "Special-Rate=3\r\n" +
                         limit);
}
// In the main run no limit and no monthly fee, so that no message box ever waits for an answer.
const char NoLimit[] = "Meter-Limit=0\r\n";

// ---- boxes standing open over the meter ----

enum class Box
{
    Limit, // "Meter Maximum has been reached", over the meter as it opens
    Input, // the input box that asks for the client's folder, at the start
    File,  // the file dialog of the log window's "See Logs", opened by key and click
};

// Runs a command to its end on the display; answers whether it exited with 0.
bool runCommand(const std::vector<std::string> &command, const std::string &display)
{
    ChildProcess run(command, "/dev/null", {"DISPLAY=" + display});
    return run.exitCode(30s) == std::optional<int>(0);
}

// `program` with one box open over it: its figures over `seconds`, from 3 s after the box was
// mapped, with settings and a log book of the run's own. The client stays off line meanwhile
// (there is none behind the input box). Nothing, with `error` set, when the box did not stand.
std::optional<Share> runBox(Bench &bench, const std::string &program, Box box, double seconds,
                            const std::string &display, std::string &error)
{
    const std::string name = box == Box::Limit ? "limit" : box == Box::Input ? "input" : "file";
    Place place = bench.place;
    place.win = place.root / ("win-" + name);
    place.home = place.root / ("home-" + name);
    std::error_code ec;
    for (const std::filesystem::path &folder : {place.win, place.home}) {
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder, ec);
    }
    std::filesystem::remove(place.root / "wincim.pid", ec);
    // Behind the input box: no WinCimPath, which is asked for at once (a folder without the
    // client would first be told in a message box). Behind the limit box: a limit below the
    // monthly fee that the start books.
    if (!writeSettings(place, box == Box::Input ? std::filesystem::path() : place.cserve,
                       box == Box::Limit ? "Meter-Limit=1\r\nMonthly-Basic-Rate=9.95\\\r\n"
                                         : NoLimit) ||
        !writeText(place.session, std::to_string(static_cast<int>(seconds) + 60) + " exit\n")) {
        error = "cannot write the settings of the " + name + " box's run";
        return std::nullopt;
    }
    ChildProcess tollmark(
        {program}, ChildProcess::SharedLog{(place.root / ("tollmark-" + name + ".log")).string()},
        environmentOf(place, display));
    if (!tollmark.started()) {
        error = "cannot start " + program;
        return std::nullopt;
    }
    // A window of tollmark's with that title, once it is mapped.
    auto waitFor = [&](const std::string &title) -> xcb_window_t {
        xcb_window_t window = 0;
        bench.waitFor([&] { return (window = bench.titles.windowOf(tollmark.pid(), title)) != 0; },
                      Clock::now() + 20s);
        if (!window && error.empty())
            error = "no window \"" + title + "\" appeared before the " + name + " box's run";
        return window;
    };
    std::string title = box == Box::Input ? " C:\\Cserve\\Wincim" : "Tollmark4";
    if (box == Box::File) {
        // F12 on the meter opens the log window; a click on "See Logs" (its place in twips,
        // 7350 + 1605 / 2 and 1680 + 270 / 2, at 15 twips a pixel, inside the window's border of
        // a pixel and below the 20 pixels of the caption bar it draws) opens the file dialog.
        if (const xcb_window_t meter = waitFor("Off-Line")) {
            if (!runCommand({"/usr/bin/xdotool", "windowfocus", "--sync", std::to_string(meter),
                             "key", "F12"},
                            display))
                error = "xdotool could not press F12 on the meter";
        }
        title = "Open Logfile";
        if (const xcb_window_t logWindow = error.empty() ? waitFor("Log Form") : 0) {
            bench.pumpUntil(Clock::now() + 500ms);
            if (!runCommand({"/usr/bin/xdotool", "mousemove", "--window", std::to_string(logWindow),
                             "544", "142", "click", "1"},
                            display))
                error = "xdotool could not click \"See Logs\"";
        }
    }
    std::optional<Share> figures;
    if (error.empty() && waitFor(title)) {
        bench.pumpUntil(Clock::now() + 3s);
        const Processors pids{tollmark.pid(), bench.desktop, clientPid(place).value_or(-1)};
        const Sample a = sampleOf(pids);
        bench.pumpUntil(at(a.at, seconds));
        figures = shareBetween(a, sampleOf(pids));
        if (!bench.titles.windowOf(tollmark.pid(), title)) {
            error = "the " + name + " box closed before the measurement ended";
            figures.reset();
        }
    }
    if (const std::optional<pid_t> started = clientPid(place))
        ::kill(*started, SIGKILL);
    tollmark.stop(SIGKILL);
    // The next run must not meet this one's client.
    if (!clientGone(bench) && error.empty())
        error = "the client of the " + name + " box's run did not go";
    return figures;
}

// ---- one program measured ----

struct Figures
{
    std::vector<double> starts, startsAfterClient, alone; // ms
    Share offLine, connected, plusArea, limitBox, inputBox, fileDialog;
    std::vector<double> keystrokes; // ms
    Reactions reactions;
    std::size_t expectedReactions = 0;
    std::vector<Resident> resident;
    std::size_t memoryFrom = 0; // the first sample of the catalogue rounds
    int memoryRounds = 0;
    std::size_t changes = 0;                         // of the client in the catalogue rounds
    std::uintmax_t memoryBookings = 0, bookings = 0; // in the rounds, in the whole run
    // Every window quiet, every change answered.
    bool complete() const
    {
        const std::size_t n = expectedReactions;
        return offLine.quiet && connected.quiet && plusArea.quiet && reactions.missed == 0 &&
               reactions.connectSeen.size() == n && reactions.leaveBooked.size() == n &&
               reactions.disconnectBooked.size() == n;
    }
};

// Start-ups, the main run and the boxes of one program; the reason when it could not be measured.
// `label` names its files in the run's folder.
std::string measure(Bench &bench, const Options &o, const std::string &program,
                    const std::string &label, const std::string &display, Figures &f)
{
    const Place &place = bench.place;
    ClientWatch &client = bench.client;
    TitleWatch &titles = bench.titles;
    LogGrowthWatch &log = bench.log;
    if (!writeSettings(place, place.cserve, NoLimit))
        return "cannot write Tollmark.Ini";

    // Start-ups, each beside a start of the client alone.
    for (int i = 0; i < o.starts; ++i) {
        const std::optional<double> a = clientAlone(bench, display);
        const std::optional<Start> s = tollmarkStart(bench, program, display);
        if (!a || !s)
            return "a start of " + program +
                   " did not come to its meter window and end with its client";
        f.alone.push_back(*a);
        f.starts.push_back(s->total);
        f.startsAfterClient.push_back(s->afterClient);
    }

    // The main run.
    const Schedule schedule = makeSchedule(o);
    f.memoryRounds = schedule.memoryRounds;
    std::error_code ec;
    std::filesystem::remove(place.root / "wincim.pid", ec);
    if (!writeText(place.session, schedule.script))
        return "cannot write the client's script";
    const std::uintmax_t logBefore = log.bytes();
    const Time started = Clock::now();
    ChildProcess tollmark({program},
                          ChildProcess::SharedLog{(place.root / (label + ".log")).string()},
                          environmentOf(place, display));
    titles.follow(tollmark.pid(), "Off-Line");
    if (!bench.waitFor([&] { return client.state().present; }, started + 30s))
        return "the client did not appear";
    // The client's clock starts a moment before its main window appears; near enough.
    Time c0 = started;
    for (const ClientWatch::Change &c : client.history())
        if (c.at >= started && c.state.present) {
            c0 = c.at;
            break;
        }
    if (!bench.waitFor([&] { return titles.shown().has_value(); },
                       at(c0, schedule.offLineFrom - 3)))
        return "the meter window did not open within 5 s of the client's start";
    const Time meterShown = *titles.shown();
    const std::optional<pid_t> cimPid = clientPid(place);
    if (!cimPid)
        return "the client's process id is unknown";
    const Processors pids{tollmark.pid(), bench.desktop, *cimPid};

    auto noteMemory = [&] {
        const std::optional<long> t = residentKiB(pids.tollmark), d = residentKiB(pids.desktop);
        if (t && d)
            f.resident.push_back(
                {std::chrono::duration<double>(Clock::now() - meterShown).count() / 60, *t, *d});
    };
    auto pumpTo = [&](double clientTime) {
        bench.pumpSampling(at(c0, clientTime), 5s, noteMemory);
    };

    // The reference for the reactions: keystrokes that change nothing, answered by the client.
    pumpTo(schedule.offLineFrom - 2);
    f.expectedReactions = (o.seconds > 0 ? 1 : 0) + std::size_t(o.reactions);
    for (int i = 0; i < 20 && f.expectedReactions > 0; ++i)
        if (std::optional<double> ms = client.keystrokeRoundTrip())
            f.keystrokes.push_back(*ms);

    auto window = [&](double from, double to) {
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
    f.offLine = window(schedule.offLineFrom, schedule.offLineTo);
    f.connected = window(schedule.connectedFrom, schedule.connectedTo);
    f.plusArea = window(schedule.plusFrom, schedule.plusTo);

    pumpTo(schedule.memoryFrom);
    f.memoryFrom = f.resident.size();
    const std::size_t changesBefore = client.history().size();
    const std::uintmax_t logAtMemory = log.bytes();
    pumpTo(schedule.memoryTo);
    noteMemory();
    f.changes = client.history().size() - changesBefore;
    f.memoryBookings = (log.bytes() - logAtMemory) / 70;
    f.bookings = (log.bytes() - logBefore) / 70;
    const bool ended = bench.waitFor([&] { return tollmark.exitCode(0ms).has_value(); },
                                     at(c0, schedule.exitAt + 30));
    if (!ended || tollmark.exitCode(0ms) != 0)
        return program + " did not end with its client";
    if (bench.lost)
        return "the display or the desktop went away";
    if (f.resident.empty())
        return "the resident memory of " + program + " could not be read";

    writeTrace(place.root / (label + "-trace.txt"), c0, client, titles, log);
    f.reactions = reactionsBetween(client, titles, log, at(c0, schedule.offLineTo),
                                   at(c0, schedule.memoryFrom - 0.5));

    if (o.seconds > 0) {
        std::string error;
        const std::pair<Box, Share *> boxes[] = {
            {Box::Limit, &f.limitBox}, {Box::Input, &f.inputBox}, {Box::File, &f.fileDialog}};
        for (const auto &[box, into] : boxes) {
            const std::optional<Share> s = runBox(bench, program, box, o.seconds, display, error);
            if (!s)
                return error;
            *into = *s;
        }
    }
    return {};
}

// ---- the figures ----

std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.resize(width, ' ');
    return text + " ";
}

std::string format(const char *pattern, double a, double b = 0, double c = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

void printStartUp(const char *whose, const Figures &f)
{
    const Spread t = spreadOf(f.starts), c = spreadOf(f.startsAfterClient), a = spreadOf(f.alone);
    std::printf("start-up%s, median of %zu: tollmark started until its meter window is shown %.1f "
                "ms, of which after the client's windows were up %.1f ms; the client alone "
                "started until its windows are up %.1f ms\n",
                whose, t.n, t.median, c.median, a.median);
}

// Processor time and wake-ups in each state, beside the reference program or else the client.
void printRest(const Options &o, const Figures &mine, const Figures *reference)
{
    struct State
    {
        const char *what;
        Share Figures::*share;
        // Behind the input box no client runs yet: the one of the off-line window stands in.
        Share Figures::*client;
        const char *wakeGoal;
    };
    const State states[] = {
        {"off line", &Figures::offLine, &Figures::offLine, "at most 1"},
        {"connected", &Figures::connected, &Figures::connected, "at most 1"},
        {"connected, inside a \"+\" area", &Figures::plusArea, &Figures::plusArea, "at most 2"},
        {"a message box open", &Figures::limitBox, &Figures::limitBox, "at most 1"},
        {"the input box open", &Figures::inputBox, &Figures::offLine, "at most 1"},
        {"a file dialog open", &Figures::fileDialog, &Figures::fileDialog, "at most 1"},
    };
    std::printf("processor time over wall time, %.0f s each, tollmark + tollmark-desktop:\n",
                o.seconds);
    std::printf("  %s%s%s%sgoal\n", padded("", 30).c_str(), padded("this", 26).c_str(),
                padded("reference", 26).c_str(), padded("ratio", 7).c_str());
    for (const State &st : states) {
        const Share &s = mine.*st.share;
        const double me = 100 * s.meter();
        const double ref =
            reference ? 100 * ((*reference).*st.share).meter() : 100 * (mine.*st.client).client;
        const std::string refText = reference ? format("%.3f %% (%.3f + %.3f)", ref,
                                                       100 * ((*reference).*st.share).tollmark,
                                                       100 * ((*reference).*st.share).desktop)
                                              : format("%.3f %%", ref);
        std::printf(
            "  %s%s%s%s%s%s\n", padded(st.what, 30).c_str(),
            padded(format("%.3f %% (%.3f + %.3f)", me, 100 * s.tollmark, 100 * s.desktop), 26)
                .c_str(),
            padded(refText, 26).c_str(),
            padded(ref > 0 ? format("%.3f", me / ref) : "-", 7).c_str(),
            reference ? "" : "at most the client's",
            s.quiet ? "" : " (DISTURBED: the client changed meanwhile)");
    }
    std::printf("\nwake-ups a second of tollmark (voluntary context switches, all threads), %.0f s "
                "each:\n",
                o.seconds);
    std::printf("  %s%s%s%sgoal\n", padded("", 30).c_str(), padded("this", 12).c_str(),
                padded("reference", 12).c_str(), padded("ratio", 7).c_str());
    for (const State &st : states) {
        const double me = (mine.*st.share).tollmarkWakes;
        const double ref =
            reference ? ((*reference).*st.share).tollmarkWakes : (mine.*st.client).clientWakes;
        std::printf("  %s%s%s%s%s\n", padded(st.what, 30).c_str(),
                    padded(format("%.2f", me), 12).c_str(), padded(format("%.2f", ref), 12).c_str(),
                    padded(ref > 0 ? format("%.3f", me / ref) : "-", 7).c_str(), st.wakeGoal);
    }
    std::printf("\n");
}

void printReactions(const Figures &mine, const Figures *reference)
{
    std::printf("reactions, beside a keystroke's round trip to the client: median %.2f ms "
                "(n = %zu)\n",
                spreadOf(mine.keystrokes).median, mine.keystrokes.size());
    const struct
    {
        const char *what;
        std::vector<double> Reactions::*delays;
    } kinds[] = {
        {"connect seen (\"Disconnect\" appeared until the title is \"Basic\")",
         &Reactions::connectSeen},
        {"Leave booked (\"Leave\" went until its record is in the log)", &Reactions::leaveBooked},
        {"disconnect booked (\"Disconnect\" went until the last charge)",
         &Reactions::disconnectBooked},
    };
    for (const auto &kind : kinds) {
        printSpread(kind.what, mine.reactions.*kind.delays);
        if (reference)
            printSpread("  the reference", reference->reactions.*kind.delays);
    }
    for (const Figures *f : {&mine, reference})
        if (f && f->reactions.missed)
            std::printf("  MISSED%s: %d changes of the client brought no reaction within 5 s\n",
                        f == reference ? " by the reference" : "", f->reactions.missed);
}

void printMemory(const char *whose, const char *whoseDesktop, const Figures &f)
{
    // The growth over the second half of the catalogue rounds, carried on to an hour.
    const std::vector<Resident> rounds(f.resident.begin() + static_cast<long>(f.memoryFrom),
                                       f.resident.end());
    const std::vector<Resident> late(rounds.begin() + static_cast<long>(rounds.size() / 2),
                                     rounds.end());
    const double slope = slopeOf(late);
    const Resident first = f.resident.front(), last = f.resident.back();
    const double hour =
        double(last.tollmark) + std::max(0.0, slope) * std::max(0.0, 60 - last.minutes);
    std::printf("resident memory of %s: %s when metering began; %s after %.1f min of "
                "metering, %d round%s through the catalogue (%zu changes of the client, %ju "
                "bookings of %ju in the whole run); growth %.1f KiB a minute over the last %.1f "
                "min; after an hour, projected: %s (%.3f x the start)\n",
                whose, mib(double(first.tollmark)).c_str(), mib(double(last.tollmark)).c_str(),
                last.minutes, f.memoryRounds, f.memoryRounds == 1 ? "" : "s", f.changes,
                f.memoryBookings, f.bookings, slope,
                late.empty() ? 0.0 : last.minutes - late.front().minutes, mib(hour).c_str(),
                hour / double(first.tollmark));
    std::printf("resident memory of %s: %s when metering began, %s at the end\n", whoseDesktop,
                mib(double(first.desktop)).c_str(), mib(double(last.desktop)).c_str());
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        double v = 0;
        const bool number = i + 1 < argc;
        bool known = true;
        if (a == "--seconds" && number && readNumber(argv[i + 1], 0, 3600, v) && (v == 0 || v >= 1))
            o.seconds = v;
        else if (a == "--reactions" && number && readNumber(argv[i + 1], 0, 1000, v))
            o.reactions = static_cast<int>(v);
        else if (a == "--starts" && number && readNumber(argv[i + 1], 1, 100, v))
            o.starts = static_cast<int>(v);
        else if (a == "--memory-minutes" && number && readNumber(argv[i + 1], 0.5, 600, v))
            o.memoryMinutes = v;
        else if (a == "--reference" && number)
            o.reference = argv[i + 1];
        else
            known = false;
        if (known) {
            ++i;
            continue;
        }
        if (a.empty() || a[0] == '-') {
            std::fprintf(stderr,
                         "tollmark-meter-bench: \"%s\" is not an option or lacks its value "
                         "(--help lists them)\n",
                         VisibleText::escaped(a).c_str());
            return 2;
        }
        o.program = a;
    }
    for (const std::string &p : {o.program, o.reference}) {
        if (!p.empty() && ::access(p.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "tollmark-meter-bench: %s: %s\n", VisibleText::escaped(p).c_str(),
                         std::strerror(errno));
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

    const std::string loadBefore = loadAverage();
    VirtualDisplay screen;
    if (!screen.started())
        return fail(place, screen.error());
    ChildProcess server({DESKTOP_SERVER, "--socket", place.socket.string()},
                        ChildProcess::SharedLog{(place.root / "server.log").string()}, {});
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
    bench.desktop = server.pid();

    // The reference first, so that neither program always meets the machine's later load.
    std::optional<Figures> reference;
    if (!o.reference.empty()) {
        reference.emplace();
        if (const std::string error =
                measure(bench, o, o.reference, "reference", screen.name(), *reference);
            !error.empty())
            return fail(place, error);
    }
    Figures mine;
    if (const std::string error = measure(bench, o, o.program, "tollmark", screen.name(), mine);
        !error.empty())
        return fail(place, error);
    const Figures *ref = reference ? &*reference : nullptr;

    std::printf("tollmark-meter-bench: %u processors, load average %s before\n",
                std::thread::hardware_concurrency(), loadBefore.c_str());
    std::printf("this:      %s\n", o.program.c_str());
    std::printf("reference: %s\n\n",
                ref ? o.reference.c_str()
                    : "the simulated client beside it, an idle Qt program (the client of the "
                      "off-line window for the input box, before which none runs), and a "
                      "keystroke's round trip to the client");
    printStartUp("", mine);
    if (ref)
        printStartUp(" of the reference", *ref);
    if (o.seconds > 0)
        printRest(o, mine, ref);
    if (mine.expectedReactions > 0)
        printReactions(mine, ref);
    printMemory("tollmark", "tollmark-desktop", mine);
    if (ref)
        printMemory("the reference", "tollmark-desktop beside the reference", *ref);
    std::printf("load average %s after\n", loadAverage().c_str());
    std::fflush(stdout);
    if (!mine.complete() || (ref && !ref->complete())) {
        std::fprintf(stderr,
                     "tollmark-meter-bench: the run did not go as planned; its files are kept in "
                     "%s\n",
                     place.root.c_str());
        return 1;
    }
    server.end();
    std::error_code ec;
    std::filesystem::remove_all(place.root, ec);
    return 0;
}
