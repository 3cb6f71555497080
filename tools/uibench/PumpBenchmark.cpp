// tollmark-bench-pump: the processor share of a loop that polls through the Qt event pump.
//
// Usage: tollmark-bench-pump [--help] [SECONDS [IDLE_MICROSECONDS]]
// Polls DoEvents for the given wall time (default 3 s) with one visible window and nothing to
// do, as the meter loop does between readings, and prints the CPU time used over the wall time
// (getrusage), the number of calls and the mean time of a call. A share near 100 % would mean
// the loop spins a core.
#include "ui/QtEventPump.h"
#include "ui/ToolkitMessages.h"

#include <QApplication>
#include <QWidget>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

using namespace tollmark;

namespace {

const char usage[] = R"(Usage: tollmark-bench-pump [--help] [SECONDS [IDLE_MICROSECONDS]]

Polls the Qt event pump for SECONDS of wall time (default 3, at most 3600) with one window
shown and nothing to do, as the meter loop does between readings, and prints the processor time
used over the wall time, the number of calls and the mean time of a call. IDLE_MICROSECONDS is
how long a call that finds nothing to do sleeps (default 1000, at most 1000000).

  --help   show this text and exit
)";

// A whole decimal number, or a decimal with a fraction when `fraction` is set, from `low` to
// `high`; false for anything else.
bool readNumber(const char *text, bool fraction, double low, double high, double &value)
{
    char *end = nullptr;
    errno = 0;
    const double v =
        fraction ? std::strtod(text, &end) : static_cast<double>(std::strtol(text, &end, 10));
    if (end == text || *end != '\0' || errno != 0 || !(v >= low && v <= high))
        return false;
    value = v;
    return true;
}

double cpuSeconds()
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    return static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
           static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    quietToolkitMessages();
    double seconds = 3.0;
    double idle = 1000;
    int numbers = 0;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (options && std::strcmp(arg, "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (options && std::strcmp(arg, "--") == 0) {
            options = false;
            continue;
        }
        if (options && arg[0] == '-' && arg[1] != '\0' &&
            !std::isdigit(static_cast<unsigned char>(arg[1]))) {
            std::fprintf(stderr, "tollmark-bench-pump: unknown option '%s' (see --help)\n", arg);
            return 2;
        }
        if (numbers == 2) {
            std::fprintf(stderr,
                         "tollmark-bench-pump: two numbers at most, not also '%s' (see --help)\n",
                         arg);
            return 2;
        }
        const bool ok = numbers == 0 ? readNumber(arg, true, 0.001, 3600, seconds)
                                     : readNumber(arg, false, 0, 1000000, idle);
        if (!ok) {
            std::fprintf(stderr, "tollmark-bench-pump: '%s' is not %s (see --help)\n", arg,
                         numbers == 0 ? "a number of seconds from 0.001 to 3600"
                                      : "a whole number of microseconds from 0 to 1000000");
            return 2;
        }
        ++numbers;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QtEventPump pump(static_cast<int>(idle));
    QWidget window;
    window.resize(200, 100);
    window.show();
    for (int i = 0; i < 10; ++i)
        pump.DoEvents();

    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    long long calls = 0;
    double wall = 0;
    do {
        pump.DoEvents();
        ++calls;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (wall < seconds);
    const double cpu = cpuSeconds() - cpuStart;
    std::printf("wall %.2f s, cpu %.3f s, share %.1f %%, %lld calls, %.1f us per call\n", wall, cpu,
                100.0 * cpu / wall, calls, 1e6 * wall / static_cast<double>(calls));
    return 0;
}
