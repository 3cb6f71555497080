// ProcessSession: starting the desktop, tollmark and the client, and acting on the display.
#include "tests/proof/ProcessSession.h"

#include "platform/testing/Eventually.h"
#include "platform/testing/SanitizerSuppressions.h"
#include "platform/testing/SocketProbe.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tollmark {

namespace {

// Used as both user and group when files change owner, and it has to equal the 65534 that asUser()
// hands to setpriv; otherwise the programs would run as one user and the files belong to another.
constexpr int Nobody = 65534;

bool root()
{
    return ::geteuid() == 0;
}

} // namespace

// The paths in the initializer list are built from `folder`, which works because the header
// declares `folder` ahead of them.
ProcessSession::ProcessSession()
    : socket(folder.str() + "/run/desktop"), home(folder.path() / "home"),
      win(folder.path() / "win")
{
    // In the sanitizer build: the X keyboard library copies names with strndup out of buffers
    // that hold no NUL, which is allowed but which strict string checks take for an overflow.
    // Tollmark and the client it starts, which inherit this, run without them.
    withoutStrictStringChecks();
    // This overload throws on failure, so a folder that cannot be made ends the constructor with
    // an exception and does not show up in problem().
    for (const char *dir : {"win", "home", "run", "cserve", "user"})
        std::filesystem::create_directories(folder.path() / dir);
    ::chmod((folder.path() / "run").c_str(), 0700);
    // The client raises the file-size limit a test may set for tollmark: only tollmark's own
    // writes are meant to meet it.
    folder.write("cserve/wincim.exe", "#!/bin/sh\nulimit -f unlimited\necho $$ > '" + folder.str() +
                                          "/wincim.pid'\nexec '" WINCIM_EXE "' \"$@\"\n");
    ::chmod((folder.path() / "cserve" / "wincim.exe").c_str(), 0755);
    if (!m_screen.started())
        m_problem = m_screen.error();
}

ProcessSession::~ProcessSession()
{
    // Whatever the programs made stays removable by the test's folder.
    std::error_code ec;
    // The body runs while `folder` still exists, and a test may have taken the write permission
    // from `win`. Errors go into `ec`, since a destructor must not throw.
    if (m_ordinaryUser)
        std::filesystem::permissions(win, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
}

// Call it before starting any program, because asUser() looks at the flag at each start. Files the
// test makes afterwards still belong to root and need giveToUser().
void ProcessSession::runAsOrdinaryUser()
{
    m_ordinaryUser = true;
    if (!root())
        return;
    ::chown(folder.path().c_str(), Nobody, Nobody);
    // The iterator does not yield the top folder itself, hence the separate chown before it.
    // lchown changes a symbolic link and not the file it points to.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder.path()))
        ::lchown(entry.path().c_str(), Nobody, Nobody);
}

void ProcessSession::giveToUser(const std::string &relative) const
{
    if (m_ordinaryUser && root())
        ::lchown((folder.path() / relative).c_str(), Nobody, Nobody);
}

std::vector<std::string> ProcessSession::asUser(std::vector<std::string> command) const
{
    if (!m_ordinaryUser || !root())
        return command;
    // Without --clear-groups root's supplementary groups would stay and could still open files to
    // the program. The "--" keeps the command's own options from being read as setpriv's.
    std::vector<std::string> full = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                     "--clear-groups", "--"};
    full.insert(full.end(), command.begin(), command.end());
    return full;
}

bool ProcessSession::startDesktop()
{
    m_server = std::make_unique<ChildProcess>(asUser({DESKTOP_SERVER, "--socket", socket}),
                                              folder.str() + "/server.log");
    // A started process need not be listening yet, so the socket is probed until it accepts.
    return eventually([&] { return acceptsConnections(socket); });
}

// The command nests from the outside in: setpriv if needed, then `prefix`, then tollmark. It
// returns without waiting for a window; callers use appears() for that.
std::unique_ptr<ChildProcess> ProcessSession::startTollmark(const std::string &logName,
                                                            const std::vector<std::string> &prefix)
{
    std::vector<std::string> command = prefix;
    command.push_back(TOLLMARK_EXE);
    std::vector<std::string> environment = {
        "DISPLAY=" + m_screen.name(), "QT_QPA_PLATFORM=xcb",
        "WINDIR=" + win.string(),     "TOLLMARK_HOME=" + home.string(),
        "TOLLMARK_DESKTOP=" + socket, "XDG_RUNTIME_DIR=" + folder.str() + "/run"};
    if (m_ordinaryUser) {
        // A home of its own, where the toolkit may keep its caches.
        environment.push_back("HOME=" + folder.str() + "/user");
        // Set as well because it takes precedence over HOME wherever it is defined.
        environment.push_back("XDG_CACHE_HOME=" + folder.str() + "/user/.cache");
    }
    return std::make_unique<ChildProcess>(asUser(command), folder.str() + "/" + logName,
                                          environment);
}

