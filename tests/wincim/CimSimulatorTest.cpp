// Tests of the simulated client against the in-process desktop, read the way Tollmark reads it.
#include "tools/wincim/CimSimulator.h"

#include "common/Text.h"
#include "platform/desktop/DesktopModel.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/ModelWindowSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace tollmark;

namespace {

class CimSimulatorTest : public ::testing::Test
{
protected:
    DesktopModel model;
    ModelWindowSystem cimWindows{model, "wincim.exe"};
    ModelWindowSystem tollmark{model, "tollmark"};
    ManualClock clock;
    std::unique_ptr<CimSimulator> cim;
    std::vector<std::string> notices;

    void startWith(const std::string &script, CimOptions options = {})
    {
        const Expected<CimScript::Actions> parsed = CimScript::parse(script);
        ASSERT_TRUE(parsed.ok()) << parsed.message();
        options.script = *parsed;
        cim = std::make_unique<CimSimulator>(cimWindows, clock, options);
        cim->setNoticeHandler([this](const std::string &n) { notices.push_back(n); });
        ASSERT_TRUE(cim->start().ok());
    }
    // Moves the clock to `second` after the start, a second at a time, as a polling test would.
    void runTo(int second)
    {
        while (elapsed < second) {
            clock.advance(1);
            ++elapsed;
            cim->tick();
        }
    }

    // What the meter reads, through the observer's own window functions.
    std::string text(Hwnd w, int size = 256)
    {
        std::vector<char> buffer(static_cast<std::size_t>(size), 'x');
        tollmark.GetWindowText(w, buffer.data(), size);
        return textBeforeNul(std::string_view(buffer.data(), buffer.size()));
    }
    std::string className(Hwnd w)
    {
        char buffer[256] = {};
        tollmark.GetClassName(w, buffer, sizeof buffer);
        return buffer;
    }
    Hwnd main() { return tollmark.FindWindow("Cim:Main", std::nullopt); }
    std::string title() { return text(main()); }
    // "Class:Text" of each child, top first.
    std::vector<std::string> children(Hwnd parent)
    {
        std::vector<std::string> out;
        for (Hwnd w = tollmark.GetWindow(parent, GW_CHILD); w;
             w = tollmark.GetWindow(w, GW_HWNDNEXT))
            out.push_back(className(w) + ":" + text(w));
        return out;
    }
    Hwnd childOfClass(Hwnd parent, std::string_view prefix)
    {
        for (Hwnd w = tollmark.GetWindow(parent, GW_CHILD); w;
             w = tollmark.GetWindow(w, GW_HWNDNEXT))
            if (startsWith(className(w), prefix))
                return w;
        return 0;
    }
    Hwnd ribbon() { return childOfClass(main(), "RibbonClass"); }
    Hwnd mdi() { return childOfClass(main(), "MDIClient"); }
    std::vector<std::string> ribbonTexts()
    {
        std::vector<std::string> out;
        for (Hwnd w = tollmark.GetWindow(ribbon(), GW_CHILD); w;
             w = tollmark.GetWindow(w, GW_HWNDNEXT))
            out.push_back(text(w));
        return out;
    }
    std::string connectionButton() { return ribbonTexts().at(0); }
    bool hasLeave()
    {
        for (const std::string &t : ribbonTexts())
            if (t == "Leave")
                return true;
        return false;
    }
    std::string status() { return text(childOfClass(ribbon(), "Static")); }
    std::string topDocument() { return text(tollmark.GetTopWindow(mdi())); }
    // Type keys as Tollmark does: activate the client by title, then send.
    void type(std::string_view keys)
    {
        ASSERT_TRUE(tollmark.ActivateWindowByTitle("compuserve information manager").ok());
        ASSERT_TRUE(tollmark.SendKeys(keys).ok()) << keys;
    }

    int elapsed = 0;
};

} // namespace

