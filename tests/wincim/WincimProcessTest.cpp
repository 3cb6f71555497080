// End-to-end tests of wincim.exe as a process: a real desktop server, a real socket, real keys.
#include "platform/desktop/DesktopClient.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/Eventually.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

using namespace tollmark;

namespace {

// The programs of these tests draw offscreen, whatever display the test runner has.
class Process : public ChildProcess
{
public:
    Process(const std::vector<std::string> &command, const std::string &stderrFile,
            std::vector<std::string> extraEnvironment = {})
        : ChildProcess(command, stderrFile, withOffscreen(std::move(extraEnvironment)))
    {
    }

private:
    static std::vector<std::string> withOffscreen(std::vector<std::string> env)
    {
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        return env;
    }
};

std::string text(DesktopClient &desktop, Hwnd w)
{
    char buffer[256] = {};
    desktop.GetWindowText(w, buffer, sizeof buffer);
    return buffer;
}

std::vector<std::string> ribbonTexts(DesktopClient &desktop)
{
    std::vector<std::string> out;
    const Hwnd main = desktop.FindWindow("Cim:Main", std::nullopt);
    Hwnd ribbon = 0;
    for (Hwnd w = desktop.GetWindow(main, GW_CHILD); w; w = desktop.GetWindow(w, GW_HWNDNEXT)) {
        char name[32] = {};
        desktop.GetClassName(w, name, sizeof name);
        if (std::string(name) == "RibbonClass")
            ribbon = w;
    }
    for (Hwnd w = desktop.GetWindow(ribbon, GW_CHILD); w; w = desktop.GetWindow(w, GW_HWNDNEXT))
        out.push_back(text(desktop, w));
    return out;
}

class WincimProcessTest : public ::testing::Test
{
protected:
    TestFolder folder;
    std::string socket = folder.str() + "/desktop";
    std::unique_ptr<Process> server;
    DesktopClient observer;

    void startServer()
    {
        server =
            std::make_unique<Process>(std::vector<std::string>{DESKTOP_SERVER, "--socket", socket},
                                      folder.str() + "/server.log");
        ASSERT_TRUE(server->started());
        DesktopClient::Options options;
        options.socketPath = socket;
        options.programName = "test";
        options.startServer = false;
        ASSERT_TRUE(eventually([&] { return observer.open(options).ok(); }));
    }
    std::string log(const char *name) { return folder.read(name); }
};

} // namespace

TEST_F(WincimProcessTest, KeystrokesThroughTheDesktopConnectTheClient)
{
    startServer();
    Process wincim({WINCIM_EXE, "--socket", socket, "--startup-dialog"},
                   folder.str() + "/wincim.log");
    // The dialog comes first, so it is there once the main window is; wait for the main window.
    ASSERT_TRUE(eventually([&] { return observer.FindWindow("Cim:Main", std::nullopt) != 0; }))
        << log("wincim.log");
    EXPECT_NE(observer.FindWindow("#32770", "Welcome"), 0);
    const Hwnd main = observer.FindWindow("Cim:Main", std::nullopt);
    EXPECT_EQ(text(observer, main), "Compuserve Information Manager");
    EXPECT_EQ(observer.GetWindowLong(main, GWL_STYLE), 0x16CF0000);

    // What Tollmark does at start: confirm the dialog, then ^G, BASIC, Enter, each one waited for.
    ASSERT_TRUE(observer.ActivateWindowByTitle("compuserve information manager").ok());
    ASSERT_TRUE(observer.SendKeys("{ENTER}").ok());
    EXPECT_EQ(observer.FindWindow("#32770", std::nullopt), 0);
    ASSERT_TRUE(observer.ActivateWindowByTitle("compuserve information manager").ok());
    ASSERT_TRUE(observer.SendKeys("^G").ok());
    ASSERT_NE(observer.FindWindow("#32770", "Go"), 0);
    ASSERT_TRUE(observer.SendKeys("BASIC").ok());
    ASSERT_TRUE(observer.SendKeys("{ENTER}").ok());
    EXPECT_EQ(observer.FindWindow("#32770", std::nullopt), 0);
    ASSERT_TRUE(eventually([&] {
        const auto r = ribbonTexts(observer);
        return !r.empty() && r.front() == "Disconnect";
    })) << log("wincim.log");

    // The desktop goes away: the client ends with one line on standard error.
    server->signal(SIGTERM);
    const std::optional<int> code = wincim.exitCode(std::chrono::seconds(20));
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 1);
    const std::string err = log("wincim.log");
    EXPECT_NE(err.find("wincim.exe: "), std::string::npos) << err;
}