// `settings` follows the client's path directly, so its lines belong to [Startup] unless it opens
// a section of its own.
void ProcessSession::writeSettings(const std::string &settings) const
{
    folder.write("win/Tollmark.Ini", "[Startup]\r\nStart-OPT=B\r\nWinCimPath=" + folder.str() +
                                         "/cserve\r\n" + settings);
    giveToUser("win/Tollmark.Ini");
}

bool ProcessSession::typeIntoDesktop(const std::string &keys)
{
    ChildProcess spy(asUser({SPY_EXE, "--socket", socket, "--keys", keys}),
                     folder.str() + "/spy.log");
    // A spy still running after ten seconds has no exit code, which compares unequal to 0 and so
    // counts as a failure.
    return spy.exitCode(std::chrono::seconds(10)) == std::optional<int>(0);
}

// The arguments become part of a command line. Callers put patterns and texts in single quotes, so
// these must not contain one.
std::string ProcessSession::xdotool(const std::string &arguments) const
{
    return commandOutput("DISPLAY=" + m_screen.name() + " xdotool " + arguments);
}

std::optional<std::string> ProcessSession::window(const std::string &titlePattern) const
{
    // The anchors keep "Basic" from matching a longer caption. A pattern with a top-level "|"
    // would need parentheses, or each anchor would bind to one alternative only.
    const std::string ids = xdotool("search --onlyvisible --name '^" + titlePattern + "$'");
    if (ids.empty())
        return std::nullopt;
    return ids.substr(0, ids.find('\n'));
}

bool ProcessSession::appears(const std::string &titlePattern, std::chrono::milliseconds limit) const
{
    return eventually([&] { return window(titlePattern).has_value(); }, limit,
                      std::chrono::milliseconds(20));
}

// True means that the window was found and the key sent off; xdotool's result is not looked at, so
// a test proves the effect by what appears next.
bool ProcessSession::press(const std::string &titlePattern, const std::string &key) const
{
    if (!appears(titlePattern))
        return false;
    xdotool("windowfocus --sync " + *window(titlePattern) + " key " + key);
    return true;
}

bool ProcessSession::typeInto(const std::string &titlePattern, const std::string &text) const
{
    if (!appears(titlePattern))
        return false;
    // "type" has to come last in the chain, since xdotool takes the arguments after it as text.
    xdotool("windowfocus --sync " + *window(titlePattern) + " key ctrl+a type '" + text + "'");
    return true;
}

bool ProcessSession::click(const std::string &titlePattern, int border, int xTwips,
                           int yTwips) const
{
    if (!appears(titlePattern))
        return false;
    // Twips become whole pixels by integer division, and 20 pixels are added for the caption bar.
    // With border 1, the point 8150, 2235 gives x = 1 + 543 = 544 and y = 1 + 20 + 149 = 170.
    xdotool("mousemove --sync --window " + *window(titlePattern) + " " +
            std::to_string(border + xTwips / 15) + " " + std::to_string(border + 20 + yTwips / 15) +
            " click 1");
    return true;
}

void ProcessSession::screenshot(const std::string &name) const
{
    const char *shots = std::getenv("TOLLMARK_TEST_SCREENSHOTS");
    if (!shots || !*shots)
        return;
    commandOutput("xwd -root -silent -display " + m_screen.name() + " -out '" + std::string(shots) +
                  "/" + name + ".xwd'");
}

int ProcessSession::clientPid() const
{
    // The wrapper notes its own id and then execs the client, which keeps that id. A file not yet
    // written reads as empty and gives -1; the file stays after the client has ended.
    const std::string pid = folder.read("wincim.pid");
    return pid.empty() ? -1 : std::atoi(pid.c_str());
}

void ProcessSession::killClient(int signal) const
{
    // The check matters: kill() with -1 would signal every process the test may signal, and with 0
    // its own process group.
    if (clientPid() > 0)
        ::kill(clientPid(), signal);
}

void ProcessSession::killDesktop(int signal)
{
    if (m_server)
        m_server->stop(signal);
}

} // namespace tollmark