TEST_F(CimSimulatorTest, PublishesTheClientWindowTree)
{
    startWith("");
    ASSERT_NE(main(), 0);
    EXPECT_EQ(main(), cim->mainWindow());
    EXPECT_EQ(title(), "Compuserve Information Manager");
    EXPECT_EQ(tollmark.GetWindowLong(main(), GWL_STYLE), 0x16CF0000);
    EXPECT_EQ(model.activeWindow(), main());
    EXPECT_EQ(children(main()), (std::vector<std::string>{"msctls_statusbar32:Not connected",
                                                          "MDIClient:", "RibbonClass:"}));
    EXPECT_EQ(
        children(ribbon()),
        (std::vector<std::string>{"Button:Connect", "Button:Mail", "Button:Forums", "Button:News",
                                  "Button:Go", "Button:Terminal", "Static:Basic Services"}));
    EXPECT_TRUE(tollmark.IsWindowVisible(childOfClass(ribbon(), "Static")));
    EXPECT_EQ(tollmark.GetTopWindow(mdi()), 0);
    EXPECT_FALSE(tollmark.FindWindow("#32770", std::nullopt));
}

TEST_F(CimSimulatorTest, ScriptConnectsEntersAnExtendedAreaAndLeaves)
{
    startWith("0 connect\n5 go QUOTES\n65 leave\n70 disconnect\n");
    EXPECT_EQ(connectionButton(), "Connect");
    runTo(1);
    EXPECT_EQ(connectionButton(), "Disconnect");
    EXPECT_EQ(title(), "Compuserve Information Manager");
    EXPECT_FALSE(hasLeave());

    runTo(5);
    EXPECT_EQ(title(), "Service: Stock Quotes +");
    EXPECT_EQ(ribbonTexts(),
              (std::vector<std::string>{"Disconnect", "Leave", "Mail", "Forums", "News", "Go",
                                        "Terminal", "Extended Services"}));
    EXPECT_EQ(status(), "Extended Services");
    // The meter's description: from the 10th character, as long as the position of "+".
    EXPECT_EQ(middle(title(), 10, positionOf(title(), "+")), "Stock Quotes +");

    runTo(64);
    EXPECT_TRUE(hasLeave());
    runTo(65);
    EXPECT_EQ(title(), "Compuserve Information Manager");
    EXPECT_FALSE(hasLeave());
    EXPECT_EQ(status(), "Basic Services");
    EXPECT_EQ(connectionButton(), "Disconnect");
    runTo(70);
    EXPECT_EQ(connectionButton(), "Connect");
    EXPECT_TRUE(notices.empty());
}

TEST_F(CimSimulatorTest, EveryGoWordOfTheCatalogueFromOffLine)
{
    struct Case
    {
        const char *word;
        const char *title;
        const char *status;
        bool leave;
        const char *document;
    };
    for (const Case &c :
         {Case{"BASIC", "Compuserve Information Manager", "Basic Services", false, ""},
          {"MAIL", "Service: Mail Center", "Basic Services", true, ""},
          {"QUOTES", "Service: Stock Quotes +", "Extended Services", true, ""},
          {"iquest", "Service: Research Library $", "Extended Services", true, ""},
          {"CB", "Service: CB Simulator", "Extended Services", true, ""},
          {"Ens", "Service: Executive News", "Extended Services", true, ""},
          {"PCFORUM", "Compuserve Information Manager", "Basic Services", false, "PC Forum +"},
          {"TERMINAL", "Compuserve Information Manager", "Basic Services", false,
           "Terminal Emulation"}}) {
        SCOPED_TRACE(c.word);
        cim.reset();
        elapsed = 0;
        startWith(std::string("2 go ") + c.word);
        runTo(2);
        // Off line: the word connects first; nothing is there before the connection is.
        EXPECT_EQ(connectionButton(), "Connect");
        EXPECT_EQ(title(), "Compuserve Information Manager");
        runTo(3);
        EXPECT_EQ(connectionButton(), "Disconnect");
        EXPECT_EQ(title(), c.title);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(hasLeave(), c.leave);
        EXPECT_EQ(topDocument(), c.document);
        EXPECT_EQ(tollmark.GetWindowLong(main(), GWL_STYLE), 0x16CF0000);
    }

    // A word the service does not know: the "Go" box says so, and the client stays off line.
    cim.reset();
    elapsed = 0;
    startWith("2 go NOSUCH\n");
    runTo(5);
    const Hwnd box = tollmark.FindWindow("#32770", "Go");
    ASSERT_NE(box, 0);
    EXPECT_EQ(children(box), (std::vector<std::string>{"Static:Service not found", "Button:OK"}));
    EXPECT_EQ(connectionButton(), "Connect");
}

