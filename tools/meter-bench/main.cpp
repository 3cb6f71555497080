// tollmark-meter-bench: what the real tollmark costs at rest, and how soon it reacts.
//
// Each program measured runs as a user runs it: the desktop server on a socket of its own,
// tollmark on a private X display (Xvfb), and the simulated client that tollmark starts, playing a
// script. The bench watches from outside: the client's windows through the desktop (a copy kept
// current by notices), the meter window's caption through X, the log book through inotify, and
// the processor time and the wake-ups of tollmark and the server through /proc (the voluntary
// context switches of every thread: each is a sleep that something ended). It measures them over
// wall time off line and connected inside a "+" area, and over a few rounds the delay from
// "Disconnect" appearing to the caption "Basic", from an area's "Leave" going to its booking, from
// "Disconnect" going to the connection's first entry, and from the client's end to tollmark's.
// Then, in runs of their own, the same figures while a box stands open over the meter: the
// "Meter Maximum has been reached" message, the input box that asks for the client's folder, and
// the file dialog of the log window's "See Logs" (opened with xdotool, as a person would).
#include "common/Text.h"
#include "platform/desktop/DesktopClient.h"
#include "platform/desktop/VisibleText.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/ProcessFigures.h"
#include "platform/testing/VirtualDisplay.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tollmark;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

const char Usage[] =
    "usage: tollmark-meter-bench [--seconds N] [--rounds N] [--reference TOLLMARK] [TOLLMARK]\n"
    "  Runs TOLLMARK (default: the one built beside this bench) with the desktop server and the\n"
    "  simulated client on a private X display, and measures the processor time of tollmark and\n"
    "  the server over N seconds (default 30) off line and N seconds connected inside a \"+\"\n"
    "  area, and over the given rounds (default 4) how soon the meter shows \"Basic\" after\n"
    "  \"Disconnect\" appears, books an area after its \"Leave\" goes and books the connection\n"
    "  after \"Disconnect\" goes (every other round from inside the area). Then, N seconds each,\n"
    "  the same while a message box, the input box and a file dialog stand open. With\n"
    "  --reference, another tollmark program (an older build) is measured the same way in the\n"
    "  same run and every figure is shown beside it; without, the processor figures are shown\n"
    "  beside the simulated client's, an idle Qt program.\n";

struct Options
{
    double seconds = 30;
    int rounds = 4;
    std::string program = TOLLMARK_EXE;
    std::string reference;
};

// What one run of one program gave.
// Processor time over wall time and wake-ups a second of tollmark, the server and the client over
// one stretch of wall time.
struct Rest
{
    double tollmark = 0, server = 0, client = 0;
    double tollmarkWakes = 0, clientWakes = 0;
};

struct Figures
{
    Rest off, plus;
    Rest limitBox, inputBox, fileDialog;
    // Milliseconds; a connection ended from inside an area apart from one ended off it.
    std::vector<double> basic, area, connection, connectionFromArea;
    std::optional<double> ended; // milliseconds
    std::string error;
};

double since(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    double a = 0, b = 0, c = 0;
    in >> a >> b >> c;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
    return text;
}

