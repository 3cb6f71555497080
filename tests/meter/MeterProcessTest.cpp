// End-to-end tests of the meter: tollmark offscreen, the desktop server on a socket of its own and
// the simulated client tollmark starts, playing a script; the log book they leave is read back.
#include "platform/desktop/DesktopClient.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/Eventually.h"
#include "platform/testing/SanitizerSuppressions.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/VirtualDisplay.h"
#include "tests/meter/MeterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace tollmark;
using namespace std::chrono_literals;

namespace {

class MeterProcessTest : public ::testing::Test
{
protected:
    TestFolder folder;
    std::string socket = folder.str() + "/desktop";
    std::unique_ptr<ChildProcess> server;
    DesktopClient observer;
    std::filesystem::path cimFolder = folder.path() / "cserve";

    void SetUp() override
    {
        for (const char *dir : {"win", "home", "run", "cserve"})
            std::filesystem::create_directories(folder.path() / dir);
        ::chmod((folder.path() / "run").c_str(), 0700);
        server = std::make_unique<ChildProcess>(
            std::vector<std::string>{DESKTOP_SERVER, "--socket", socket},
            folder.str() + "/server.log");
        DesktopClient::Options options;
        options.socketPath = socket;
        options.programName = "test";
        options.startServer = false;
        ASSERT_TRUE(eventually([&] { return observer.open(options).ok(); }));

        // The client tollmark starts: the simulated one, noting its process id on the way, and
        // on the real clock where a test has set tollmark's.
        folder.write("cserve/wincim.exe", "#!/bin/sh\necho $$ > '" + folder.str() +
                                              "/wincim.pid'\nexec env -u LD_PRELOAD '" WINCIM_EXE
                                              "' \"$@\"\n");
        ::chmod((cimFolder / "wincim.exe").c_str(), 0755);
        // Start option "B": the meter window's load connects the client (Ctrl+G, BASIC, Enter),
        // however long the start took. Prime and non-prime rates are the same, so the amounts do
        // not depend on the time of day.
        folder.write("win/Tollmark.Ini",
                     "[Startup]\r\nStart-OPT=B\r\nWinCimPath=" + cimFolder.string() +
                         "\r\nBasic-Prime=6\r\nBasic-off=6\r\n"
                         "Network-Prime=2.4\r\nNetwork-off=2.4\r\n"
                         "Extended-Rate=4.8\r\nPremium-Rate=12\r\n");
    }

    // tollmark offscreen, its client playing `script`; `environment` adds to its environment or
    // replaces a setting of it.
    std::unique_ptr<ChildProcess> tollmark(const std::string &script,
                                           const std::vector<std::string> &environment = {})
    {
        folder.write("session.txt", script);
        std::vector<std::string> all = environment;
        for (const std::string &setting :
             {std::string("QT_QPA_PLATFORM=offscreen"), "WINDIR=" + folder.str() + "/win",
              "TOLLMARK_HOME=" + folder.str() + "/home", "TOLLMARK_DESKTOP=" + socket,
              "XDG_RUNTIME_DIR=" + folder.str() + "/run",
              "WINCIM_SCRIPT=" + folder.str() + "/session.txt"}) {
            const std::string name = setting.substr(0, setting.find('=') + 1);
            if (std::none_of(all.begin(), all.end(),
                             [&](const std::string &e) { return e.rfind(name, 0) == 0; }))
                all.push_back(setting);
        }
        return std::make_unique<ChildProcess>(std::vector<std::string>{TOLLMARK_EXE},
                                              folder.str() + "/tollmark.log", all);
    }

    // A ribbon child reads "Disconnect" (a new Leave button is on top of it for a moment).
    bool connected()
    {
        const Hwnd main = observer.FindWindow("Cim:Main", std::nullopt);
        for (Hwnd w = observer.GetWindow(main, GW_CHILD); w;
             w = observer.GetWindow(w, GW_HWNDNEXT)) {
            char name[32] = {};
            observer.GetClassName(w, name, sizeof name);
            if (std::string(name) != "RibbonClass")
                continue;
            for (Hwnd b = observer.GetWindow(w, GW_CHILD); b;
                 b = observer.GetWindow(b, GW_HWNDNEXT)) {
                char text[32] = {};
                observer.GetWindowText(b, text, sizeof text);
                if (std::string(text) == "Disconnect")
                    return true;
            }
        }
        return false;
    }

    std::vector<Booked> booked() const { return bookedIn(folder.path() / "home"); }
};

} // namespace

