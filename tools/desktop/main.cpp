// tollmark-desktop: the desktop window server that Tollmark, the client and the spy share.
#include "DesktopServer.h"

#include "platform/desktop/DesktopPaths.h"
#include "platform/desktop/VisibleText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <unistd.h>

using namespace tollmark;

namespace {

const char Usage[] =
    "usage: tollmark-desktop [--socket PATH] [--background] [--idle-exit SECONDS]\n"
    "                        [--key-timeout SECONDS] [--max-windows N] [--max-text BYTES]\n"
    "  Without --socket it listens on the default path and runs in the background;\n"
    "  with --socket it runs in the foreground unless --background is given.\n"
    "  --idle-exit    how long to stay once the last program left (10)\n"
    "  --key-timeout  how long a program may take over keystrokes (5, at most 5)\n"
    "  --max-windows  the windows one program may hold (16384)\n"
    "  --max-text     the bytes of class names and texts one program may hold (1048576)\n"
    "  --help         this text\n";

bool parseCount(const char *text, std::size_t &out)
{
    char *end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || *text == '-' || errno != 0 || v > (1ULL << 40))
        return false;
    out = static_cast<std::size_t>(v);
    return true;
}

bool parseSeconds(const char *text, std::chrono::milliseconds &out)
{
    char *end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= 0) || v > 86400)
        return false;
    out = std::chrono::milliseconds(static_cast<long long>(v * 1000));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Whatever the starter left open (a GUI program has many descriptors) is not ours.
    ::close_range(3, ~0U, 0);
    // The programs' buffers come and go in sizes up to megabytes. Each one of them is mapped by
    // itself and given back whole when it goes, so that the server's memory follows what the
    // programs hold now (its budget) and not the most it has ever held.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    DesktopServer::Options options;
    bool background = true;
    bool explicitBackground = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if ((a == "--socket" || a == "--idle-exit" || a == "--key-timeout" ||
             a == "--max-windows" || a == "--max-text") &&
            !hasValue) {
            std::fprintf(stderr, "tollmark-desktop: option %s needs a value (see --help)\n",
                         a.c_str());
            return 2;
        }
        if (a == "--socket") {
            options.socketPath = argv[++i];
        } else if (a == "--background") {
            explicitBackground = true;
        } else if (a == "--idle-exit") {
            if (!parseSeconds(argv[++i], options.idleExit)) {
                std::fprintf(stderr, "tollmark-desktop: --idle-exit needs a number of seconds\n");
                return 2;
            }
        } else if (a == "--key-timeout") {
            // Programs wait 7 s for the answer to their keystrokes; the server must answer first.
            if (!parseSeconds(argv[++i], options.keyTimeout) ||
                options.keyTimeout >
                    std::chrono::milliseconds(DesktopLimits::KeyTimeoutMilliseconds)) {
                std::fprintf(stderr,
                             "tollmark-desktop: --key-timeout needs a number of seconds up to 5\n");
                return 2;
            }
        } else if (a == "--max-windows" || a == "--max-text") {
            if (!parseCount(argv[++i],
                            a == "--max-windows" ? options.maxWindows : options.maxTextBytes)) {
                std::fprintf(stderr, "tollmark-desktop: %s needs a whole number\n", a.c_str());
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "tollmark-desktop: unknown option \"%s\" (see --help)\n",
                         VisibleText::escaped(a).c_str());
            return 2;
        }
    }
    if (!options.socketPath.empty())
        background = explicitBackground;
    else
        options.socketPath = DesktopPaths::defaultSocketPath();

    // In the background the server lives in a detached child; the starter waits until that child
    // listens (or failed to), and its pid is the one peers see.
    int ready[2] = {-1, -1};
    if (background) {
        if (::pipe(ready) != 0) {
            std::perror("tollmark-desktop: pipe");
            return 1;
        }
        pid_t pid = ::fork();
        if (pid < 0) {
            std::perror("tollmark-desktop: fork");
            return 1;
        }
        if (pid > 0) {
            ::close(ready[1]);
            char result = 1;
            ssize_t n = ::read(ready[0], &result, 1);
            ::_exit(n == 1 ? result : 1);
        }
        ::close(ready[0]);
        ::setsid();
        // Detached, it must not hold on to its starter's terminal or pipes (a test runner waits
        // for those to close); its log lines go to a file beside the socket.
        int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::close(null);
        }
    }

    DesktopServer server(options);
    Status listening = server.listen();
    if (!listening)
        std::fprintf(stderr, "tollmark-desktop: %s\n", listening.message().c_str());
    if (background) {
        if (listening) {
            std::string logPath = options.socketPath + ".log";
            int logFile = ::open(logPath.c_str(),
                                 O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
            ::dup2(logFile >= 0 ? logFile : 1, 2);
            if (logFile >= 0)
                ::close(logFile);
        }
        char result = listening ? 0 : 1;
        [[maybe_unused]] ssize_t n = ::write(ready[1], &result, 1);
        ::close(ready[1]);
    }
    if (!listening)
        return 1;
    return server.run();
}