void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The names of the X windows on the display, for the meter window's caption.
class XWatch
{
public:
    explicit XWatch(const std::string &display)
    {
        m_conn = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_conn))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        m_name = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_conn);
    }
    ~XWatch()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }
    bool ok() const { return m_conn && !xcb_connection_has_error(m_conn); }
    int descriptor() const { return xcb_get_file_descriptor(m_conn); }

    // Takes in what the server said; answers the meter window's caption when it changed.
    std::optional<std::string> process()
    {
        std::optional<std::string> changed;
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_conn)) {
            const std::uint8_t type = e->response_type & 0x7f;
            xcb_window_t w = 0;
            if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
                const xcb_window_t gone =
                    type == XCB_UNMAP_NOTIFY
                        ? reinterpret_cast<xcb_unmap_notify_event_t *>(e)->window
                        : reinterpret_cast<xcb_destroy_notify_event_t *>(e)->window;
                for (auto it = m_named.begin(); it != m_named.end();)
                    it = it->second == gone ? m_named.erase(it) : std::next(it);
            }
            if (type == XCB_CREATE_NOTIFY)
                w = reinterpret_cast<xcb_create_notify_event_t *>(e)->window;
            else if (type == XCB_MAP_NOTIFY)
                w = reinterpret_cast<xcb_map_notify_event_t *>(e)->window;
            else if (type == XCB_PROPERTY_NOTIFY &&
                     reinterpret_cast<xcb_property_notify_event_t *>(e)->atom == m_name)
                w = reinterpret_cast<xcb_property_notify_event_t *>(e)->window;
            std::free(e);
            if (!w)
                continue;
            if (type != XCB_PROPERTY_NOTIFY) {
                const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(m_conn, w, XCB_CW_EVENT_MASK, &mask);
            }
            const std::string name = nameOf(w);
            if (type != XCB_PROPERTY_NOTIFY || !name.empty())
                m_named[name] = w;
            // The meter is the window that opens as "Off-Line".
            if (!m_meter && name == "Off-Line")
                m_meter = w;
            if (w == m_meter && name != m_caption) {
                m_caption = name;
                changed = name;
            }
        }
        xcb_flush(m_conn);
        return changed;
    }

    // The window last seen with this name, or 0.
    xcb_window_t named(const std::string &name) const
    {
        auto it = m_named.find(name);
        return it == m_named.end() ? 0 : it->second;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    std::string nameOf(xcb_window_t w)
    {
        xcb_get_property_reply_t *p = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, w, m_name, m_utf8, 0, 64), nullptr);
        std::string name;
        if (p)
            name.assign(static_cast<const char *>(xcb_get_property_value(p)),
                        std::size_t(xcb_get_property_value_length(p)));
        std::free(p);
        return name;
    }

    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0, m_meter = 0;
    xcb_atom_t m_name = 0, m_utf8 = 0;
    std::string m_caption;
    std::map<std::string, xcb_window_t> m_named;
};

// What the client's windows show, read from the bench's copy of the desktop.
struct ClientState
{
    bool up = false;        // the client's main window is there
    bool connected = false; // a ribbon child reads "Disconnect"
    bool inArea = false;    // a ribbon child reads "Leave"
};

ClientState readClient(DesktopClient &desktop)
{
    ClientState s;
    const Hwnd main = desktop.FindWindow("Cim:Main", std::nullopt);
    s.up = main != 0;
    for (Hwnd w = desktop.GetWindow(main, GW_CHILD); w; w = desktop.GetWindow(w, GW_HWNDNEXT)) {
        char name[32] = {};
        desktop.GetClassName(w, name, sizeof name);
        if (!startsWith(name, "RibbonClass"))
            continue;
        for (Hwnd b = desktop.GetWindow(w, GW_CHILD); b; b = desktop.GetWindow(b, GW_HWNDNEXT)) {
            char text[50] = {};
            desktop.GetWindowText(b, text, sizeof text);
            s.connected = s.connected || startsWith(text, "Disconnect");
            s.inArea = s.inArea || startsWith(text, "Leave");
        }
    }
    return s;
}

// A stretch of wall time over which processor time is measured.
struct Stretch
{
    std::optional<Clock::time_point> from, until;
    double t0 = 0, s0 = 0, c0 = 0;
    long long tw0 = 0, cw0 = 0;
    bool done = false;
};

// Starts a stretch's measurement.
void beginStretch(Stretch &s, pid_t tollmark, pid_t server, pid_t client)
{
    s.t0 = processorSeconds(tollmark).value_or(0);
    s.s0 = processorSeconds(server).value_or(0);
    s.c0 = processorSeconds(client).value_or(0);
    s.tw0 = wakeups(tollmark).value_or(0);
    s.cw0 = wakeups(client).value_or(0);
}

// Ends it `wall` seconds after it began.
Rest endStretch(Stretch &s, double wall, pid_t tollmark, pid_t server, pid_t client)
{
    s.done = true;
    const auto processor = [](pid_t pid) { return processorSeconds(pid).value_or(0); };
    const auto wakes = [](pid_t pid) { return wakeups(pid).value_or(0); };
    return {(processor(tollmark) - s.t0) / wall, (processor(server) - s.s0) / wall,
            (processor(client) - s.c0) / wall, double(wakes(tollmark) - s.tw0) / wall,
            double(wakes(client) - s.cw0) / wall};
}