TEST_F(CimSimulatorTest, ConnectDelayIsScriptable)
{
    CimOptions options;
    options.connectDelayMilliseconds = 2500;
    startWith("0 go CB\n", options);
    runTo(2);
    EXPECT_EQ(connectionButton(), "Connect");
    EXPECT_EQ(cim->connection(), CimSimulator::Connection::Connecting);
    runTo(3);
    EXPECT_EQ(connectionButton(), "Disconnect");
    EXPECT_EQ(title(), "Service: CB Simulator");
}

TEST_F(CimSimulatorTest, ARunningClientKeepsFractionsOfASecond)
{
    // The program's steady clock, started at an odd moment: fractions of the script and the
    // delay hold, and the wall clock being set back changes nothing.
    std::int64_t steady = 123456789;
    CimOptions options;
    options.connectDelayMilliseconds = 250;
    options.steadyMilliseconds = [&] { return steady; };
    startWith("0.5 connect\n1.2 go CB\n", options);
    clock.advance(-3600);
    auto at = [&](std::int64_t ms) {
        steady = 123456789 + ms;
        cim->tick();
    };
    at(499);
    EXPECT_EQ(cim->connection(), CimSimulator::Connection::Offline);
    at(500);
    EXPECT_EQ(cim->connection(), CimSimulator::Connection::Connecting);
    at(749);
    EXPECT_EQ(connectionButton(), "Connect");
    at(750);
    EXPECT_EQ(connectionButton(), "Disconnect");
    at(1199);
    EXPECT_EQ(title(), "Compuserve Information Manager");
    at(1200);
    EXPECT_EQ(title(), "Service: CB Simulator");
}

TEST_F(CimSimulatorTest, ConnectingCanBeCancelledAndTheLatestWordWins)
{
    CimOptions options;
    options.connectDelayMilliseconds = 3000;
    startWith("0 go QUOTES\n1 disconnect\n5 go CB\n6 go MAIL\n7 connect\n", options);
    runTo(4);
    // Disconnecting while connecting cancels the connection and the destination with it.
    EXPECT_EQ(cim->connection(), CimSimulator::Connection::Offline);
    EXPECT_EQ(connectionButton(), "Connect");
    EXPECT_EQ(title(), "Compuserve Information Manager");
    runTo(7);
    EXPECT_EQ(connectionButton(), "Connect");
    runTo(8);
    EXPECT_EQ(connectionButton(), "Disconnect");
    EXPECT_EQ(title(), "Service: Mail Center");
    EXPECT_EQ(status(), "Basic Services");
    EXPECT_TRUE(hasLeave());
}

TEST_F(CimSimulatorTest, ALateTickCarriesOutEverythingInTheOrderItFellDue)
{
    startWith("0 go QUOTES\n0.5 leave\n2 go MAIL\n3 close Nothing\n");
    clock.advance(30);
    cim->tick();
    // 0.5: leave while still connecting finds no area; 1: connected, in QUOTES; 2: to MAIL by
    // way of the top level, arriving at 3.
    EXPECT_EQ(title(), "Service: Mail Center");
    EXPECT_EQ(notices, (std::vector<std::string>{"script line 2: leave: not inside a service area",
                                                 "script line 4: no document titled \"Nothing\""}));
}

TEST_F(CimSimulatorTest, AnotherAreaIsReachedByWayOfTheTopLevel)
{
    startWith("0 go QUOTES\n10 go IQUEST\n20 go QUOTES\n20 go quotes\n30 go PCFORUM\n");
    runTo(10);
    // The area ends at once, so that an observer sees it end, and the next begins a delay later.
    EXPECT_EQ(title(), "Compuserve Information Manager");
    EXPECT_FALSE(hasLeave());
    EXPECT_EQ(status(), "Basic Services");
    runTo(11);
    EXPECT_EQ(title(), "Service: Research Library $");
    EXPECT_TRUE(hasLeave());
    runTo(21);
    EXPECT_EQ(title(), "Service: Stock Quotes +");
    runTo(22);
    EXPECT_EQ(title(), "Service: Stock Quotes +"); // the second GO QUOTES: there already
    runTo(30);
    EXPECT_EQ(title(), "Compuserve Information Manager");
    EXPECT_EQ(topDocument(), "");
    runTo(31);
    EXPECT_EQ(topDocument(), "PC Forum +");
}

