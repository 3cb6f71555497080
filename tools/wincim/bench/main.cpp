// wincim-documents-bench: how long the simulated client takes to open thousands of documents at
// once, and how long it keeps a keystroke waiting meanwhile.
#include "platform/desktop/DesktopClient.h"
#include "platform/desktop/DesktopPaths.h"
#include "platform/testing/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace tollmark;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char *Usage =
    "usage: wincim-documents-bench [--wincim PATH] [COUNT...]\n"
    "  Starts a desktop server and, for each COUNT (default 1000 4000 8000), wincim.exe with a\n"
    "  script that opens COUNT documents at second 0; prints how long until all of them are on\n"
    "  the desktop and the slowest keystroke answer meanwhile, beside an empty client's figures.\n"
    "  --wincim PATH  the client to measure (default: wincim.exe of this build)\n";

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The programs run offscreen, whatever display the bench has.
const std::vector<std::string> Offscreen = {"QT_QPA_PLATFORM=offscreen"};

std::string textOf(DesktopClient &desktop, Hwnd w)
{
    char buffer[64] = {};
    desktop.GetWindowText(w, buffer, sizeof buffer);
    return buffer;
}

struct Run
{
    double ready = 0;      // ms from start until the main window has its children
    double published = 0;  // ms from start until the last document is on top
    double slowestKey = 0; // ms, the slowest keystroke answered meanwhile
    double medianKey = 0;  // ms
    int unanswered = 0;    // keystrokes the desktop gave up on (5 s)
    bool complete = false;
};

// Starts the client on `count` documents and watches it until the last one is on top (or, for
// none, until its main window is there), typing a key that changes nothing again and again.
std::optional<Run> measure(DesktopClient &desktop, const std::string &wincim,
                           const std::string &socket, const std::string &folder, int count)
{
    const std::string script = folder + "/documents-" + std::to_string(count) + ".txt";
    {
        std::ofstream out(script);
        for (int i = 1; i <= count; ++i)
            out << "0 open Document " << i << "\n";
    }
    const auto started = Clock::now();
    ChildProcess client({wincim, "--socket", socket, "--script", script}, folder + "/wincim.log",
                        Offscreen);
    if (!client.started())
        return std::nullopt;
    const auto limit = started + std::chrono::minutes(5);
    Run run;
    // The main window comes before its children; the status bar is the last of them.
    Hwnd main = 0;
    Hwnd mdi = 0;
    bool complete = false;
    while (!complete && Clock::now() < limit) {
        main = desktop.FindWindow("Cim:Main", std::nullopt);
        complete = false;
        for (Hwnd w = desktop.GetWindow(main, GW_CHILD); w; w = desktop.GetWindow(w, GW_HWNDNEXT)) {
            char name[32] = {};
            desktop.GetClassName(w, name, sizeof name);
            if (std::string(name) == "MDIClient")
                mdi = w;
            complete = complete || std::string(name) == "msctls_statusbar32";
        }
        if (!complete)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.ready = milliseconds(Clock::now() - started);
    const std::string last = "Document " + std::to_string(count);
    std::vector<double> keys;
    while (main && Clock::now() < limit) {
        const bool done = count == 0 || (mdi && textOf(desktop, desktop.GetTopWindow(mdi)) == last);
        if (done && run.published == 0)
            run.published = milliseconds(Clock::now() - started);
        if (done && keys.size() >= 20) {
            run.complete = true;
            break;
        }
        const auto typed = Clock::now();
        if (!desktop.SendKeys("{ESC}").ok()) {
            ++run.unanswered; // not within the desktop's time
            continue;
        }
        keys.push_back(milliseconds(Clock::now() - typed));
    }
    client.end();
    // Its windows go when the server notices it left; the next client must not meet them.
    while (desktop.FindWindow("Cim:Main", std::nullopt) && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (keys.empty())
        return std::nullopt;
    if (count == 0)
        run.published = 0;
    run.slowestKey = *std::max_element(keys.begin(), keys.end());
    std::sort(keys.begin(), keys.end());
    run.medianKey = keys[keys.size() / 2];
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    std::string wincim = WINCIM_EXE;
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (a == "--wincim" && i + 1 < argc) {
            wincim = argv[++i];
        } else if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos &&
                   a.size() < 6) {
            counts.push_back(std::atoi(a.c_str()));
        } else {
            std::fprintf(stderr,
                         "wincim-documents-bench: unknown option \"%s\" (--help lists them)\n",
                         a.c_str());
            return 2;
        }
    }
    if (counts.empty())
        counts = {1000, 4000, 8000};
    const std::string server = DesktopPaths::serverProgram();
    if (server.empty()) {
        std::fprintf(stderr, "wincim-documents-bench: tollmark-desktop not found\n");
        return 1;
    }
    char folderTemplate[] = "/tmp/wincim-bench-XXXXXX";
    if (!::mkdtemp(folderTemplate)) {
        std::perror("wincim-documents-bench: mkdtemp");
        return 1;
    }
    const std::string folder = folderTemplate;
    const std::string socket = folder + "/desktop";
    ChildProcess serverProcess({server, "--socket", socket}, folder + "/server.log", Offscreen);
    DesktopClient desktop;
    DesktopClient::Options options;
    options.socketPath = socket;
    options.programName = "wincim-documents-bench";
    options.startServer = false;
    bool open = false;
    for (int i = 0; i < 500 && !(open = desktop.open(options).ok()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int code = 0;
    if (!open) {
        std::fprintf(stderr, "wincim-documents-bench: the desktop server did not start\n");
        code = 1;
    } else {
        // The reference, in the same run: a client with nothing to open.
        const std::optional<Run> idle = measure(desktop, wincim, socket, folder, 0);
        if (!idle) {
            std::fprintf(stderr, "wincim-documents-bench: the client did not answer\n");
            code = 1;
        } else {
            std::printf("client: %s\n", wincim.c_str());
            std::printf("reference, no documents: ready after %.0f ms; keystrokes answered in "
                        "%.2f ms (median), %.1f ms (slowest)\n\n",
                        idle->ready, idle->medianKey, idle->slowestKey);
            std::printf("%9s  %14s  %13s  %9s  %16s  %11s\n", "documents", "all on desktop",
                        "per document", "x first", "slowest keystroke", "x reference");
            double firstPerDocument = 0;
            for (int count : counts) {
                const std::optional<Run> r = measure(desktop, wincim, socket, folder, count);
                if (!r || !r->complete) {
                    std::printf("%9d  %14s  (not done within 5 minutes)\n", count, "-");
                    continue;
                }
                // The start-up of the client, as the empty one took it, is not the documents'.
                const double perDocument = (r->published - idle->ready) * 1000.0 / count;
                if (firstPerDocument == 0)
                    firstPerDocument = perDocument;
                std::printf("%9d  %12.0f ms  %10.1f us  %9.2f  %14.1f ms  %11.1f", count,
                            r->published, perDocument, perDocument / firstPerDocument,
                            r->slowestKey, r->slowestKey / idle->slowestKey);
                if (r->unanswered)
                    std::printf("  and %d not answered within 5 s", r->unanswered);
                std::printf("\n");
            }
        }
    }
    desktop.close();
    serverProcess.end();
    std::filesystem::remove_all(folder);
    return code;
}
