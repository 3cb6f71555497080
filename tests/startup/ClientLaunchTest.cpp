// Tests of the client's launch, the search for its windows and the start option, against the
// simulated client and hand-made windows on the in-process desktop.
#include "startup/ClientLaunch.h"
#include "StartupFixture.h"

using namespace tollmark;

namespace {

class ClientLaunchTest : public StartupFixture
{
protected:
    ClientLaunchTest() { settings.StartOpt = "B"; }

    // The client, started and found.
    void startClient()
    {
        settings.StartOpt = "B";
        settings.WinCimPath = cimFolder.string();
        const Expected<HInstance> started = StartWincim(context, settings, view);
        ASSERT_TRUE(started.ok()) << started.message();
        instance = *started;
        ASSERT_TRUE(find());
    }
    // The program whose windows a test makes by hand runs, as far as the start-up can tell.
    void runningClient()
    {
        instance = 9;
        programs.moduleUsage[9] = 1;
    }
    // Looks for the windows of the client started as `instance`; true when all were found.
    bool find()
    {
        const Expected<CimWindows> windows = FindCimWindows(context, instance);
        if (windows)
            found = *windows;
        return windows.ok();
    }
    HInstance instance = 0;
    std::string text(Hwnd w)
    {
        char buffer[64] = {};
        test.windows.GetWindowText(w, buffer, sizeof buffer);
        return buffer;
    }
};

TEST_F(ClientLaunchTest, OnlyBCOrDStartTheClient)
{
    for (const char *option : {"b", "", " B", "A", "BC"}) {
        SCOPED_TRACE(option);
        settings.StartOpt = option;
        view.events.clear();
        dialogs.shown.clear();
        const Expected<HInstance> started = StartWincim(context, settings, view);
        ASSERT_TRUE(started.ok());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "Choose your startup Option");
        EXPECT_EQ(dialogs.shown[0].title, "Tollmark4");
        EXPECT_EQ(dialogs.shown[0].style, 0);
        // No client: the settings window, as opened by the start-up.
        EXPECT_EQ(*started, 0);
        EXPECT_EQ(view.events, (std::vector<std::string>{"unload", "settings"}));
        EXPECT_TRUE(programs.starts.empty());
    }
}

// Each folder that does not start the client is told with what was wrong with it before the box
// asks again; an empty WinCimPath is asked for at once. A relative answer is taken from the folder
// Tollmark was started in, wherever the current directory is.
TEST_F(ClientLaunchTest, TheFolderIsAskedForUntilTheClientStarts)
{
    const std::string right = cimFolder.string();
    const std::string startedIn = cimFolder.parent_path().string();
    const std::string relative = cimFolder.filename().string();
    struct Case
    {
        const char *name;
        std::string stored;
        std::vector<std::string> answers; // "" cancels
        bool started;
        std::vector<std::string> told; // the folders said to have failed, in order
    };
    for (const Case &c :
         {Case{"stored folder", right, {}, true, {}},
          Case{"empty folder, then the right one", "", {right}, true, {}},
          Case{"a wrong one, then the right one",
               "/nowhere",
               {"/nowhere/else", right},
               true,
               {"/nowhere", "/nowhere/else"}},
          Case{"User Define unchanged", "", {"User Define", right}, true, {"User Define"}},
          Case{"the right one typed relative", "", {relative}, true, {}},
          Case{"Cancel", "", {""}, false, {}},
          Case{"a folder without the client",
               test.programFolder.str(),
               {""},
               false,
               {test.programFolder.str()}}}) {
        SCOPED_TRACE(c.name);
        settings.WinCimPath = c.stored;
        dialogs.shown.clear();
        dialogs.inputAnswers.assign(c.answers.begin(), c.answers.end());
        programs.endRequested.reset();
        programs.startDirectory = startedIn;
        programs.currentDirectory = test.programFolder.str();
        cim.reset();
        const Expected<HInstance> s = StartWincim(context, settings, view);
        EXPECT_EQ(s.ok(), c.started);
        std::vector<std::string> told;
        std::size_t boxes = 0;
        for (std::size_t i = 0; i < dialogs.shown.size(); ++i) {
            const ScriptedDialogs::Shown &box = dialogs.shown[i];
            if (box.kind == ScriptedDialogs::Kind::MessageBox) {
                // Said right before the question comes again.
                EXPECT_TRUE(i + 1 < dialogs.shown.size() &&
                            dialogs.shown[i + 1].kind == ScriptedDialogs::Kind::InputBox);
                const std::string lead = "Wincim could not be started from the folder \"";
                const std::size_t end = box.text.find("\".\n");
                ASSERT_EQ(box.text.rfind(lead, 0), 0u) << box.text;
                ASSERT_NE(end, std::string::npos) << box.text;
                told.push_back(box.text.substr(lead.size(), end - lead.size()));
                EXPECT_GT(box.text.size(), end + 3) << "no reason given";
                EXPECT_EQ(box.style, MB_OK | MB_ICONEXCLAMATION);
                EXPECT_EQ(box.title, "Tollmark4");
                continue;
            }
            ++boxes;
            EXPECT_EQ(box.kind, ScriptedDialogs::Kind::InputBox);
            EXPECT_EQ(box.text, "Enter the path to your Wincim.Exe file ");
            EXPECT_EQ(box.title, " C:\\Cserve\\Wincim");
            EXPECT_EQ(box.defaultAnswer, "User Define");
        }
        EXPECT_EQ(boxes, c.answers.size());
        EXPECT_EQ(told, c.told);
        if (c.started) {
            EXPECT_EQ(s.valueOr(0), 7);
            EXPECT_TRUE(cim != nullptr);
            EXPECT_FALSE(programs.endRequested.has_value());
            EXPECT_EQ(programs.starts.back().directory, right);
        } else {
            EXPECT_EQ(programs.endRequested, std::optional<int>(0));
            EXPECT_TRUE(cim == nullptr);
        }
        // The program file is the only thing started, without arguments.
        for (const FakePrograms::StartCall &call : programs.starts) {
            EXPECT_EQ(call.file, "wincim.exe");
            EXPECT_TRUE(call.arguments.empty());
            EXPECT_EQ(call.showStyle, SW_SHOWNORMAL);
        }
        // Nothing of it is written to the settings file.
        EXPECT_FALSE(std::filesystem::exists(test.settingsPath()));
    }
}

