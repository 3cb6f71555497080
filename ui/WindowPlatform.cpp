// WindowPlatform: QT_QPA_PLATFORM under Wayland, and a first connection to the display.
#include "ui/WindowPlatform.h"

#include <QByteArray>
#include <QtGlobal>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tollmark {

namespace {

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The platform's name as the toolkit reads it: up to the first colon (options follow it).
std::string platformName()
{
    const std::string chosen = env("QT_QPA_PLATFORM");
    return chosen.substr(0, chosen.find(':'));
}

std::string xcbProblem()
{
    const std::string display = env("DISPLAY");
    if (display.empty())
        return "no X display is named (DISPLAY is not set" +
               std::string(env("WAYLAND_DISPLAY").empty()
                               ? ")"
                               : "; under Wayland the program runs through XWayland, which the "
                                 "session has not started)");
    // A server that answers and turns the program away (another user's display, no key to it)
    // gives its reason, which the X library writes to the standard error itself: taken in here,
    // it goes into the one line the program says.
    std::string refusal;
    const int savedError = ::dup(STDERR_FILENO);
    int reason[2] = {-1, -1};
    const bool catching = savedError >= 0 && ::pipe2(reason, O_CLOEXEC | O_NONBLOCK) == 0 &&
                          ::dup2(reason[1], STDERR_FILENO) >= 0;
    xcb_connection_t *c = xcb_connect(display.c_str(), nullptr);
    const int error = xcb_connection_has_error(c);
    xcb_disconnect(c);
    if (savedError >= 0) {
        ::dup2(savedError, STDERR_FILENO);
        ::close(savedError);
    }
    if (reason[1] >= 0)
        ::close(reason[1]);
    if (catching) {
        char buffer[512];
        ssize_t n = 0;
        while ((n = ::read(reason[0], buffer, sizeof buffer)) > 0)
            refusal.append(buffer, static_cast<std::size_t>(n));
    }
    if (reason[0] >= 0)
        ::close(reason[0]);
    while (!refusal.empty() && std::isspace(static_cast<unsigned char>(refusal.back())))
        refusal.pop_back();
    for (char &ch : refusal)
        if (ch == '\n' || ch == '\r')
            ch = ' ';
    if (!error)
        return {};
    return "cannot open the X display \"" + display + "\" (" +
           (error == XCB_CONN_CLOSED_EXT_NOTSUPPORTED ? "an extension is missing"
            : error == XCB_CONN_CLOSED_PARSE_ERR      ? "not a display name"
            : error == XCB_CONN_CLOSED_INVALID_SCREEN ? "no such screen"
            : !refusal.empty() ? "the X server refused the connection: " + refusal
                               : std::string("the X server does not answer")) +
           ")";
}

std::string waylandProblem()
{
    std::string name = env("WAYLAND_DISPLAY");
    if (name.empty())
        name = "wayland-0";
    std::string path = name;
    if (name.front() != '/') {
        const std::string runtime = env("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return "cannot open the Wayland display \"" + name + "\" (XDG_RUNTIME_DIR is not set)";
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return "cannot open the Wayland display \"" + name + "\" (its path is too long)";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "cannot open the Wayland display \"" + name + "\" (" + std::strerror(errno) + ")";
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    const int error = errno;
    ::close(fd);
    if (connected)
        return {};
    return "cannot open the Wayland display \"" + name + "\" (" + std::strerror(error) + ")";
}

// The toolkit's X platform leaves shared memory alone wherever this is set, whatever its value.
const char NoSharedMemory[] = "QT_XCB_NO_MITSHM";

} // namespace

void chooseWindowPlatform()
{
    if (env("QT_QPA_PLATFORM").empty() && !env("WAYLAND_DISPLAY").empty())
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

std::string displayProblem(const std::string &program, const std::string &withoutDisplay)
{
    const std::string platform = platformName();
    std::string problem;
    // Without a choice the toolkit takes X here (Wayland only where the session says so, which
    // chooseWindowPlatform has turned into X).
    if (platform.empty() || platform == "xcb")
        problem = xcbProblem();
    else if (platform == "wayland" || platform == "wayland-egl")
        problem = waylandProblem();
    if (problem.empty())
        return {};
    return program + ": " + problem + "; " + withoutDisplay;
}

bool sendPixelsInRequests()
{
    // Through the toolkit's own guard of the environment, which its threads read under.
    if (qEnvironmentVariableIsSet(NoSharedMemory))
        return false;
    return qputenv(NoSharedMemory, QByteArrayLiteral("1"));
}

void endPixelChoice(bool made)
{
    if (made)
        qunsetenv(NoSharedMemory);
}

} // namespace tollmark