TEST_F(CimSimulatorTest, DocumentsAreOrderedActiveFirstAndGoDocumentsEndWithTheConnection)
{
    startWith(
        "0 go PCFORUM\n2 open In-Basket\n3 go TERMINAL\n4 activate pc forum +\n5 open In-Basket\n"
        "6 disconnect\n7 close in-basket\n");
    runTo(1);
    EXPECT_EQ(children(mdi()), (std::vector<std::string>{"Cim:Forum:PC Forum +"}));
    runTo(3);
    EXPECT_EQ(children(mdi()),
              (std::vector<std::string>{"Cim:Terminal:Terminal Emulation", "Cim:Document:In-Basket",
                                        "Cim:Forum:PC Forum +"}));
    runTo(4);
    EXPECT_EQ(topDocument(), "PC Forum +");
    runTo(5);
    EXPECT_EQ(children(mdi()),
              (std::vector<std::string>{"Cim:Document:In-Basket", "Cim:Forum:PC Forum +",
                                        "Cim:Terminal:Terminal Emulation"}));
    runTo(6);
    EXPECT_EQ(children(mdi()), (std::vector<std::string>{"Cim:Document:In-Basket"}));
    runTo(7);
    EXPECT_EQ(tollmark.GetTopWindow(mdi()), 0);
    EXPECT_TRUE(notices.empty());
}

TEST_F(CimSimulatorTest, MinimizeAndMaximizeShowInTheStyle)
{
    startWith("2 minimize\n4 restore\n");
    // The meter's test: the style divided by 200000000, rounded, equals 5 only while minimised.
    auto quotient = [&] {
        return std::nearbyint(tollmark.GetWindowLong(main(), GWL_STYLE) / 200000000.0);
    };
    EXPECT_EQ(quotient(), 2);
    runTo(2);
    EXPECT_EQ(tollmark.GetWindowLong(main(), GWL_STYLE), 0x16CF0000 | WS_MINIMIZE);
    EXPECT_EQ(quotient(), 5);
    EXPECT_TRUE(tollmark.IsWindowVisible(main()));
    runTo(4);
    EXPECT_EQ(tollmark.GetWindowLong(main(), GWL_STYLE), 0x16CF0000);
    cim->setMaximized(true);
    EXPECT_EQ(tollmark.GetWindowLong(main(), GWL_STYLE), 0x16CF0000 | WS_MAXIMIZE);
    EXPECT_EQ(quotient(), 2);
    cim->minimize();
    EXPECT_EQ(tollmark.GetWindowLong(main(), GWL_STYLE), 0x16CF0000 | WS_MINIMIZE);
    cim->restore();
    EXPECT_EQ(tollmark.GetWindowLong(main(), GWL_STYLE), 0x16CF0000 | WS_MAXIMIZE);
}

TEST_F(CimSimulatorTest, KeystrokesCtrlGBasicEnterConnect)
{
    startWith("");
    type("^G");
    const Hwnd go = tollmark.FindWindow("#32770", "Go");
    ASSERT_NE(go, 0);
    EXPECT_EQ(model.activeWindow(), go);
    EXPECT_EQ(children(go),
              (std::vector<std::string>{"Static:Service:", "Edit:", "Button:OK", "Button:Cancel"}));
    ASSERT_TRUE(tollmark.SendKeys("BASIC").ok());
    EXPECT_EQ(text(childOfClass(go, "Edit")), "BASIC");
    ASSERT_TRUE(tollmark.SendKeys("{ENTER}").ok());
    EXPECT_FALSE(tollmark.FindWindow("#32770", std::nullopt));
    EXPECT_EQ(model.activeWindow(), main());
    EXPECT_EQ(connectionButton(), "Connect");
    runTo(1);
    EXPECT_EQ(connectionButton(), "Disconnect");
}