// The client's script: `seconds` at rest off line, then rounds of connecting, entering a "+" area
// and disconnecting; the first round stays `seconds` in the area. Even rounds leave the area before
// disconnecting, odd ones disconnect from inside it. Times count from the client's start; the
// meter opens within a few seconds of it.
std::string sessionScript(const Options &o)
{
    const int rest = static_cast<int>(o.seconds + 0.999);
    std::string s;
    int t = rest + 10;
    for (int r = 0; r < o.rounds; ++r) {
        s += std::to_string(t) + " connect\n";       // "Disconnect" a second later
        s += std::to_string(t + 3) + " go QUOTES\n"; // Stock Quotes +
        int end = t + 3 + (r == 0 ? rest + 8 : 4);
        if (r % 2 == 0) {
            s += std::to_string(end) + " leave\n";
            end += 3;
        }
        s += std::to_string(end) + " disconnect\n";
        t = end + 4;
    }
    s += std::to_string(t) + " exit\n";
    return s;
}

// A folder for one run: settings, an empty log book, the client behind a wrapper that notes its
// process id, and the client's script. `settings` goes into [Startup] after the common keys;
// WinCimPath names `clientFolder` in it. Empty on failure, with `error` set.
std::string makeFolder(const std::string &settings, const std::string &script, std::string &error,
                       const std::string &clientFolder = "cserve")
{
    char folderTemplate[] = "/tmp/tollmark-meter-bench-XXXXXX";
    if (!::mkdtemp(folderTemplate)) {
        error = std::string("mkdtemp: ") + std::strerror(errno);
        return {};
    }
    const std::string folder = folderTemplate;
    for (const char *dir : {"win", "home", "cserve", "run"})
        std::filesystem::create_directories(folder + "/" + dir);
    ::chmod((folder + "/run").c_str(), 0700);
    writeFile(folder + "/cserve/wincim.exe",
              "#!/bin/sh\necho $$ > '" + folder + "/wincim.pid'\nexec '" WINCIM_EXE "' \"$@\"\n");
    ::chmod((folder + "/cserve/wincim.exe").c_str(), 0755);
    // Start option C: the client stays off line until its script connects it. Prime and
    // non-prime rates alike, so that the entries do not depend on the time of day.
    writeFile(folder + "/win/Tollmark.Ini",
              "[Startup]\r\nStart-OPT=C\r\nBasic-Prime=6\r\nBasic-off=6\r\nNetwork-Prime=2.4\r\n"
              "Network-off=2.4\r\nExtended-Rate=4.8\r\nWinCimPath=" +
                  folder + "/" + clientFolder + "\r\n" + settings);
    writeFile(folder + "/session.txt", script);
    return folder;
}

// tollmark's environment for a run in `folder`.
std::vector<std::string> tollmarkEnvironment(const std::string &folder, const std::string &display)
{
    return {"DISPLAY=" + display,
            "QT_QPA_PLATFORM=xcb",
            "WINDIR=" + folder + "/win",
            "TOLLMARK_HOME=" + folder + "/home",
            "TOLLMARK_DESKTOP=" + folder + "/desktop",
            "XDG_RUNTIME_DIR=" + folder + "/run",
            "WINCIM_SCRIPT=" + folder + "/session.txt"};
}