TEST_F(ClientLaunchTest, TheClientsWindowsAreFoundAndItsDialogConfirmedWithOneEnter)
{
    cimOptions.startupDialog = true;
    startClient();
    EXPECT_EQ(found.hCimMain, cim->mainWindow());
    EXPECT_EQ(found.hCimMDIClient, cim->mdiClient());
    EXPECT_EQ(found.hCimRibbon, cim->ribbon());
    EXPECT_EQ(found.hCimStatic, cim->statusField());
    EXPECT_TRUE(cim->dialogs().empty());
    EXPECT_EQ(test.windows.FindWindow("#32770", std::nullopt), 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

// A client made by hand: a main window whose children (top first) have the given classes, and a
// ribbon with the given children.
struct HandMadeClient
{
    ModelWindowSystem windows;
    Hwnd main = 0, ribbon = 0;
    std::vector<Hwnd> children, ribbonChildren;

    HandMadeClient(DesktopModel &desktop, const std::vector<std::string> &classes,
                   const std::vector<std::string> &ribbonClasses)
        : windows(desktop, "client")
    {
        main = windows.CreateWindow(0, "Cim:Main", "Compuserve Information Manager",
                                    WS_VISIBLE | WS_OVERLAPPEDWINDOW);
        // Each new child goes on top: make them bottom first.
        for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
            Hwnd w = windows.CreateWindow(main, *it, "", WS_VISIBLE | WS_CHILD);
            children.insert(children.begin(), w);
            if (it->rfind("RibbonClass", 0) == 0)
                ribbon = w;
        }
        for (auto it = ribbonClasses.rbegin(); it != ribbonClasses.rend(); ++it)
            ribbonChildren.insert(ribbonChildren.begin(),
                                  windows.CreateWindow(ribbon, *it, "", WS_VISIBLE | WS_CHILD));
    }
};

TEST_F(ClientLaunchTest, TheWalksFollowTheChildOrderAndComparePrefixes)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> classes;
        std::vector<std::string> ribbonClasses;
        int mdiIndex;    // index in classes, -1: stays 0
        int staticIndex; // index in ribbonClasses
    };
    for (const Case &c :
         {Case{"status bar, MDI client, ribbon",
               {"msctls_statusbar32", "MDIClient", "RibbonClass"},
               {"Button", "Static"},
               1,
               1},
          Case{"ribbon before MDI client", {"RibbonClass", "MDIClient"}, {"Static"}, -1, 0},
          Case{"longer names, prefix match",
               {"MDIClientEx", "RibbonClassWide"},
               {"Button", "StaticText", "Static"},
               0,
               1},
          Case{"a long button class before the field",
               {"RibbonClass"},
               {"ButtonWithAVeryLongClassNameIndeed", "Stat", "Static"},
               -1,
               2},
          Case{"lower case does not count",
               {"mdiclient", "RibbonClass"},
               {"static", "Static"},
               -1,
               1}}) {
        SCOPED_TRACE(c.name);
        settings = Settings();
        found = CimWindows();
        runningClient();
        HandMadeClient client(test.desktop, c.classes, c.ribbonClasses);
        ASSERT_TRUE(find());
        EXPECT_EQ(found.hCimMain, client.main);
        EXPECT_EQ(found.hCimRibbon, client.ribbon);
        EXPECT_EQ(found.hCimMDIClient,
                  c.mdiIndex < 0 ? Hwnd{0} : client.children[static_cast<std::size_t>(c.mdiIndex)]);
        EXPECT_EQ(found.hCimStatic, client.ribbonChildren[static_cast<std::size_t>(c.staticIndex)]);
    }
}

