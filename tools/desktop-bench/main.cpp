// tollmark-desktop-bench: what a meter-shaped observer costs, asking the server or reading its
// copy.
//
// A real server, a client process that owns a WinCIM-like window tree (a main window, a ribbon of
// 18 children, a document area with a forum window) and, in this process, an observer that polls
// it as the meter does: through the Qt event pump, with the window functions. Two ways are
// measured in the same run: the old one (every query a round trip, a pump that sleeps 1 ms when
// idle) and the new one (queries read the copy the server keeps current, and each look of the
// loop rests in the pump, as the meter's do, until the desktop or its own events bring a change).
// Figures: processor time over wall time of the observer and the server together, off line and
// connected inside a "+" area, the delay from a "Disconnect" button appearing until the observer's
// scan sees it, and what one query and one scan of the ribbon cost by themselves (no pump between
// them), also a query after a pause.
#include "common/Text.h"
#include "platform/desktop/DesktopClient.h"
#include "platform/desktop/DesktopPaths.h"
#include "platform/desktop/VisibleText.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ProcessFigures.h"
#include "ui/QtEventPump.h"
#include "ui/ToolkitMessages.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <random>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace tollmark;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

const char Usage[] =
    "usage: tollmark-desktop-bench [--seconds N] [--changes N] [--way old|new|both]\n"
    "  Measures a meter-shaped observer of the desktop the old way (round trips, a pump that\n"
    "  sleeps 1 ms) and the new way (a copy kept current by notices, a pump that waits):\n"
    "  processor time of the observer and the server over N seconds each off line and inside\n"
    "  a \"+\" area (default 30), and the delay until a new \"Disconnect\" button is seen, over\n"
    "  the given number of changes (default 20), and one query and one ribbon scan by\n"
    "  themselves. --way measures only one of them.\n";

const char MainTitle[] = "Compuserve Information Manager";
constexpr std::int32_t MainStyle = 0x16CF0000;

// ---- the client: a child process owning the windows, told what to change through a pipe ----

// Commands, one byte each: 'd' shows "Disconnect" on the ribbon's top child and answers the
// moment it asked (8 bytes, steady clock in nanoseconds), 'c' puts "Connect" back, 'a' enters a
// "+" area (a Leave button, status "E", a "+" in the title), 'q' quits.
int runClient(const std::string &socket, int commands, int answers)
{
    DesktopClient client;
    DesktopClient::Options o;
    o.socketPath = socket;
    o.programName = "wincim.exe";
    o.startServer = false;
    if (!client.open(o).ok())
        return 1;
    Hwnd main = client.CreateWindow(0, "Cim:Main", MainTitle, MainStyle);
    Hwnd mdi = client.CreateWindow(main, "MDIClient", "", WS_CHILD | WS_VISIBLE);
    client.CreateWindow(mdi, "Cim:Forum", "Tollmark Users Forum", WS_CHILD | WS_VISIBLE);
    Hwnd ribbon = client.CreateWindow(main, "RibbonClass", "", WS_CHILD | WS_VISIBLE);
    Hwnd status = client.CreateWindow(ribbon, "Static", "Basic Services", WS_CHILD | WS_VISIBLE);
    std::vector<Hwnd> buttons{status};
    for (int i = 1; i < 18; ++i)
        buttons.push_back(client.CreateWindow(ribbon, "Button", "Button " + std::to_string(i),
                                              WS_CHILD | WS_VISIBLE));
    Hwnd top = buttons.back(); // the last made is the ribbon's top child
    char ready = 'r';
    if (::write(answers, &ready, 1) != 1)
        return 1;
    for (;;) {
        char c = 0;
        if (::read(commands, &c, 1) != 1 || c == 'q')
            return 0;
        if (c == 'd') {
            std::int64_t at = Clock::now().time_since_epoch().count();
            client.SetWindowText(top, "Disconnect");
            if (::write(answers, &at, sizeof at) != sizeof at)
                return 1;
        } else if (c == 'c') {
            client.SetWindowText(top, "Connect");
            if (::write(answers, &ready, 1) != 1)
                return 1;
        } else if (c == 'a') {
            client.SetWindowText(top, "Disconnect");
            client.SetWindowText(buttons[8], "Leave");
            client.SetWindowText(status, "Extended Services");
            client.SetWindowText(main, "CIM - Tollmark Forum +");
            if (::write(answers, &ready, 1) != 1)
                return 1;
        }
    }
}

