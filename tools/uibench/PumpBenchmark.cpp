// tollmark-bench-pump: the processor share and the wake-ups of a loop that polls through the pump.
//
// Usage: tollmark-bench-pump [--help] [SECONDS]
// With one visible window and nothing to do, polls for the given wall time (default 3 s) three
// ways: DoEvents alone, as a loop without a rest does; each look resting in a PollRest, as the
// meter's loops do; and, for reference, the toolkit's event processing called without ever
// sleeping. For each it prints the processor time over the wall time (getrusage), the voluntary
// context switches a second (each one a wake-up) and the number of looks.
#include "platform/testing/NumberOption.h"
#include "ui/QtEventPump.h"
#include "ui/ToolkitMessages.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWidget>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/resource.h>

using namespace tollmark;

namespace {

const char usage[] = R"(Usage: tollmark-bench-pump [--help] [SECONDS]

Polls with one window shown and nothing to do for SECONDS of wall time each (default 3, at most
3600) three ways: DoEvents alone, each look resting in a PollRest (the meter's way), and the
toolkit's event processing without ever sleeping (the reference). Prints for each the processor
time used over the wall time, the wake-ups a second and the number of looks.

  --help   show this text and exit
)";

struct Usage
{
    double cpu = 0;
    long wakeups = 0;
};

Usage usageNow()
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    return {static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6,
            used.ru_nvcsw};
}

void measure(const char *way, double seconds, const std::function<void()> &look)
{
    const auto start = std::chrono::steady_clock::now();
    const Usage before = usageNow();
    long long looks = 0;
    double wall = 0;
    do {
        look();
        ++looks;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (wall < seconds);
    const Usage after = usageNow();
    std::printf("%-10s wall %.2f s, share %.3f %%, %.1f wake-ups a second, %lld looks\n", way, wall,
                100.0 * (after.cpu - before.cpu) / wall,
                static_cast<double>(after.wakeups - before.wakeups) / wall, looks);
}

} // namespace

int main(int argc, char **argv)
{
    quietToolkitMessages();
    double seconds = 3.0;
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
        if (numbers == 1) {
            std::fprintf(stderr,
                         "tollmark-bench-pump: one number at most, not also '%s' (see --help)\n",
                         arg);
            return 2;
        }
        if (!readNumber(arg, 0.001, 3600, seconds)) {
            std::fprintf(stderr,
                         "tollmark-bench-pump: '%s' is not a number of seconds from 0.001 to 3600 "
                         "(see --help)\n",
                         arg);
            return 2;
        }
        ++numbers;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QtEventPump pump;
    QWidget window;
    window.resize(200, 100);
    window.show();
    for (int i = 0; i < 10; ++i)
        pump.DoEvents();

    measure("DoEvents", seconds, [&] { pump.DoEvents(); });
    // Bounded so that the loop looks at the clock now and then; nothing else wakes it.
    PollRest rest(pump, std::chrono::milliseconds(1000));
    measure("PollRest", seconds, [&] {
        rest();
        pump.DoEvents();
    });
    measure("spinning", seconds, [&] {
        QCoreApplication::sendPostedEvents();
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
    });
    return 0;
}