TEST_F(CimSimulatorTest, GoDialogEditsCancelsAndNamesUnknownServices)
{
    startWith("");
    // Esc cancels; nothing happens.
    type("^GQUOTES{ESC}");
    EXPECT_FALSE(tollmark.FindWindow("#32770", std::nullopt));
    runTo(2);
    EXPECT_EQ(connectionButton(), "Connect");

    // Backspace and Shift edit the word; Ctrl+G inside the dialog changes nothing.
    type("^G");
    const Hwnd go = tollmark.FindWindow("#32770", "Go");
    ASSERT_TRUE(tollmark.SendKeys("quotx{BACKSPACE}^G+e+s").ok());
    EXPECT_EQ(text(childOfClass(go, "Edit")), "quotES");
    ASSERT_TRUE(tollmark.SendKeys("{BS 6}NOSUCH~").ok());

    // An unknown word: a "Go" box saying so, off line still; Enter dismisses it.
    const Hwnd notFound = tollmark.FindWindow("#32770", "Go");
    ASSERT_NE(notFound, 0);
    EXPECT_NE(notFound, go);
    EXPECT_EQ(children(notFound),
              (std::vector<std::string>{"Static:Service not found", "Button:OK"}));
    runTo(4);
    EXPECT_EQ(connectionButton(), "Connect");
    type("{ENTER}");
    EXPECT_FALSE(tollmark.FindWindow("#32770", std::nullopt));
    // Keys with no dialog open other than Ctrl+G are ignored.
    type("QUOTES{ENTER}");
    EXPECT_FALSE(tollmark.FindWindow("#32770", std::nullopt));
    EXPECT_EQ(cim->connection(), CimSimulator::Connection::Offline);
}

TEST_F(CimSimulatorTest, StartupDialogAndScriptDialogsCloseWithEnter)
{
    CimOptions options;
    options.startupDialog = true;
    startWith("3 dialog Terminal Settings\n5 close-dialog terminal settings\n6 close-dialog "
              "Terminal Settings\n"
              "7 dialog Terminal\n",
              options);
    const Hwnd welcome = tollmark.FindWindow("#32770", std::nullopt);
    ASSERT_NE(welcome, 0);
    EXPECT_EQ(text(welcome), "Welcome");
    EXPECT_EQ(model.activeWindow(), welcome);
    // As Tollmark confirms a start-up dialog: activate the main window, then Enter. The dialog is
    // modal, so the Enter closes it.
    type("{ENTER}");
    EXPECT_FALSE(tollmark.FindWindow("#32770", std::nullopt));

    runTo(3);
    EXPECT_EQ(text(tollmark.FindWindow("#32770", std::nullopt)), "Terminal Settings");
    runTo(6);
    EXPECT_FALSE(tollmark.FindWindow("#32770", std::nullopt));
    EXPECT_EQ(notices,
              std::vector<std::string>{"script line 3: no dialog titled \"Terminal Settings\""});
    runTo(7);
    EXPECT_TRUE(startsWith(text(tollmark.FindWindow("#32770", std::nullopt)), "Ter"));
    type("{ENTER}");
    EXPECT_FALSE(tollmark.FindWindow("#32770", std::nullopt));
}

TEST_F(CimSimulatorTest, ExitTakesEveryWindowAway)
{
    startWith("0 go QUOTES\n1 dialog Note\n2 open Notes\n3 exit\n4 connect\n");
    runTo(2);
    EXPECT_GT(model.windowCount(), 10u);
    runTo(3);
    EXPECT_TRUE(cim->hasExited());
    EXPECT_EQ(model.windowCount(), 0u);
    EXPECT_EQ(main(), 0);
    runTo(5);
    EXPECT_EQ(model.windowCount(), 0u);
    // Keys to a client that has gone are refused by the desktop, not lost in it.
    EXPECT_FALSE(tollmark.SendKeys("^G").ok());
}