// ---- measuring ----

double cpuOfSelf()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Share
{
    double observer = 0, server = 0;
    double total() const { return observer + server; }
};

// The old way's pump: a call that dispatched nothing sleeps 1 ms.
class SleepingPump : public EventPump
{
public:
    void DoEvents() override
    {
        const std::uint64_t before = m_pump.Happened();
        m_pump.DoEvents();
        if (m_pump.Happened() == before)
            ::usleep(1000);
    }
    std::uint64_t Happened() const override { return m_pump.Happened(); }
    void WaitForChange(std::uint64_t seen, std::chrono::milliseconds bound) override
    {
        m_pump.WaitForChange(seen, bound);
    }

private:
    QtEventPump m_pump;
};

// The longest rest of a look the new way: shorter than the meter's, so that the bench's windows
// of time end when they should.
constexpr std::chrono::milliseconds RestBound{1000};

// The observer, polling as the meter does. `pump` and `desktop` are the old or the new way; the
// new way rests where the meter does.
class Observer
{
public:
    Observer(DesktopClient &desktop, EventPump &pump, bool rests)
        : m_desktop(desktop), m_pump(pump), m_rests(rests), m_passRest(pump, RestBound)
    {
        m_main = m_desktop.FindWindow("Cim:Main", MainTitle);
        for (Hwnd h = m_desktop.GetWindow(m_main, GW_CHILD); h;
             h = m_desktop.GetWindow(h, GW_HWNDNEXT)) {
            char cls[40];
            m_desktop.GetClassName(h, cls, sizeof cls);
            if (std::string(cls) == "RibbonClass")
                m_ribbon = h;
            if (std::string(cls) == "MDIClient")
                m_mdi = h;
        }
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_waiting = false; });
    }
    bool found() const { return m_main && m_ribbon && m_mdi; }

    void syncMeterVisibility()
    {
        m_pump.DoEvents();
        std::int32_t style = m_desktop.GetWindowLong(m_main, GWL_STYLE);
        m_minimised = std::lround(double(style) / 200000000.0) == 5;
    }
    void timerWait(int milliseconds)
    {
        m_timer.start(milliseconds);
        m_waiting = true;
        PollRest rest(m_pump);
        while (m_waiting) {
            if (m_rests)
                rest();
            m_pump.DoEvents();
        }
    }
    // One off-line pass of the meter loop: the ribbon's children read one by one, the pump and
    // the visibility check between them. Answers when a "Disconnect" child was seen.
    std::optional<Clock::time_point> offLinePass()
    {
        if (m_rests)
            m_passRest();
        syncMeterVisibility();
        m_pump.DoEvents();
        Hwnd child = m_desktop.GetWindow(m_ribbon, GW_CHILD);
        for (int button = 1; button <= 18; ++button) {
            char text[50];
            m_desktop.GetWindowText(child, text, sizeof text);
            Hwnd next = m_desktop.GetWindow(child, GW_HWNDNEXT);
            if (startsWith(text, "Disconnect"))
                return Clock::now();
            m_pump.DoEvents();
            syncMeterVisibility();
            child = next;
        }
        return std::nullopt;
    }
    // Inside a "+" area: the Leave scan's reads once, then the counting steps of a second each.
    void plusAreaStep(Hwnd leave)
    {
        char text[55];
        m_desktop.GetWindowText(leave, text, 50);
        m_desktop.GetWindowText(m_main, text, 40);
        Hwnd dialog = m_desktop.FindWindow("#32770", std::nullopt);
        m_desktop.GetWindowText(dialog, text, 50);
        Hwnd top = m_desktop.GetTopWindow(m_mdi);
        m_desktop.GetWindowText(top, text, 55);
        syncMeterVisibility();
        timerWait(1000);
        m_desktop.GetWindowText(leave, text, 50);
    }
    // One query and one scan of the ribbon's 18 children (text and next), nothing between them.
    void oneQuery()
    {
        char text[50];
        m_desktop.GetWindowText(m_ribbon, text, sizeof text);
    }
    void ribbonScan()
    {
        Hwnd child = m_desktop.GetWindow(m_ribbon, GW_CHILD);
        for (int button = 1; button <= 18 && child; ++button) {
            char text[50];
            m_desktop.GetWindowText(child, text, sizeof text);
            child = m_desktop.GetWindow(child, GW_HWNDNEXT);
        }
    }
    Hwnd findLeave()
    {
        for (Hwnd h = m_desktop.GetWindow(m_ribbon, GW_CHILD); h;
             h = m_desktop.GetWindow(h, GW_HWNDNEXT)) {
            char text[50];
            m_desktop.GetWindowText(h, text, sizeof text);
            if (startsWith(text, "Leave"))
                return h;
        }
        return 0;
    }

