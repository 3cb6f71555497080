// End-to-end tests of wincim.exe as a process: a real desktop server, a real socket, real keys.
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
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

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

// The names of the mapped top-level windows of an X display, the topmost first.
std::vector<std::string> windowsTopFirst(const std::string &display)
{
    std::vector<std::string> names;
    const std::string command = "xwininfo -display " + display + " -root -children 2>&1";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string l = line;
        const std::size_t open = l.find(" \"");
        const std::size_t close = l.find("\":");
        if (open != std::string::npos && close != std::string::npos && close > open)
            names.push_back(l.substr(open + 2, close - open - 2));
    }
    ::pclose(pipe);
    return names;
}

// Which of two windows is shown above the other; empty when neither is there.
std::string upper(const VirtualDisplay &display, const std::string &first,
                  const std::string &second)
{
    for (const std::string &n : windowsTopFirst(display.name()))
        if (n == first || n == second)
            return n;
    return {};
}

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

    void startServer(const std::vector<std::string> &serverOptions = {})
    {
        server = startServerAt(socket, "server.log", serverOptions);
        DesktopClient::Options options;
        options.socketPath = socket;
        options.programName = "test";
        options.startServer = false;
        ASSERT_TRUE(eventually([&] { return observer.open(options).ok(); }));
    }
    std::unique_ptr<Process> startServerAt(const std::string &path, const std::string &logName,
                                           const std::vector<std::string> &options = {})
    {
        std::vector<std::string> command{DESKTOP_SERVER, "--socket", path};
        command.insert(command.end(), options.begin(), options.end());
        auto started = std::make_unique<Process>(command, folder.str() + "/" + logName);
        EXPECT_TRUE(started->started());
        return started;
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
    // Its own line only: none of the toolkit's notes about the environment.
    const std::string err = log("wincim.log");
    EXPECT_EQ(err.rfind("wincim.exe: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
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

TEST_F(WincimProcessTest, EveryRefusedWindowAndTextIsNotedWithTheDesktopsReason)
{
    // The client's own windows take 176 bytes of class names and texts; a document titled
    // "Short" 17 more. A long new title for it, and a document with a long title, would pass 300.
    startServer({"--max-text", "300"});
    const std::string longTitle(240, 'x'), longerTitle(240, 'y');
    folder.write("refused.txt", "0 open Short\n0 retitle Short -> " + longTitle + "\n0 open " +
                                    longerTitle + "\n1 exit\n");
    Process wincim({WINCIM_EXE, "--socket", socket, "--script", folder.str() + "/refused.txt"},
                   folder.str() + "/wincim.log");
    EXPECT_EQ(wincim.exitCode(std::chrono::seconds(20)), std::optional<int>(0));
    const std::string why =
        ": A program may hold at most 300 bytes of class names and window texts";
    EXPECT_EQ(log("wincim.log"),
              "wincim.exe: the desktop refused the text \"" + longTitle + "\"" + why +
                  "\nwincim.exe: the desktop refused the window Cim:Document \"" + longerTitle +
                  "\"" + why + "\n");
}

TEST_F(WincimProcessTest, WhatItPrintsShowsControlCharactersEscaped)
{
    // From the command line, a script's file name and its lines: ESC, the one-byte CSI of C1 and
    // a byte-order mark reach the terminal only as visible escapes.
    startServer();
    folder.write("odd.txt", "0 close \xC2\x9B"
                            "2J\n1 exit\n");
    folder.write("bom.txt", "\xEF\xBB\xBF"
                            "0 exit\n");
    struct Case
    {
        std::vector<std::string> arguments;
        int code;
        std::string printed;
    };
    for (const Case &c :
         {Case{{"\x1B[31m"},
               2,
               "unknown option \"\\x1B[31m\" (wincim.exe --help lists the options)"},
          Case{{"--script", folder.str() + "/\x1B]0;owned\x07"},
               2,
               folder.str() + "/\\x1B]0;owned\\x07: No such file or directory"},
          Case{{"--script", folder.str() + "/bom.txt"},
               2,
               folder.str() +
                   "/bom.txt: line 1: bad time \"\\xEF\\xBB\\xBF0\" (seconds since the start, "
                   "such as 5 or 2.5)"},
          Case{{"--socket", socket, "--script", folder.str() + "/odd.txt"},
               0,
               folder.str() + "/odd.txt: script line 1: no document titled \"\\xC2\\x9B2J\""}}) {
        SCOPED_TRACE(c.printed);
        std::vector<std::string> command{WINCIM_EXE};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        Process wincim(command, folder.str() + "/odd.log");
        EXPECT_EQ(wincim.exitCode(std::chrono::seconds(20)), std::optional<int>(c.code));
        EXPECT_EQ(log("odd.log"), "wincim.exe: " + c.printed + "\n");
    }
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

TEST_F(WincimProcessTest, HelpAndABadOptionAnswerAsUsersExpect)
{
    folder.write("help.sh", "exec \"$1\" --help > \"$2\"\n");
    Process help({"/bin/sh", folder.str() + "/help.sh", WINCIM_EXE, folder.str() + "/help.txt"},
                 folder.str() + "/help.log");
    EXPECT_EQ(help.exitCode(std::chrono::seconds(20)), 0);
    EXPECT_EQ(folder.read("help.txt").rfind("usage: wincim.exe ", 0), 0u)
        << folder.read("help.txt");
    EXPECT_EQ(log("help.log"), "");

    Process bad({WINCIM_EXE, "--fast"}, folder.str() + "/bad.log");
    EXPECT_EQ(bad.exitCode(std::chrono::seconds(20)), 2);
    EXPECT_EQ(log("bad.log"),
              "wincim.exe: unknown option \"--fast\" (wincim.exe --help lists the options)\n");
}

TEST_F(WincimProcessTest, AScriptThatIsNoRegularFileIsRefusedAtOnce)
{
    // A FIFO nobody writes to would keep a reader waiting for ever.
    const std::string fifo = folder.str() + "/script.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Process wincim(
        {WINCIM_EXE, "--script", fifo}, folder.str() + "/fifo.log",
        {"TOLLMARK_DESKTOP=" + folder.str() + "/nowhere", "TOLLMARK_DESKTOP_SERVER=/nonexistent"});
    EXPECT_EQ(wincim.exitCode(std::chrono::seconds(20)), 2);
    EXPECT_EQ(log("fifo.log"), "wincim.exe: " + fifo + ": Not a regular file (a FIFO)\n");
}

TEST_F(WincimProcessTest, ThousandsOfDocumentsAtOnceLeaveKeystrokesAnswered)
{
    startServer();
    constexpr int Documents = 8000;
    std::string script;
    for (int i = 1; i <= Documents; ++i)
        script += "0 open Document " + std::to_string(i) + "\n";
    folder.write("many.txt", script);
    Process wincim({WINCIM_EXE, "--socket", socket, "--script", folder.str() + "/many.txt"},
                   folder.str() + "/wincim.log");
    ASSERT_TRUE(eventually([&] { return observer.FindWindow("Cim:Main", std::nullopt) != 0; }))
        << log("wincim.log");

    // Typed while the documents open: the desktop gives a receiver 5 s to answer.
    ASSERT_TRUE(observer.ActivateWindowByTitle("Compuserve Information Manager").ok());
    const Status typed = observer.SendKeys("^G");
    ASSERT_TRUE(typed.ok()) << typed.message();
    EXPECT_NE(observer.FindWindow("#32770", "Go"), 0);
    ASSERT_TRUE(observer.SendKeys("{ESC}").ok());

    // And every document arrives, the last one on top.
    const Hwnd main = observer.FindWindow("Cim:Main", std::nullopt);
    Hwnd mdi = 0;
    for (Hwnd w = observer.GetWindow(main, GW_CHILD); w; w = observer.GetWindow(w, GW_HWNDNEXT)) {
        char name[32] = {};
        observer.GetClassName(w, name, sizeof name);
        if (std::string(name) == "MDIClient")
            mdi = w;
    }
    ASSERT_NE(mdi, 0);
    ASSERT_TRUE(
        eventually([&] { return text(observer, observer.GetTopWindow(mdi)) == "Document 8000"; },
                   std::chrono::seconds(120)))
        << log("wincim.log");
    std::size_t documents = 0;
    for (const WindowListEntry &e : observer.listWindows())
        documents += e.parent == mdi;
    EXPECT_EQ(documents, static_cast<std::size_t>(Documents));
}

TEST_F(WincimProcessTest, ActivationAndKeystrokesBringTheClientToTheFront)
{
    VirtualDisplay display;
    ASSERT_TRUE(display.started()) << display.error();
    startServer();
    // In the sanitizer build: what the test programs ignore of the system's X libraries, the
    // client ignores too.
    std::vector<std::string> onScreen = {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb"};
    for (std::string &option : sanitizerSuppressions(folder))
        onScreen.push_back(std::move(option));
    auto onDisplay = [&](std::vector<std::string> command, const std::string &logName) {
        return std::make_unique<ChildProcess>(command, folder.str() + "/" + logName, onScreen);
    };
    const std::string client = "Compuserve Information Manager";
    const std::string other = "Service: Stock Quotes +";
    auto first = onDisplay({WINCIM_EXE, "--socket", socket}, "first.log");
    ASSERT_TRUE(eventually([&] { return upper(display, client, client) == client; }))
        << log("first.log");

    // A second client on a desktop of its own, in a service area so that its title differs,
    // comes up above the first one.
    const std::string otherSocket = folder.str() + "/other-desktop";
    auto otherServer = startServerAt(otherSocket, "other-server.log");
    folder.write("quotes.txt", "0 go QUOTES\n");
    auto second = onDisplay({WINCIM_EXE, "--socket", otherSocket, "--connect-delay", "0",
                             "--script", folder.str() + "/quotes.txt"},
                            "second.log");
    ASSERT_TRUE(eventually([&] { return upper(display, client, other) == other; }))
        << log("second.log");

    // Activated by its title on its desktop, the first client comes to the front.
    ASSERT_TRUE(observer.ActivateWindowByTitle("compuserve information manager").ok());
    EXPECT_TRUE(eventually([&] { return upper(display, client, other) == client; }))
        << log("first.log");

    // The second one again in front, by its own desktop's activation; then keystrokes to the
    // first, which is still the active window of its desktop, bring that one back.
    DesktopClient otherObserver;
    DesktopClient::Options options;
    options.socketPath = otherSocket;
    options.programName = "test";
    options.startServer = false;
    ASSERT_TRUE(otherObserver.open(options).ok());
    ASSERT_TRUE(otherObserver.ActivateWindowByTitle(other).ok());
    ASSERT_TRUE(eventually([&] { return upper(display, client, other) == other; }));
    ASSERT_TRUE(observer.SendKeys("{ESC}").ok());
    EXPECT_TRUE(eventually([&] { return upper(display, client, other) == client; }));
}