TEST_F(CimSimulatorTest, EveryWindowTheDesktopRefusesIsNotedWithTheDesktopsReason)
{
    // Another program has taken all the handles it may: half of them. The client may take one
    // only while more are free than it holds, so of thousands of documents the last ones are
    // refused, and then the Leave button of an area: each is noted with the reason.
    ModelWindowSystem hog(model, "hog");
    while (hog.CreateWindow(0, "Hog", "", 0) != 0) {
    }
    startWith("0 go QUOTES\n");
    // Each window it takes is one handle fewer free and one more it holds.
    const std::size_t free = model.freeHandleCount();
    const std::size_t held = model.windowCountOf(cimWindows.program());
    const std::size_t room = (free - held + 1) / 2;
    for (std::size_t i = 1; i <= room + 3; ++i)
        cim->openDocument("Document " + std::to_string(i));
    runTo(2); // in the area
    EXPECT_EQ(cim->area()->word, "QUOTES");
    EXPECT_FALSE(hasLeave());
    const std::string why = ": The desktop keeps its last " + std::to_string(free - room) +
                            " free window handles (of 65534) for other programs: a program may "
                            "take one only while more are free than it holds windows, and this "
                            "one holds " +
                            std::to_string(held + room);
    std::vector<std::string> expected;
    for (std::size_t i = room + 1; i <= room + 3; ++i)
        expected.push_back("the desktop refused the window Cim:Document \"Document " +
                           std::to_string(i) + "\"" + why);
    expected.push_back("the desktop refused the window Button \"Leave\"" + why);
    EXPECT_EQ(notices, expected);
    EXPECT_EQ(cim->documents().size(), room + 3); // the client's own list has them all
    EXPECT_EQ(topDocument(), "Document " + std::to_string(room));
}

TEST_F(CimSimulatorTest, AClientRefusedItsMainWindowSaysWhy)
{
    // Programs that took every handle between them, each while more were free than it held.
    std::vector<std::unique_ptr<ModelWindowSystem>> hogs;
    while (model.freeHandleCount() > 0) {
        hogs.push_back(std::make_unique<ModelWindowSystem>(model, "hog"));
        while (hogs.back()->CreateWindow(0, "Hog", "", 0) != 0) {
        }
    }
    CimSimulator refused(cimWindows, clock);
    const Status started = refused.start();
    EXPECT_EQ(started.message(), "the desktop refused the main window: The desktop has no free "
                                 "window handle: all 65534 are in use");
    EXPECT_TRUE(refused.hasExited());
}

TEST_F(CimSimulatorTest, TheCatalogueReachesTheEdgesOfWhatIsRead)
{
    struct Case
    {
        const char *word;
        const char *title;
        std::size_t length;
    };
    for (const Case &c : {Case{"GAMES", "Service: Games +", 16},
                          {"PREMIUM", "Service: Premium $ Quotes +", 27},
                          {"PROFILES", "Service: Company Profiles and Reports $ Plus Search", 51},
                          {"INVESTORS", "Service: Investors Forum and Company Analysis +", 47}}) {
        SCOPED_TRACE(c.word);
        cim.reset();
        elapsed = 0;
        startWith(std::string("0 go ") + c.word);
        runTo(1);
        EXPECT_EQ(title(), c.title);
        EXPECT_EQ(title().size(), c.length);
        EXPECT_EQ(status(), "Extended Services");
        EXPECT_TRUE(hasLeave());
    }
    // Read through 40 characters, as the surcharge count reads the title: the marker of
    // PROFILES is the 39th character, the one of INVESTORS lies beyond.
    EXPECT_EQ(positionOf(text(main(), 40), "+"), 0u);
    EXPECT_EQ(text(main(), 40), "Service: Investors Forum and Company An");
}