TEST_F(WincimProcessTest, AScriptRunsAndExits)
{
    startServer();
    folder.write("session.txt", "0 connect\n0 go QUOTES\n2 close No Such Document\n3 exit\n");
    Process wincim({WINCIM_EXE, "--socket", socket, "--connect-delay", "0"},
                   folder.str() + "/wincim.log",
                   {"WINCIM_SCRIPT=" + folder.str() + "/ignored.txt"});
    // With arguments the variable is not consulted: its file does not exist, yet the client runs.
    ASSERT_TRUE(eventually([&] { return observer.FindWindow("Cim:Main", std::nullopt) != 0; }))
        << log("wincim.log");

    // Started without arguments, as Tollmark starts it: the script comes from $WINCIM_SCRIPT.
    // The desktop is found through $TOLLMARK_DESKTOP.
    Process scripted(
        {WINCIM_EXE}, folder.str() + "/scripted.log",
        {"WINCIM_SCRIPT=" + folder.str() + "/session.txt", "TOLLMARK_DESKTOP=" + socket});
    ASSERT_TRUE(eventually([&] {
        const Hwnd main = observer.FindWindow("Cim:Main", "Service: Stock Quotes +");
        return main != 0;
    })) << log("scripted.log");
    const std::optional<int> code = scripted.exitCode(std::chrono::seconds(20));
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0) << log("scripted.log");
    EXPECT_EQ(observer.FindWindow("Cim:Main", "Service: Stock Quotes +"), 0);
    EXPECT_NE(log("scripted.log")
                  .find("session.txt: script line 3: no document titled \"No Such Document\""),
              std::string::npos)
        << log("scripted.log");
}

TEST_F(WincimProcessTest, ABadScriptIsRefusedNamingItsLine)
{
    folder.write("bad.txt",
                 "# two good lines, then a bad one\n0 connect\n5 go QUOTES\n7 fly away\n");
    struct Case
    {
        std::vector<std::string> command;
        std::vector<std::string> environment;
    };
    for (const Case &c : {Case{{WINCIM_EXE, "--script", folder.str() + "/bad.txt"}, {}},
                          Case{{WINCIM_EXE}, {"WINCIM_SCRIPT=" + folder.str() + "/bad.txt"}}}) {
        // No desktop listens at this socket; the script is refused before the client looks for one.
        std::vector<std::string> env = c.environment;
        env.push_back("TOLLMARK_DESKTOP=" + folder.str() + "/nowhere");
        env.push_back("TOLLMARK_DESKTOP_SERVER=/nonexistent");
        Process wincim(c.command, folder.str() + "/bad.log", env);
        const std::optional<int> code = wincim.exitCode(std::chrono::seconds(20));
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 2);
        EXPECT_EQ(log("bad.log"),
                  "wincim.exe: " + folder.str() + "/bad.txt: line 4: unknown action \"fly\"\n");
    }
    Process missing({WINCIM_EXE, "--script", folder.str() + "/missing.txt"},
                    folder.str() + "/missing.log");
    EXPECT_EQ(missing.exitCode(std::chrono::seconds(20)), 2);
    EXPECT_NE(log("missing.log").find("missing.txt"), std::string::npos);
}
