// End-to-end tests of tollmark as a person runs it: a virtual X display, the desktop server, the
// simulated client that tollmark starts, and message boxes answered with keys typed into the
// display.
#include "platform/desktop/DesktopClient.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/Eventually.h"
#include "platform/testing/SanitizerSuppressions.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace tollmark;
using namespace std::chrono_literals;

namespace {

class TollmarkProcessTest : public ::testing::Test
{
protected:
    TestFolder folder;
    std::string socket = folder.str() + "/desktop";
    VirtualDisplay screen;
    std::string display = screen.name();
    std::unique_ptr<ChildProcess> server;
    DesktopClient observer;
    std::filesystem::path cimFolder = folder.path() / "cserve";

    void SetUp() override
    {
        // In the sanitizer build: the X keyboard library copies names with strndup out of buffers
        // that hold no NUL, which is allowed but which strict string checks take for an overflow.
        // Tollmark and the client it starts, which inherit this, run without them.
        withoutStrictStringChecks();
        for (const char *dir : {"win", "home", "run", "cserve"})
            std::filesystem::create_directories(folder.path() / dir);
        ::chmod((folder.path() / "run").c_str(), 0700);

        ASSERT_TRUE(screen.started()) << screen.error();

        server = std::make_unique<ChildProcess>(
            std::vector<std::string>{DESKTOP_SERVER, "--socket", socket},
            folder.str() + "/server.log");
        DesktopClient::Options options;
        options.socketPath = socket;
        options.programName = "test";
        options.startServer = false;
        ASSERT_TRUE(eventually([&] { return observer.open(options).ok(); }));

        // The client tollmark starts: the simulated one, noting its process id on the way.
        folder.write("cserve/wincim.exe", "#!/bin/sh\necho $$ > '" + folder.str() +
                                              "/wincim.pid'\nexec '" WINCIM_EXE "' \"$@\"\n");
        ::chmod((cimFolder / "wincim.exe").c_str(), 0755);
    }

    // Tollmark, and the client it starts, on the display; in the sanitizer build both ignore
    // what the test programs ignore of the system's X libraries.
    std::unique_ptr<ChildProcess> tollmark(const std::string &log)
    {
        std::vector<std::string> environment = {"DISPLAY=" + display,
                                                "QT_QPA_PLATFORM=xcb",
                                                "WINDIR=" + folder.str() + "/win",
                                                "TOLLMARK_HOME=" + folder.str() + "/home",
                                                "TOLLMARK_DESKTOP=" + socket,
                                                "XDG_RUNTIME_DIR=" + folder.str() + "/run"};
        for (std::string &option : sanitizerSuppressions(folder))
            environment.push_back(std::move(option));
        return std::make_unique<ChildProcess>(std::vector<std::string>{TOLLMARK_EXE},
                                              folder.str() + "/" + log, environment);
    }

    std::string xdotool(const std::string &arguments)
    {
        return commandOutput("DISPLAY=" + display + " xdotool " + arguments);
    }
    // The visible X window with exactly this title, as a person sees it on the screen.
    std::optional<std::string> window(const std::string &title)
    {
        std::string ids = xdotool("search --onlyvisible --name '^" + title + "$'");
        if (ids.empty())
            return std::nullopt;
        return ids.substr(0, ids.find('\n'));
    }
    bool appears(const std::string &title)
    {
        return eventually([&] { return window(title).has_value(); });
    }
    // Gives the box the focus and presses Enter, as a person clicking it and pressing Enter.
    void pressEnterIn(const std::string &title)
    {
        ASSERT_TRUE(appears(title)) << title;
        xdotool("windowfocus --sync " + *window(title) + " key Return");
    }

