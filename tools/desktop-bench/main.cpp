// tollmark-desktop-bench: round-trip times of window queries through a real desktop server.
#include "platform/desktop/DesktopClient.h"
#include "platform/desktop/DesktopPaths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace tollmark;
using Clock = std::chrono::steady_clock;

namespace {

double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Figures
{
    double median, p90, p99;
};

Figures figuresOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        return samples[static_cast<std::size_t>(q * double(samples.size() - 1))];
    };
    return {at(0.5), at(0.9), at(0.99)};
}

} // namespace

int main(int argc, char **argv)
{
    int queries = argc > 1 ? std::atoi(argv[1]) : 20000;
    int scans = argc > 2 ? std::atoi(argv[2]) : 2000;
    if (queries < 1 || scans < 1) {
        std::fprintf(stderr, "usage: tollmark-desktop-bench [QUERIES] [SCANS]\n");
        return 2;
    }
    std::string server = DesktopPaths::serverProgram();
    if (server.empty()) {
        std::fprintf(
            stderr,
            "tollmark-desktop-bench: tollmark-desktop not found; set TOLLMARK_DESKTOP_SERVER\n");
        return 1;
    }
    char folderTemplate[] = "/tmp/tollmark-bench-XXXXXX";
    if (!::mkdtemp(folderTemplate)) {
        std::perror("tollmark-desktop-bench: mkdtemp");
        return 1;
    }
    std::string folder = folderTemplate;
    std::string socket = folder + "/desktop";

    // A foreground server of our own, ended when we are done.
    std::vector<std::string> args{server, "--socket", socket};
    std::vector<char *> argv2;
    for (std::string &a : args)
        argv2.push_back(a.data());
    argv2.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, server.c_str(), nullptr, nullptr, argv2.data(), environ) != 0) {
        std::perror("tollmark-desktop-bench: posix_spawn");
        return 1;
    }
    DesktopClient::Options o;
    o.socketPath = socket;
    o.startServer = false;
    DesktopClient owner, observer;
    Status s = Status::failure("the server did not come up");
    for (int i = 0; i < 500 && !s; ++i) {
        o.programName = "bench-owner";
        s = owner.open(o);
        if (!s)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    o.programName = "bench-observer";
    if (s)
        s = observer.open(o);
    int rc = 0;
    if (!s) {
        std::fprintf(stderr, "tollmark-desktop-bench: %s\n", s.message().c_str());
        rc = 1;
    } else {
        // The client's window tree as the meter sees it: a ribbon of 18 children.
        Hwnd main = owner.CreateWindow(0, "Cim:Main", "Compuserve Information Manager", 0x16CF0000);
        Hwnd ribbon = owner.CreateWindow(main, "RibbonClass", "", WS_CHILD | WS_VISIBLE);
        for (int i = 0; i < 18; ++i)
            owner.CreateWindow(ribbon, i == 0 ? "Static" : "Button",
                               i == 0 ? "Basic Services" : "Button " + std::to_string(i),
                               WS_CHILD | WS_VISIBLE);
        Hwnd first = observer.GetWindow(ribbon, GW_CHILD);
        char buffer[256];

        for (int i = 0; i < 1000; ++i) // warm up
            observer.GetWindowText(first, buffer, sizeof buffer);
        std::vector<double> single;
        single.reserve(static_cast<std::size_t>(queries));
        for (int i = 0; i < queries; ++i) {
            auto t0 = Clock::now();
            observer.GetWindowText(first, buffer, sizeof buffer);
            single.push_back(micros(Clock::now() - t0));
        }
        std::vector<double> scan, pausedScan;
        int seen = 0;
        for (int i = 0; i < scans + 300; ++i) {
            // The last ones each come after a pause, as the meter's scans do.
            bool paused = i >= scans;
            if (paused)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            auto t0 = Clock::now();
            seen = 0;
            for (Hwnd w = observer.GetWindow(ribbon, GW_CHILD); w;
                 w = observer.GetWindow(w, GW_HWNDNEXT)) {
                observer.GetWindowText(w, buffer, sizeof buffer);
                ++seen;
            }
            (paused ? pausedScan : scan).push_back(micros(Clock::now() - t0));
        }
        // The first query after a pause finds the server asleep.
        std::vector<double> cold;
        for (int i = 0; i < 300; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            auto t0 = Clock::now();
            observer.GetWindowText(first, buffer, sizeof buffer);
            cold.push_back(micros(Clock::now() - t0));
        }
        Figures q = figuresOf(single), r = figuresOf(scan), c = figuresOf(cold),
                ps = figuresOf(pausedScan);
        std::printf("first query after a 2 ms pause (300 queries): median %.1f us, p90 %.1f us\n",
                    c.median, c.p90);
        std::printf("GetWindowText round trip (%d queries): median %.1f us, p90 %.1f us, p99 %.1f "
                    "us  (goal: under 20 us)\n",
                    queries, q.median, q.p90, q.p99);
        std::printf("ribbon scan, %d children, GetWindowText + GetWindow each (%d scans): median "
                    "%.1f us, p90 %.1f us, "
                    "p99 %.1f us  (goal: under 1000 us)\n",
                    seen, scans, r.median, r.p90, r.p99);
        std::printf("ribbon scan after a 2 ms pause (300 scans): median %.1f us, p90 %.1f us  "
                    "(goal: under 1000 us)\n",
                    ps.median, ps.p90);
        if (seen != 18 || !observer.isConnected()) {
            std::fprintf(stderr, "tollmark-desktop-bench: the scan saw %d children, not 18\n",
                         seen);
            rc = 1;
        }
    }
    owner.close();
    observer.close();
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return rc;
}