private:
    DesktopClient &m_desktop;
    EventPump &m_pump;
    bool m_rests;
    PollRest m_passRest;
    Hwnd m_main = 0, m_ribbon = 0, m_mdi = 0;
    QTimer m_timer;
    bool m_waiting = false;
    bool m_minimised = false;
};

struct Way
{
    const char *name;
    bool copy;
};

struct Figures
{
    Share offLine, plusArea;
    std::vector<double> delays;                  // milliseconds
    double query = 0, pausedQuery = 0, scan = 0; // microseconds, medians
};

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * double(v.size() - 1) + 0.5)];
}

// Microseconds per call of `work`: the median of 7 batches of `calls` back to back.
template <typename Work> double microsecondsPer(int calls, Work work)
{
    std::vector<double> batches;
    for (int b = 0; b < 7; ++b) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            work();
        batches.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                          calls);
    }
    return percentile(batches, 0.5);
}

// Microseconds of one call of `work` after 10 ms of rest, when nothing is warm: the median of
// `times`.
template <typename Work> double microsecondsAfterRest(int times, Work work)
{
    std::vector<double> single;
    for (int i = 0; i < times; ++i) {
        std::this_thread::sleep_for(10ms);
        const auto start = Clock::now();
        work();
        single.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return percentile(single, 0.5);
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 30;
    int changes = 20;
    std::string only = "both";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if ((a == "--seconds" || a == "--changes") && i + 1 < argc) {
            char *end = nullptr;
            double v = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(v > 0) || v > 3600) {
                std::fprintf(stderr, "tollmark-desktop-bench: %s needs a positive number\n",
                             a.c_str());
                return 2;
            }
            if (a == "--seconds")
                seconds = v;
            else
                changes = static_cast<int>(v);
            continue;
        }
        if (a == "--way" && i + 1 < argc &&
            (std::string(argv[i + 1]) == "old" || std::string(argv[i + 1]) == "new" ||
             std::string(argv[i + 1]) == "both")) {
            only = argv[++i];
            continue;
        }
        std::fprintf(stderr, "tollmark-desktop-bench: unknown option \"%s\" (see --help)\n",
                     VisibleText::escaped(a).c_str());
        return 2;
    }
    std::string server = DesktopPaths::serverProgram();
    if (server.empty()) {
        std::fprintf(stderr, "tollmark-desktop-bench: tollmark-desktop not found; set "
                             "TOLLMARK_DESKTOP_SERVER\n");
        return 1;
    }
    char folderTemplate[] = "/tmp/tollmark-bench-XXXXXX";
    if (!::mkdtemp(folderTemplate)) {
        std::perror("tollmark-desktop-bench: mkdtemp");
        return 1;
    }
    const std::string folder = folderTemplate;
    const std::string socket = folder + "/desktop";

    ChildProcess serverProcess({server, "--socket", socket}, folder + "/server.log");
    if (!serverProcess.started()) {
        std::perror("tollmark-desktop-bench: posix_spawn");
        return 1;
    }
    const pid_t serverPid = serverProcess.pid();
    for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(10ms);

    // The client, forked before this process becomes a Qt program.
    int toClient[2], fromClient[2];
    if (::pipe(toClient) != 0 || ::pipe(fromClient) != 0)
        return 1;
    pid_t clientPid = ::fork();
    if (clientPid == 0) {
        ::close(toClient[1]);
        ::close(fromClient[0]);
        ::_exit(runClient(socket, toClient[0], fromClient[1]));
    }
    ::close(toClient[0]);
    ::close(fromClient[1]);
    auto tell = [&](char c) { return ::write(toClient[1], &c, 1) == 1; };
    auto hear = [&](void *data, std::size_t n) {
        return ::read(fromClient[0], data, n) == static_cast<ssize_t>(n);
    };
    char ready = 0;
    int rc = 0;
    if (!hear(&ready, 1)) {
        std::fprintf(stderr, "tollmark-desktop-bench: the client did not come up\n");
        rc = 1;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    quietToolkitMessages();
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    const Way ways[] = {{"old", false}, {"new", true}};
    Figures figures[2];
    std::mt19937 rng(4711);
    for (int w = 0; w < 2 && rc == 0; ++w) {
        const Way &way = ways[w];
        if (only != "both" && only != way.name)
            continue;
        DesktopClient desktop;
        DesktopClient::Options o;
        o.socketPath = socket;
        o.programName = "tollmark";
        o.startServer = false;
        o.observe = way.copy;
        if (Status s = desktop.open(o); !s) {
            std::fprintf(stderr, "tollmark-desktop-bench: %s\n", s.message().c_str());
            rc = 1;
            break;
        }
        QtEventPump newPump;
        SleepingPump oldPump;
        if (way.copy)
            newPump.watch(desktop.descriptor(), [&] { return desktop.processIncoming(); });
        Observer observer(desktop, way.copy ? static_cast<EventPump &>(newPump) : oldPump,
                          way.copy);
        if (!observer.found()) {
            std::fprintf(stderr, "tollmark-desktop-bench: the client's windows are missing\n");
            rc = 1;
            break;
        }
        Figures &f = figures[w];

        // One query and one ribbon scan by themselves, off line and nothing changing.
        f.query = microsecondsPer(2000, [&] { observer.oneQuery(); });
        f.pausedQuery = microsecondsAfterRest(changes * 5, [&] { observer.oneQuery(); });
        f.scan = microsecondsPer(200, [&] { observer.ribbonScan(); });

        // Off line, nothing changing.
        auto measure = [&](auto step) {
            const double self0 = cpuOfSelf(), server0 = processorSeconds(serverPid).value_or(0);
            const auto start = Clock::now();
            while (Clock::now() - start < std::chrono::duration<double>(seconds))
                step();
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            return Share{(cpuOfSelf() - self0) / wall,
                         (processorSeconds(serverPid).value_or(0) - server0) / wall};
        };
        f.offLine = measure([&] { (void)observer.offLinePass(); });

        // A "Disconnect" button appears at a random moment of the scan: how long until it is seen.
        for (int i = 0; i < changes && rc == 0; ++i) {
            const auto quiet = Clock::now() + std::chrono::milliseconds(300 + rng() % 400);
            while (Clock::now() < quiet)
                (void)observer.offLinePass();
            std::int64_t asked = 0;
            if (!tell('d') || !hear(&asked, sizeof asked)) {
                rc = 1;
                break;
            }
            std::optional<Clock::time_point> seen;
            const auto limit = Clock::now() + 5s;
            while (!seen && Clock::now() < limit)
                seen = observer.offLinePass();
            const Clock::time_point changed{Clock::duration(asked)};
            f.delays.push_back(
                seen ? std::chrono::duration<double, std::milli>(*seen - changed).count() : 5000.0);
            if (!tell('c') || !hear(&ready, 1))
                rc = 1;
            if (way.copy) // the copy takes the change back in before the next round
                desktop.sync();
        }

        // Inside a "+" area.
        if (!tell('a') || !hear(&ready, 1)) {
            rc = 1;
            break;
        }
        if (way.copy)
            desktop.sync();
        Hwnd leave = observer.findLeave();
        if (!leave) {
            std::fprintf(stderr, "tollmark-desktop-bench: no Leave button seen\n");
            rc = 1;
            break;
        }
        f.plusArea = measure([&] { observer.plusAreaStep(leave); });
        if (!tell('c') || !hear(&ready, 1))
            rc = 1;
        desktop.close();
        // Back to the client's start for the other way: a fresh tree.
        if (w == 0) {
            tell('q');
            ::waitpid(clientPid, nullptr, 0);
            ::close(toClient[1]);
            ::close(fromClient[0]);
            if (::pipe(toClient) != 0 || ::pipe(fromClient) != 0)
                return 1;
            clientPid = ::fork();
            if (clientPid == 0) {
                ::close(toClient[1]);
                ::close(fromClient[0]);
                ::_exit(runClient(socket, toClient[0], fromClient[1]));
            }
            ::close(toClient[0]);
            ::close(fromClient[1]);
            if (!hear(&ready, 1))
                rc = 1;
        }
    }
    tell('q');
    ::waitpid(clientPid, nullptr, 0);
    serverProcess.stop(SIGTERM);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (rc != 0) {
        std::fprintf(stderr, "tollmark-desktop-bench: the run failed\n");
        return rc;
    }

    const Figures &o = figures[0], &n = figures[1];
    const bool both = only == "both";
    auto shareText = [](const char *way, const Share &share) {
        char text[160];
        std::snprintf(text, sizeof text, "%s %6.3f %% (tollmark %.3f, server %.3f)", way,
                      100 * share.total(), 100 * share.observer, 100 * share.server);
        return std::string(text);
    };
    auto shareLine = [&](const char *what, const Share &oldShare, const Share &newShare) {
        std::string line = std::string(what);
        line.resize(34, ' ');
        if (only != "old")
            line += shareText("new", newShare) + "   ";
        if (only != "new")
            line += shareText("old", oldShare) + "   ";
        if (both && oldShare.total() > 0) {
            char ratio[40];
            std::snprintf(ratio, sizeof ratio, "new/old %.3f   ",
                          newShare.total() / oldShare.total());
            line += ratio;
        }
        std::printf("%sgoal: new under 1 %%\n", line.c_str());
    };
    auto delayText = [](const char *way, const std::vector<double> &d) {
        char text[160];
        std::snprintf(text, sizeof text, "%s median %.2f ms, p90 %.2f ms, max %.2f ms", way,
                      percentile(d, 0.5), percentile(d, 0.9), percentile(d, 1.0));
        return std::string(text);
    };
    std::printf("processor time over wall time, %.0f s each, tollmark's loop and the server "
                "together:\n",
                seconds);
    shareLine("  off line", o.offLine, n.offLine);
    shareLine("  connected, inside a \"+\" area", o.plusArea, n.plusArea);
    std::printf("delay from a \"Disconnect\" button appearing until the scan sees it (%d "
                "changes):\n ",
                changes);
    if (only != "old")
        std::printf(" %s  ", delayText("new", n.delays).c_str());
    if (only != "new")
        std::printf(" %s  ", delayText("old", o.delays).c_str());
    if (both && percentile(o.delays, 0.5) > 0)
        std::printf(" new/old (median) %.3f  ",
                    percentile(n.delays, 0.5) / percentile(o.delays, 0.5));
    std::printf(" goal: within 100 ms\n");
    std::printf("by themselves, without the pump (medians):\n");
    auto costLine = [&](const char *what, double oldCost, double newCost) {
        std::string line = std::string(what);
        line.resize(34, ' ');
        char text[160];
        if (only != "old") {
            std::snprintf(text, sizeof text, "new %9.3f us   ", newCost);
            line += text;
        }
        if (only != "new") {
            std::snprintf(text, sizeof text, "old %9.3f us   ", oldCost);
            line += text;
        }
        if (both && oldCost > 0) {
            std::snprintf(text, sizeof text, "new/old %.4f", newCost / oldCost);
            line += text;
        }
        std::printf("%s\n", line.c_str());
    };
    costLine("  one query (GetWindowText)", o.query, n.query);
    costLine("  one query after 10 ms of rest", o.pausedQuery, n.pausedQuery);
    costLine("  a ribbon scan (18 children)", o.scan, n.scan);
    return 0;
}
