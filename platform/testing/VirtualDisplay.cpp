// VirtualDisplay: starting Xvfb on a free display and learning its number.
#include "platform/testing/VirtualDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tollmark {

namespace {
constexpr int displayFd = 3;   // where the server writes the number it took
constexpr int readyMs = 60000; // bound on the server's start; it measures nothing
} // namespace

VirtualDisplay::VirtualDisplay(int width, int height, const std::string &authFile)
{
    // A server that ends at once without naming its display lost a race for a display number
    // with another starting at the same moment (the machine's other test programs): the next one
    // takes another number.
    for (int attempt = 0; attempt < 3 && !started(); ++attempt)
        if (!start(width, height, authFile))
            return;
}

bool VirtualDisplay::start(int width, int height, const std::string &authFile)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(displayFd);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // Only async-signal-safe calls from here to exec.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        if (fds[1] == displayFd)
            ::fcntl(displayFd, F_SETFD, 0);
        else
            ::dup2(fds[1], displayFd);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // -noreset: by default the server starts afresh whenever its last client leaves, and
        // turns away a program that connects meanwhile. The tests' xdotool calls come and go
        // while the program under test starts, so that moment comes often.
        const char *argv[] = {"Xvfb",     "-displayfd",   fd.c_str(),  "-screen",
                              "0",        screen.c_str(), "-nolisten", "tcp",
                              "-noreset", nullptr,        nullptr,     nullptr};
        if (!authFile.empty()) {
            argv[9] = "-auth";
            argv[10] = authFile.c_str();
        }
        ::execvp("Xvfb", const_cast<char *const *>(argv));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (m_pid < 0) {
        m_error = std::string("fork: ") + std::strerror(errno);
        ::close(fds[0]);
        return false;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, readyMs) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (c != '\n' || number.empty()) {
        m_error = "Xvfb did not start (is the package xvfb installed?)";
        int status = 0;
        const bool ended = ::waitpid(m_pid, &status, WNOHANG) == m_pid;
        if (!ended) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
        // Not installed (the exec failed) or silent past the bound: no second try.
        return ended && !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    }
    m_name = ":" + number;
    return true;
}

VirtualDisplay::~VirtualDisplay()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}

} // namespace tollmark