    std::vector<std::string> ribbon()
    {
        std::vector<std::string> texts;
        const Hwnd main = observer.FindWindow("Cim:Main", std::nullopt);
        for (Hwnd w = observer.GetWindow(main, GW_CHILD); w;
             w = observer.GetWindow(w, GW_HWNDNEXT)) {
            char name[32] = {};
            observer.GetClassName(w, name, sizeof name);
            if (std::string(name) != "RibbonClass")
                continue;
            for (Hwnd b = observer.GetWindow(w, GW_CHILD); b;
                 b = observer.GetWindow(b, GW_HWNDNEXT)) {
                char text[64] = {};
                observer.GetWindowText(b, text, sizeof text);
                texts.push_back(text);
            }
        }
        return texts;
    }
    bool connected()
    {
        const std::vector<std::string> r = ribbon();
        return !r.empty() && r.front() == "Disconnect";
    }
};

TEST_F(TollmarkProcessTest, StartsTheClientConnectsItAndRefusesASecondStart)
{
    folder.write("win/Tollmark.Ini", "[Startup]\r\nStart-OPT=B\r\nWinCimPath=" +
                                         cimFolder.string() + "\r\nMonthly-Basic-Rate=8.95\\\r\n");
    auto first = tollmark("first.log");
    // The meter window opens and the client is sent Ctrl+G, BASIC and Enter: it connects.
    EXPECT_TRUE(appears("Off-Line")) << folder.read("first.log");
    ASSERT_TRUE(eventually([&] { return connected(); })) << folder.read("first.log");
    const std::string log = folder.read("home/Tally.lg4");
    EXPECT_EQ(log.size(), 70u); // the monthly fee
    EXPECT_NE(folder.read("win/Tollmark.Ini").find("Monthly-Basic-Rate=8.95\\"), std::string::npos);

    // Again while the client runs: the box, and the program ends without touching the log book.
    auto second = tollmark("second.log");
    pressEnterIn(" Wincim");
    EXPECT_EQ(second->exitCode(20s), std::optional<int>(1)) << folder.read("second.log");
    EXPECT_EQ(folder.read("home/Tally.lg4"), log);
    EXPECT_EQ(first->exitCode(0ms), std::nullopt);

    // The client ends: so does the first program.
    const std::string pid = folder.read("wincim.pid");
    ASSERT_FALSE(pid.empty());
    ::kill(std::stoi(pid), SIGTERM);
    EXPECT_EQ(first->exitCode(20s), std::optional<int>(0)) << folder.read("first.log");
    EXPECT_EQ(folder.read("first.log"), "");
}

TEST_F(TollmarkProcessTest, WithoutAStartOptionTheSettingsWindowOpensAndTheStartUpFollowsIt)
{
    folder.write("win/Tollmark.Ini", "[Startup]\r\nWinCimPath=" + cimFolder.string() +
                                         "\r\nMonthly-Basic-Rate=5\\\r\n");
    auto program = tollmark("tollmark.log");
    pressEnterIn("Tollmark4");
    const std::string settings = "Tollmark\\[Startup\\]\\.INI";
    ASSERT_TRUE(appears(settings)) << folder.read("tollmark.log");
    EXPECT_EQ(observer.FindWindow("Cim:Main", std::nullopt), 0);
    EXPECT_EQ(folder.read("home/Tally.lg4").size(), 70u); // the monthly fee, booked already

    // "Connect Basic", then CLOSE, clicked where they are (in twips: 15 to a pixel), inside the
    // window's single border and below its caption bar.
    const std::string id = *window(settings);
    auto click = [&](int left, int top) {
        xdotool("mousemove --sync --window " + id + " " + std::to_string(1 + left / 15) + " " +
                std::to_string(21 + top / 15) + " click 1");
    };
    click(4095 + 735 + 800, 2940 + 735 + 200);
    click(4515 + 1057, 5250 + 262);
    // The start-up runs again, now with the option: the client starts and connects.
    ASSERT_TRUE(eventually([&] { return connected(); })) << folder.read("tollmark.log");
    EXPECT_NE(folder.read("win/Tollmark.Ini").find("Start-OPT=B\r\n"), std::string::npos);
    EXPECT_EQ(folder.read("home/Tally.lg4").size(), 70u); // not booked twice
    EXPECT_EQ(program->exitCode(0ms), std::nullopt);
    ::kill(std::stoi(folder.read("wincim.pid")), SIGTERM);
    EXPECT_EQ(program->exitCode(20s), std::optional<int>(0));
}

TEST_F(TollmarkProcessTest, ProgramsWithManyWindowsLeaveTheClientRoomAndAFullDesktopIsTold)
{
    folder.write("win/Tollmark.Ini", "[Startup]\r\nStart-OPT=B\r\nWinCimPath=" +
                                         cimFolder.string() + "\r\nMonthly-Basic-Rate=0\\\r\n");
    DesktopClient::Options options;
    options.socketPath = socket;
    options.startServer = false;
    options.programName = "greedy";
    std::vector<std::unique_ptr<DesktopClient>> greedy;
    auto takeAll = [&] {
        greedy.push_back(std::make_unique<DesktopClient>());
        ASSERT_TRUE(greedy.back()->open(options).ok());
        while (greedy.back()->CreateWindow(0, "Greedy", "", 0) != 0) {
        }
    };
    // Four programs take all the windows they may: the client still gets its own, and connects.
    for (int i = 0; i < 4; ++i)
        takeAll();
    auto first = tollmark("first.log");
    ASSERT_TRUE(eventually([&] { return connected(); })) << folder.read("first.log");
    ::kill(std::stoi(folder.read("wincim.pid")), SIGTERM);
    EXPECT_EQ(first->exitCode(20s), std::optional<int>(0)) << folder.read("first.log");

    // More of them, each while more handles are free than it holds, until none is left: the client
    // is refused its main window and says why, and Tollmark tells at once that it ended.
    while (greedy.back()->lastError().find("no free window handle") == std::string::npos)
        takeAll();
    auto second = tollmark("second.log");
    pressEnterIn("Tollmark4");
    EXPECT_EQ(second->exitCode(20s), std::optional<int>(1)) << folder.read("second.log");
    EXPECT_EQ(folder.read("second.log"),
              "wincim.exe: the desktop refused the main window: The desktop has no free window "
              "handle: all 65534 are in use\n");
}

} // namespace
