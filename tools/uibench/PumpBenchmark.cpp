// tollmark-bench-pump: the processor share of a loop that polls through the Qt event pump.
//
// Usage: tollmark-bench-pump [SECONDS [IDLE_MICROSECONDS]]
// Polls DoEvents for the given wall time (default 3 s) with one visible window and nothing to
// do, as the meter loop does between readings, and prints the CPU time used over the wall time
// (getrusage), the number of calls and the mean time of a call. A share near 100 % would mean
// the loop spins a core.
#include "ui/QtEventPump.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace tollmark;

namespace {
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    QtEventPump pump = argc > 2 ? QtEventPump(std::atoi(argv[2])) : QtEventPump();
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