Figures run(const std::string &program, const Options &o, const std::string &display)
{
    Figures f;
    const std::string folder = makeFolder("", sessionScript(o), f.error);
    if (folder.empty())
        return f;
    const std::string socket = folder + "/desktop";
    const std::string log = folder + "/log.txt";

    ChildProcess serverProcess({DESKTOP_SERVER, "--socket", socket}, ChildProcess::SharedLog{log});
    const pid_t server = serverProcess.started() ? serverProcess.pid() : -1;
    DesktopClient desktop;
    DesktopClient::Options d;
    d.socketPath = socket;
    d.programName = "tollmark-meter-bench";
    d.startServer = false;
    d.observe = true;
    for (int i = 0; i < 500 && !desktop.isConnected(); ++i) {
        if (!desktop.open(d).ok())
            std::this_thread::sleep_for(10ms);
    }
    XWatch x(display);
    const int notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(notify, (folder + "/home").c_str(),
                        IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
    std::optional<ChildProcess> tollmarkProcess;
    if (server > 0 && desktop.isConnected() && x.ok() && notify >= 0)
        tollmarkProcess.emplace(std::vector<std::string>{program}, ChildProcess::SharedLog{log},
                                tollmarkEnvironment(folder, display));
    const pid_t tollmark =
        tollmarkProcess && tollmarkProcess->started() ? tollmarkProcess->pid() : -1;
    if (tollmark <= 0)
        f.error = "could not start the desktop server, the X watch or " + program;
    const int tollmarkEnd = tollmark > 0 ? int(::syscall(SYS_pidfd_open, tollmark, 0)) : -1;

    pid_t client = -1;
    ClientState state;
    // Moments the bench saw; Never while not seen (or taken as a reaction's start).
    const Clock::time_point Never = Clock::time_point::min();
    Clock::time_point offLine = Never, appeared = Never, leaveGone = Never, disconnectGone = Never,
                      clientGone = Never;
    bool fromArea = false;
    Stretch off, plus;
    std::uintmax_t records = 0;
    const auto limit =
        Clock::now() + std::chrono::duration<double>(4 * o.seconds + 60.0 + 15.0 * o.rounds);
    auto stretchAt = [&](Stretch &s, Clock::time_point now) {
        if (s.done || !s.from)
            return;
        if (!s.until && now >= *s.from) {
            s.until = now + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(o.seconds));
            beginStretch(s, tollmark, server, client);
        }
    };
    auto stretchEnd = [&](Stretch &s, Clock::time_point now, Rest &r) {
        if (s.done || !s.until || now < *s.until)
            return;
        r = endStretch(s, since(*s.until, now) / 1000.0 + o.seconds, tollmark, server, client);
    };
    bool ended = tollmark <= 0;
    while (!ended && f.error.empty()) {
        const auto now0 = Clock::now();
        if (now0 > limit) {
            f.error = "the session did not end in time";
            break;
        }
        int timeout = 1000;
        for (const Stretch *s : {&off, &plus}) {
            const std::optional<Clock::time_point> next = !s->until ? s->from : s->until;
            if (!s->done && next)
                timeout = std::clamp(int(since(now0, *next)) + 1, 0, timeout);
        }
        pollfd fds[] = {{desktop.descriptor(), POLLIN, 0},
                        {x.descriptor(), POLLIN, 0},
                        {notify, POLLIN, 0},
                        {tollmarkEnd, POLLIN, 0}};
        ::poll(fds, tollmarkEnd >= 0 ? 4 : 3, tollmarkEnd >= 0 ? timeout : std::min(timeout, 5));
        const auto now = Clock::now();
        if (fds[0].revents) {
            desktop.processIncoming();
            const ClientState was = state;
            state = readClient(desktop);
            if (client <= 0 && state.up) {
                const std::string pid = readFile(folder + "/wincim.pid");
                client = pid.empty() ? -1 : pid_t(std::atoi(pid.c_str()));
            }
            if (!was.connected && state.connected)
                appeared = now;
            if (was.inArea && !state.inArea)
                leaveGone = now;
            if (was.connected && !state.connected) {
                disconnectGone = now;
                // The area's Leave went with the connection and its booking is still to come.
                fromArea = leaveGone != Never;
            }
            if (was.up && !state.up)
                clientGone = now;
            if (state.inArea && !plus.from)
                plus.from = now + 3s;
            if ((off.from && !off.done && state.connected) ||
                (plus.from && !plus.done && !state.inArea))
                f.error = "the script moved on before a measurement ended; the start took too long";
        }
        if (fds[1].revents) {
            if (const std::optional<std::string> caption = x.process()) {
                if (*caption == "Off-Line" && offLine == Never) {
                    offLine = now;
                    off.from = now + 3s;
                }
                if (*caption == "Basic" && appeared != Never) {
                    f.basic.push_back(since(appeared, now));
                    appeared = Never;
                }
            }
        }
        if (fds[2].revents) {
            char buffer[4096];
            while (::read(notify, buffer, sizeof buffer) > 0) {
            }
            std::error_code ec;
            const std::uintmax_t size = std::filesystem::file_size(folder + "/home/Tally.lg4", ec);
            const std::uintmax_t now70 = ec ? 0 : size / 70;
            // Each new entry answers the oldest change still waiting for one; an area's entry and
            // the connection's can come in one read.
            for (; records < now70; ++records) {
                if (leaveGone != Never) {
                    f.area.push_back(since(leaveGone, now));
                    leaveGone = Never;
                } else if (disconnectGone != Never) {
                    (fromArea ? f.connectionFromArea : f.connection)
                        .push_back(since(disconnectGone, now));
                    disconnectGone = Never;
                }
            }
        }
        stretchAt(off, now);
        stretchAt(plus, now);
        stretchEnd(off, now, f.off);
        stretchEnd(plus, now, f.plus);
        if (tollmarkEnd < 0 || fds[3].revents) {
            if (const std::optional<int> code =
                    tollmarkProcess->exitCode(tollmarkEnd < 0 ? std::chrono::milliseconds(0)
                                                              : std::chrono::milliseconds(1000))) {
                ended = true;
                if (clientGone != Never)
                    f.ended = since(clientGone, now);
                if (*code != 0)
                    f.error = "tollmark did not end normally";
            }
        }
    }
    if (!f.error.empty() && !off.done)
        f.error += " (off line not measured)";
    if (f.error.empty() && (!off.done || !plus.done))
        f.error = "a measurement did not happen";
    const int leaving = (o.rounds + 1) / 2;
    if (f.error.empty() && (int(f.basic.size()) != o.rounds || int(f.area.size()) != o.rounds ||
                            int(f.connection.size()) != leaving ||
                            int(f.connectionFromArea.size()) != o.rounds - leaving))
        f.error = "not every round was seen: " + std::to_string(f.basic.size()) + " connections, " +
                  std::to_string(f.area.size()) + " areas booked, " +
                  std::to_string(f.connection.size()) + " + " +
                  std::to_string(f.connectionFromArea.size()) + " connections booked";
    if (!ended && tollmarkProcess)
        tollmarkProcess->stop(SIGKILL);
    if (client > 0)
        ::kill(client, SIGKILL);
    desktop.close();
    serverProcess.stop(SIGTERM);
    if (tollmarkEnd >= 0)
        ::close(tollmarkEnd);
    if (notify >= 0)
        ::close(notify);
    if (!f.error.empty()) {
        f.error += "\n--- log of the run:\n" + readFile(log);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return f;
}

// The boxes measured standing open, each in a run of its own.
enum class Box
{
    Limit, // "Meter Maximum has been reached", over the meter as it opens
    Input, // the input box that asks for the client's folder, at the start
    File,  // the file dialog of the log window's "See Logs", opened by key and click
};

// Runs a command to its end with DISPLAY set; answers whether it exited with 0.
bool runCommand(const std::vector<std::string> &command, const std::string &display)
{
    ChildProcess run(command, "/dev/null", {"DISPLAY=" + display});
    return run.exitCode(std::chrono::seconds(30)) == std::optional<int>(0);
}

// tollmark with one box open over it: its figures over o.seconds, from 3 s after the box was
// mapped. The client stays off line meanwhile (there is none behind the input box).
Rest runBox(const std::string &program, Box box, const Options &o, const std::string &display,
            std::string &error)
{
    const int length = static_cast<int>(o.seconds + 0.999) + 60;
    std::string settings;
    if (box == Box::Limit)
        settings = "Meter-Limit=1\r\nMonthly-Basic-Rate=9.95\\\r\n";
    // Behind the input box: a WinCimPath without the client.
    const std::string folder = makeFolder(settings, std::to_string(length) + " exit\n", error,
                                          box == Box::Input ? "none" : "cserve");
    if (folder.empty())
        return {};
    const std::string log = folder + "/log.txt";
    ChildProcess serverProcess({DESKTOP_SERVER, "--socket", folder + "/desktop"},
                               ChildProcess::SharedLog{log});
    const pid_t server = serverProcess.started() ? serverProcess.pid() : -1;
    XWatch x(display);
    std::optional<ChildProcess> tollmarkProcess;
    if (server > 0 && x.ok())
        tollmarkProcess.emplace(std::vector<std::string>{program}, ChildProcess::SharedLog{log},
                                tollmarkEnvironment(folder, display));
    const pid_t tollmark =
        tollmarkProcess && tollmarkProcess->started() ? tollmarkProcess->pid() : -1;
    if (tollmark <= 0)
        error = "could not start the desktop server, the X watch or " + program;

    // Waits for a window of that name on the display.
    auto waitFor = [&](const std::string &name) -> xcb_window_t {
        const auto limit = Clock::now() + 20s;
        while (error.empty() && Clock::now() < limit) {
            x.process();
            if (const xcb_window_t w = x.named(name))
                return w;
            pollfd p{x.descriptor(), POLLIN, 0};
            ::poll(&p, 1, 100);
        }
        if (error.empty())
            error = "no window \"" + name + "\" appeared";
        return 0;
    };
    const char *title = box == Box::Input ? " C:\\Cserve\\Wincim" : "Tollmark4";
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
            std::this_thread::sleep_for(500ms);
            if (!runCommand({"/usr/bin/xdotool", "mousemove", "--window", std::to_string(logWindow),
                             "544", "142", "click", "1"},
                            display))
                error = "xdotool could not click \"See Logs\"";
        }
    }
    Rest figures;
    if (error.empty() && waitFor(title)) {
        std::this_thread::sleep_for(3s);
        const std::string pid = readFile(folder + "/wincim.pid");
        const pid_t client = pid.empty() ? -1 : pid_t(std::atoi(pid.c_str()));
        Stretch stretch;
        const auto start = Clock::now();
        beginStretch(stretch, tollmark, server, client);
        std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
        figures =
            endStretch(stretch, since(start, Clock::now()) / 1000.0, tollmark, server, client);
        x.process();
        if (!x.named(title))
            error = "the box closed before the measurement ended";
        if (client > 0)
            ::kill(client, SIGKILL);
    }
    if (tollmarkProcess)
        tollmarkProcess->stop(SIGKILL);
    serverProcess.stop(SIGTERM);
    if (!error.empty())
        error += "\n--- log of the run:\n" + readFile(log);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return figures;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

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
        if ((a == "--seconds" || a == "--rounds") && i + 1 < argc) {
            char *end = nullptr;
            const double v = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(v >= 1) || v > 3600) {
                std::fprintf(stderr, "tollmark-meter-bench: %s needs a number from 1 to 3600\n",
                             a.c_str());
                return 2;
            }
            if (a == "--seconds")
                o.seconds = v;
            else
                o.rounds = static_cast<int>(v);
            continue;
        }
        if (a == "--reference" && i + 1 < argc) {
            o.reference = argv[++i];
            continue;
        }
        if (!a.empty() && a[0] != '-') {
            o.program = a;
            continue;
        }
        std::fprintf(stderr, "tollmark-meter-bench: unknown option \"%s\" (see --help)\n",
                     VisibleText::escaped(a).c_str());
        return 2;
    }
    for (const std::string &p : {o.program, o.reference}) {
        if (!p.empty() && ::access(p.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "tollmark-meter-bench: %s: %s\n", p.c_str(), std::strerror(errno));
            return 2;
        }
    }
    VirtualDisplay display;
    if (!display.started()) {
        std::fprintf(stderr, "tollmark-meter-bench: %s\n", display.error().c_str());
        return 1;
    }
    std::printf("tollmark-meter-bench: %u processors, load %s at the start\n",
                std::thread::hardware_concurrency(), loadAverage().c_str());
    std::fflush(stdout);
    // The reference first, so that neither program always has the machine's later load.
    std::optional<Figures> reference;
    if (!o.reference.empty())
        reference = run(o.reference, o, display.name());
    Figures figures = run(o.program, o, display.name());
    Figures *runs[] = {reference ? &*reference : nullptr, &figures};
    const std::string *names[] = {&o.reference, &o.program};
    for (int i = 0; i < 2; ++i) {
        Figures *f = runs[i];
        if (!f)
            continue;
        const std::pair<Box, Rest *> boxes[] = {
            {Box::Limit, &f->limitBox}, {Box::Input, &f->inputBox}, {Box::File, &f->fileDialog}};
        for (const auto &[box, into] : boxes) {
            if (f->error.empty())
                *into = runBox(*names[i], box, o, display.name(), f->error);
        }
        if (!f->error.empty()) {
            std::fprintf(stderr, "tollmark-meter-bench: %s: %s\n", names[i]->c_str(),
                         f->error.c_str());
            return 1;
        }
    }
    std::printf("load %s at the end\n", loadAverage().c_str());
    const bool withReference = reference.has_value();
    std::printf("this:      %s\n", o.program.c_str());
    std::printf("reference: %s\n\n",
                withReference ? o.reference.c_str()
                              : "the simulated client beside it, an idle Qt program (the client "
                                "of the off-line stretch for the boxes, before which none runs)");

    const Figures none;
    const Figures &r = withReference ? *reference : none;
    // The states measured, with the client idling beside each (none behind the input box, which
    // comes before the client: the one of the off-line stretch stands in).
    struct State
    {
        const char *what;
        const Rest &mine, &ref, &client;
        const char *wakeGoal;
    };
    const State states[] = {
        {"off line", figures.off, r.off, figures.off, "at most 1"},
        {"connected, inside a \"+\" area", figures.plus, r.plus, figures.plus, "at most 2"},
        {"a message box open", figures.limitBox, r.limitBox, figures.limitBox, "at most 1"},
        {"the input box open", figures.inputBox, r.inputBox, figures.off, "at most 1"},
        {"a file dialog open", figures.fileDialog, r.fileDialog, figures.fileDialog, "at most 1"},
    };
    std::printf("processor time over wall time, %.0f s each, tollmark + tollmark-desktop:\n",
                o.seconds);
    std::printf("  %s%s%s%sgoal\n", padded("", 30).c_str(), padded("this", 26).c_str(),
                padded("reference", 26).c_str(), padded("ratio", 7).c_str());
    for (const State &st : states) {
        const double mine = 100 * (st.mine.tollmark + st.mine.server);
        const double ref =
            withReference ? 100 * (st.ref.tollmark + st.ref.server) : 100 * st.client.client;
        std::printf("  %s%s%s%s%s\n", padded(st.what, 30).c_str(),
                    padded(format("%.3f %% (%.3f + %.3f)", mine, 100 * st.mine.tollmark,
                                  100 * st.mine.server),
                           26)
                        .c_str(),
                    padded(withReference ? format("%.3f %% (%.3f + %.3f)", ref,
                                                  100 * st.ref.tollmark, 100 * st.ref.server)
                                         : format("%.3f %%", ref),
                           26)
                        .c_str(),
                    padded(ref > 0 ? format("%.3f", mine / ref) : "-", 7).c_str(),
                    withReference ? "" : "at most the client's");
    }
    std::printf("\nwake-ups a second of tollmark (voluntary context switches, all threads), %.0f s "
                "each:\n",
                o.seconds);
    std::printf("  %s%s%s%sgoal\n", padded("", 30).c_str(), padded("this", 12).c_str(),
                padded("reference", 12).c_str(), padded("ratio", 7).c_str());
    for (const State &st : states) {
        const double ref = withReference ? st.ref.tollmarkWakes : st.client.clientWakes;
        std::printf("  %s%s%s%s%s\n", padded(st.what, 30).c_str(),
                    padded(format("%.2f", st.mine.tollmarkWakes), 12).c_str(),
                    padded(format("%.2f", ref), 12).c_str(),
                    padded(ref > 0 ? format("%.3f", st.mine.tollmarkWakes / ref) : "-", 7).c_str(),
                    st.wakeGoal);
    }

    std::printf("\nreactions over %d rounds, median / worst:\n", o.rounds);
    std::printf("  %s%s%s%sgoal\n", padded("", 50).c_str(), padded("this", 20).c_str(),
                padded(withReference ? "reference" : "", 20).c_str(),
                padded(withReference ? "ratio" : "", 7).c_str());
    auto delayLine = [&](const char *what, const std::vector<double> &mine,
                         const std::vector<double> &ref, const char *goal) {
        std::string line = "  " + padded(what, 50) +
                           padded(format("%.1f / %.1f ms", median(mine), worst(mine)), 20);
        line += padded(withReference ? format("%.1f / %.1f ms", median(ref), worst(ref)) : "", 20);
        line += padded(
            withReference && median(ref) > 0 ? format("%.3f", median(mine) / median(ref)) : "", 7);
        std::printf("%s%s\n", line.c_str(), goal);
    };
    delayLine("caption \"Basic\" after \"Disconnect\" appeared", figures.basic, r.basic,
              "within 100 ms");
    delayLine("area booked after its \"Leave\" went", figures.area, r.area, "within 1500 ms");
    delayLine("connection booked after \"Disconnect\" went", figures.connection, r.connection,
              "within 1000 ms");
    delayLine("  the same, disconnected inside the area", figures.connectionFromArea,
              r.connectionFromArea, "");
    std::vector<double> end, refEnd;
    if (figures.ended)
        end.push_back(*figures.ended);
    if (r.ended)
        refEnd.push_back(*r.ended);
    delayLine("tollmark ended after the client's windows went", end, refEnd, "");
    return 0;
}