TEST_F(CimSimulatorTest, TheRibbonTurnsToCapitalsAndTakesToolsAboveTheConnection)
{
    startWith("0 go MAIL\n2 ribbon-case upper\n3 ribbon-tools 18\n4 ribbon-tools 2\n5 leave\n"
              "6 ribbon-case normal\n7 ribbon-tools 0\n");
    runTo(1);
    EXPECT_EQ(ribbonTexts(),
              (std::vector<std::string>{"Disconnect", "Leave", "Mail", "Forums", "News", "Go",
                                        "Terminal", "Basic Services"}));
    runTo(2);
    EXPECT_EQ(ribbonTexts(),
              (std::vector<std::string>{"DISCONNECT", "LEAVE", "MAIL", "FORUMS", "NEWS", "GO",
                                        "TERMINAL", "BASIC SERVICES"}));
    runTo(3);
    // Eighteen tools: the connection button is the 19th child, past what one scan reads.
    std::vector<std::string> texts = ribbonTexts();
    ASSERT_EQ(texts.size(), 26u);
    EXPECT_EQ(texts[0], "TOOL 1");
    EXPECT_EQ(texts[17], "TOOL 18");
    EXPECT_EQ(texts[18], "DISCONNECT");
    EXPECT_EQ(texts[19], "LEAVE");
    EXPECT_EQ(texts.back(), "BASIC SERVICES");
    runTo(5);
    EXPECT_EQ(ribbonTexts(),
              (std::vector<std::string>{"TOOL 1", "TOOL 2", "DISCONNECT", "MAIL", "FORUMS", "NEWS",
                                        "GO", "TERMINAL", "BASIC SERVICES"}));
    // Entering an area while in capitals: its Leave button and status come in capitals too.
    cim->go("QUOTES");
    EXPECT_EQ(ribbonTexts().at(3), "LEAVE");
    EXPECT_EQ(status(), "EXTENDED SERVICES");
    cim->leave();
    runTo(7);
    EXPECT_EQ(ribbonTexts(), (std::vector<std::string>{"Disconnect", "Mail", "Forums", "News", "Go",
                                                       "Terminal", "Basic Services"}));
    EXPECT_TRUE(notices.empty());
}

TEST_F(CimSimulatorTest, AForumLosesItsMarkWhileItStaysOpen)
{
    startWith("0 go PCFORUM\n2 retitle pc forum + -> PC Forum\n3 retitle Nothing -> x\n"
              "4 open In-Basket\n5 retitle In-Basket -> PC Forum\n6 disconnect\n");
    runTo(1);
    const Hwnd forum = tollmark.GetTopWindow(mdi());
    EXPECT_EQ(text(forum), "PC Forum +");
    runTo(2);
    // The same window, its title without the mark.
    EXPECT_EQ(tollmark.GetTopWindow(mdi()), forum);
    EXPECT_EQ(text(forum), "PC Forum");
    runTo(5);
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "script line 3: no document titled \"Nothing\"",
                           "script line 5: a document titled \"PC Forum\" is open already"}));
    // A forum it was: it ends with the connection under its new title.
    runTo(6);
    EXPECT_EQ(children(mdi()), (std::vector<std::string>{"Cim:Document:In-Basket"}));
}

TEST_F(CimSimulatorTest, DocumentsAreFoundByExactTitleFirstThenTheTopmostOfAnyCase)
{
    startWith("");
    for (const char *t : {"notes", "NOTES", "Notes", "Other"})
        cim->openDocument(t);
    ASSERT_TRUE(cim->activateDocument("NOTES").ok());
    EXPECT_EQ(topDocument(), "NOTES");
    // No exact match: the topmost of the titles that differ in case only.
    ASSERT_TRUE(cim->activateDocument("nOtEs").ok());
    EXPECT_EQ(topDocument(), "NOTES");
    ASSERT_TRUE(cim->activateDocument("notes").ok());
    ASSERT_TRUE(cim->closeDocument("nOTES").ok());
    EXPECT_EQ(children(mdi()), (std::vector<std::string>{"Cim:Document:NOTES", "Cim:Document:Other",
                                                         "Cim:Document:Notes"}));
    EXPECT_FALSE(cim->closeDocument("nothing").ok());
}

TEST_F(CimSimulatorTest, ATickCarriesOutAtMostItsShareAndTheRestNext)
{
    CimOptions options;
    options.eventsPerTick = 3;
    std::string script;
    for (int i = 1; i <= 7; ++i)
        script += "0 open Document " + std::to_string(i) + "\n";
    script += "1 connect\n";
    startWith(script, options); // start() carries out the first three
    EXPECT_EQ(cim->documents().size(), 3u);
    EXPECT_TRUE(cim->tick());
    EXPECT_EQ(cim->documents().size(), 6u);
    EXPECT_FALSE(cim->tick()); // the seventh, and nothing else is due yet
    EXPECT_EQ(topDocument(), "Document 7");
    EXPECT_EQ(cim->connection(), CimSimulator::Connection::Offline);
    runTo(1);
    EXPECT_EQ(cim->connection(), CimSimulator::Connection::Connecting);
}