TEST_F(MeterProcessTest, ASessionIsBookedAsItWentAndTollmarkEndsWithTheClient)
{
    // Seconds since the client started; tollmark has it connected by then.
    auto program = tollmark("8 go QUOTES\n" // an extended area for 6 s
                            "14 leave\n"
                            "15 go PCFORUM\n" // a forum marked "+" for 6 s
                            "21 close PC Forum +\n"
                            "24 disconnect\n"
                            "26 exit\n");
    // How long the client is on line, as the desktop shows it.
    ASSERT_TRUE(eventually([&] { return connected(); })) << folder.read("tollmark.log");
    const auto on = std::chrono::steady_clock::now();
    // A walk of the ribbon may miss its "Disconnect" child while the client rebuilds the ribbon
    // on entering or leaving an area; the connection is over once it has been missing for good
    // (the client exits two seconds after disconnecting), and lasted until it was last seen.
    auto lastSeen = on;
    ASSERT_TRUE(eventually(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (connected())
                lastSeen = now;
            return now - lastSeen > 1500ms;
        },
        60s));
    const double online = std::chrono::duration<double>(lastSeen - on).count();
    const std::optional<int> exit = program->exitCode(60s);
    ASSERT_EQ(exit, 0) << folder.read("tollmark.log");

    const std::vector<Booked> entries = booked();
    ASSERT_GE(entries.size(), 3u);
    // Each stay began its first minute: 4.80 an hour.
    EXPECT_EQ(entries[0], (Booked{"Stock Quotes +", 800}));
    EXPECT_EQ(entries[1], (Booked{"PC Forum +", 800}));
    const ConnectionEntries c = connectionEntries(entries, 2);
    EXPECT_TRUE(c.inOrder);
    // The time on line as the meter's clock counts it, in whole seconds (within three seconds),
    // with the minute the basic fee adds: 6.00 an hour is 1/600 of a unit a second.
    EXPECT_GE(c.basic, (online - 3 + 60) * 10000 / 600) << online;
    EXPECT_LE(c.basic, (online + 3 + 60) * 10000 / 600) << online;
    // The network fee, 2.40 an hour; a part below 0.01 is not booked.
    EXPECT_GE(c.network, (online - 3) * 24000 / 3600 - 100) << online;
    EXPECT_LE(c.network, (online + 3) * 24000 / 3600) << online;
}

TEST_F(MeterProcessTest, AClientKilledWhileConnectedStillGetsItsConnectionBooked)
{
    auto program = tollmark(""); // connected by tollmark, and then left alone
    ASSERT_TRUE(eventually([&] { return connected(); })) << folder.read("tollmark.log");
    const auto on = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s); // two seconds on line
    const std::string pid = folder.read("wincim.pid");
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(::kill(std::stoi(pid), SIGKILL), 0);
    const double online =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - on).count();

    const std::optional<int> exit = program->exitCode(30s);
    ASSERT_EQ(exit, 0) << folder.read("tollmark.log");
    const ConnectionEntries c = connectionEntries(booked(), 0);
    EXPECT_TRUE(c.inOrder);
    EXPECT_FALSE(booked().empty());
    // The time on line until the kill, with the added minute.
    EXPECT_GE(c.basic, (online - 3 + 60) * 10000 / 600) << online;
    EXPECT_LE(c.basic, (online + 3 + 60) * 10000 / 600) << online;
}

// A session across the night summer time begins in New York, tollmark's clock set by libfaketime
// from a file: it stands at 01:59:50 EST while the meter sees the client connect, and at 03:00:10
// EDT, 20 seconds later, when it disconnects. Those 20 seconds are booked, not the hour the
// clocks skipped.
TEST_F(MeterProcessTest, ASessionAcrossAClockChangeIsBookedByTheTimeThatReallyPassed)
{
    ASSERT_STRNE(LIBFAKETIME, "") << "libfaketime is missing (scripts/setup.sh installs faketime)";
    // The meter on a screen, where its caption turns to "Basic" once it has stamped the
    // connection's start: a time of its own after the client connected, however busy the machine.
    VirtualDisplay display;
    ASSERT_TRUE(display.started()) << display.error();
    folder.write("faketime.txt", "2024-03-10 01:59:50\n");
    // In the sanitizer build, tollmark on X runs without strict string checks.
    withoutStrictStringChecks();
    std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    auto program = tollmark(
        "12 disconnect\n14 exit\n",
        {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name(), "TZ=America/New_York",
         "LD_PRELOAD=" LIBFAKETIME, "FAKETIME_TIMESTAMP_FILE=" + folder.str() + "/faketime.txt",
         "FAKETIME_NO_CACHE=1",
         // Timers and waits keep the real monotonic clock.
         "FAKETIME_DONT_FAKE_MONOTONIC=1",
         // The preloaded library comes before the sanitizers' runtime in a sanitizer build.
         "ASAN_OPTIONS=" + sanitizer + (sanitizer.empty() ? "" : ":") +
             "verify_asan_link_order=0"});
    ASSERT_TRUE(eventually([&] {
        return !commandOutput("DISPLAY=" + display.name() +
                              " xdotool search --onlyvisible --name '^Basic$'")
                    .empty();
    })) << folder.read("tollmark.log");
    folder.write("faketime.txt", "2024-03-10 03:00:10\n");
    const std::optional<int> exit = program->exitCode(60s);
    ASSERT_EQ(exit, 0) << folder.read("tollmark.log");

    // 20 seconds and the added minute at 6.00 an hour, 21 seconds at 2.40 an hour, on a Sunday.
    EXPECT_EQ(booked(), (std::vector<Booked>{{"Non-Prime Basic Charges", 1333},
                                             {"Non-Prime Network Charges", 140}}));
    const Expected<std::vector<DecodedLogRecord>> records =
        LogBook(folder.path() / "home", CurrentLogName).readAll();
    ASSERT_TRUE(records.ok()) << records.message();
    for (const DecodedLogRecord &r : *records) {
        EXPECT_EQ(r.record.Day, "Sun-03/10/24");
        EXPECT_EQ(r.record.Time, "03:00"); // the local time, after the change
    }
}