TEST_F(ClientLaunchTest, AClientStillBuildingItsWindowsIsWalkedAgain)
{
    // The main window alone at first; the ribbon arrives later, and its field after that.
    runningClient();
    ModelWindowSystem client(test.desktop, "client");
    const Hwnd main = client.CreateWindow(0, "Cim:Main", "Compuserve Information Manager",
                                          WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    Hwnd ribbon = 0, field = 0;
    int rounds = 0;
    onEvents = [&] {
        ++rounds;
        if (rounds == 15)
            ribbon = client.CreateWindow(main, "RibbonClass", "", WS_VISIBLE | WS_CHILD);
        if (rounds == 30)
            field = client.CreateWindow(ribbon, "Static", "Basic Services", WS_VISIBLE | WS_CHILD);
    };
    ASSERT_TRUE(find());
    EXPECT_EQ(found.hCimRibbon, ribbon);
    EXPECT_EQ(found.hCimStatic, field);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ClientLaunchTest, ADocumentAreaMadeJustAfterTheRibbonIsFoundOnceTheRibbonIsComplete)
{
    // The ribbon first, as the client makes them; the document area above it only once the first
    // walk has passed, and the ribbon's field after that.
    runningClient();
    ModelWindowSystem client(test.desktop, "client");
    const Hwnd main = client.CreateWindow(0, "Cim:Main", "Compuserve Information Manager",
                                          WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    const Hwnd ribbon = client.CreateWindow(main, "RibbonClass", "", WS_VISIBLE | WS_CHILD);
    Hwnd mdi = 0, field = 0;
    int rounds = 0;
    onEvents = [&] {
        ++rounds;
        if (rounds == 15)
            mdi = client.CreateWindow(main, "MDIClient", "", WS_VISIBLE | WS_CHILD);
        if (rounds == 25)
            field = client.CreateWindow(ribbon, "Static", "Basic Services", WS_VISIBLE | WS_CHILD);
    };
    ASSERT_TRUE(find());
    EXPECT_EQ(found.hCimRibbon, ribbon);
    EXPECT_EQ(found.hCimStatic, field);
    EXPECT_NE(mdi, 0);
    EXPECT_EQ(found.hCimMDIClient, mdi);
}

TEST_F(ClientLaunchTest, WindowsThatNeverComeEndTheProgramWithAMessage)
{
    // The start-up waits for each of the client's windows in turn up to its limit. A client that
    // ends meanwhile (its windows go with it) is told at the next look instead.
    struct Case
    {
        const char *name;
        std::vector<std::string> classes; // empty: no main window at all
        std::vector<std::string> ribbonClasses;
        int endsAt;        // the round of events in which the client ends; 0: it runs on
        const char *named; // what the message names
        long long seconds; // how long the start-up waited at least, when the client runs on
    };
    for (const Case &c :
         {Case{"no main window", {}, {}, 0, "main window", 60},
          Case{"no ribbon", {"MDIClient", "Button"}, {}, 0, "ribbon", 30},
          Case{"no status field", {"RibbonClass"}, {"Button", "Button"}, 0, "status field", 30},
          Case{"ended before its main window",
               {},
               {},
               3,
               "Wincim ended before it opened its main window",
               0},
          Case{"ended before its ribbon",
               {"MDIClient"},
               {},
               15,
               "Wincim ended before its main window had a ribbon",
               0},
          Case{"ended before the ribbon's field",
               {"RibbonClass"},
               {"Button"},
               25,
               "Wincim ended before its ribbon had a status field",
               0}}) {
        SCOPED_TRACE(c.name);
        settings = Settings();
        found = CimWindows();
        runningClient();
        dialogs.shown.clear();
        programs.endRequested.reset();
        std::unique_ptr<HandMadeClient> client;
        if (!c.classes.empty())
            client = std::make_unique<HandMadeClient>(test.desktop, c.classes, c.ribbonClasses);
        int rounds = 0;
        onEvents = [&] {
            if (++rounds == c.endsAt) {
                client.reset();
                programs.moduleUsage[9] = 0;
            }
        };
        const DateTime before = clock.Now();
        EXPECT_FALSE(find());
        onEvents = nullptr;
        const long long waited = before.secondsTo(clock.Now());
        if (c.endsAt == 0) {
            EXPECT_GE(waited, c.seconds);
            EXPECT_LT(waited, c.seconds + 60);
        } else {
            // Each round of events is a second here, and a pass of the walks ten rounds: told
            // within two passes, where the limits alone would have waited 60 s or 30 s more.
            EXPECT_LE(waited, c.endsAt + 20);
        }
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_NE(dialogs.shown[0].text.find(c.named), std::string::npos) << dialogs.shown[0].text;
        EXPECT_EQ(dialogs.shown[0].text.find("standard error") != std::string::npos, c.endsAt != 0);
        EXPECT_EQ(dialogs.shown[0].style, MB_ICONSTOP);
        EXPECT_EQ(programs.endRequested, std::optional<int>(1));
    }
}

TEST_F(ClientLaunchTest, TheStartOptionTypesIntoTheClient)
{
    struct Case
    {
        const char *option;
        const char *goCommand;
        CimSimulator::Connection connection; // a second after the keys
        const char *title;
    };
    for (const Case &c :
         {Case{"B", "QUOTES", CimSimulator::Connection::Online, "Compuserve Information Manager"},
          Case{"D", "QUOTES", CimSimulator::Connection::Online, "Service: Stock Quotes +"},
          Case{"C", "QUOTES", CimSimulator::Connection::Offline, "Compuserve Information Manager"},
          Case{"x", "QUOTES", CimSimulator::Connection::Offline,
               "Compuserve Information Manager"}}) {
        SCOPED_TRACE(c.option);
        cim.reset();
        settings = Settings();
        found = CimWindows();
        settings.StartOpt = "B";
        startClient();
        settings.StartOpt = c.option;
        settings.GoCommand = c.goCommand;
        RunStartOption(context, settings);
        test.pump.DoEvents();
        test.pump.DoEvents();
        EXPECT_EQ(cim->connection(), c.connection);
        EXPECT_EQ(cim->mainTitle(), c.title);
        EXPECT_TRUE(cim->dialogs().empty());
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(ClientLaunchTest, KeysThatCannotBeSentAreToldAndNothingIsTyped)
{
    struct Case
    {
        const char *name;
        const char *goCommand;
        bool clientGone;
        const char *named;
    };
    for (const Case &c : {Case{"unbalanced brace", "{CIS", false, "\"{CIS\""},
                          Case{"client gone", "CIS", true, "\"CIS\""}}) {
        SCOPED_TRACE(c.name);
        cim.reset();
        settings = Settings();
        found = CimWindows();
        startClient();
        if (c.clientGone)
            cim->exit();
        settings.StartOpt = "D";
        settings.GoCommand = c.goCommand;
        dialogs.shown.clear();
        RunStartOption(context, settings);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_NE(dialogs.shown[0].text.find(c.named), std::string::npos) << dialogs.shown[0].text;
        EXPECT_EQ(dialogs.shown[0].title, "Tollmark4");
        // No GO dialog was left open by a half-typed command.
        EXPECT_TRUE(cim->dialogs().empty());
    }
}

// With the desktop gone nothing can be typed, and the meter, which runs next, tells the user so
// and ends: a message that the meter goes on would be false.
TEST_F(ClientLaunchTest, ALostDesktopTypesNothingAndLeavesTheTellingToTheMeter)
{
    startClient();
    test.windows.loseDesktop("Lost the desktop server (/run/desktop): it closed");
    for (const char *option : {"B", "D"}) {
        SCOPED_TRACE(option);
        settings.StartOpt = option;
        settings.GoCommand = "QUOTES";
        RunStartOption(context, settings);
        EXPECT_EQ(dialogs.shown.size(), 0u);
        EXPECT_EQ(cim->connection(), CimSimulator::Connection::Offline);
    }
}

} // namespace
