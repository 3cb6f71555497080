// Tests that play Tollmark's start-up discovery and meter reads against the simulated client.
#include "tools/wincim/CimSimulator.h"

#include "common/Text.h"
#include "meter/MeterReads.h"
#include "platform/testing/TestContext.h"
#include "startup/ClientLaunch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tollmark;

namespace {

// What one scan of the meter makes of the client, through the meter's own reads.
struct MeterView
{
    bool connected = false;   // a ribbon child among the first 18 reads "Disconnect..."
    Hwnd connectionChild = 0; // that child
    Hwnd leaveChild = 0;      // a ribbon child among the first 18 reading "Leave..."
    std::string status;       // the status field, read through a buffer of 50
    std::string area;         // description of a surcharged area ("" when none)
    std::string areaRate;     // and its rate
    std::string plusWindow;   // description of an active document marked "+"
    Hwnd topDocument = 0;
    bool terminal = false;  // a dialog or the active document titled "Ter..."
    bool minimized = false; // the style quotient test
};

// The client's window functions, noting what another program could see the moment the main
// window appears: over a socket the start-up may look right then.
class WatchedWindows : public ModelWindowSystem
{
public:
    using ModelWindowSystem::ModelWindowSystem;
    bool dialogBeforeMain = false;

    Hwnd CreateWindow(Hwnd parent, std::string_view className, std::string_view text,
                      std::int32_t style) override
    {
        const Hwnd made = ModelWindowSystem::CreateWindow(parent, className, text, style);
        if (parent == 0 && className == "Cim:Main")
            dialogBeforeMain = FindWindow("#32770", std::nullopt) != 0;
        return made;
    }
};

class CimMeterReadsTest : public ::testing::Test
{
protected:
    // Tollmark's side: the start-up's own routines run on this context.
    TestContext test;
    DesktopModel &model = test.desktop;
    WatchedWindows cimWindows{model, "wincim.exe"};
    ModelWindowSystem &tollmark = test.windows;
    ManualClock &clock = test.clock;
    Settings settings;
    // The client's windows, as the start-up found them.
    CimWindows h;
    std::unique_ptr<CimSimulator> cim;

    void startClient(CimOptions options = {})
    {
        cim = std::make_unique<CimSimulator>(cimWindows, clock, std::move(options));
        ASSERT_TRUE(cim->start().ok());
    }
    void seconds(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.advance(1);
            cim->tick();
        }
    }

    std::string read(Hwnd window, int size) { return ReadWindowText(test.context, window, size); }
    static std::string rateName(SurchargeKind kind)
    {
        switch (kind) {
        case SurchargeKind::Extended:
            return "ExtendedRate";
        case SurchargeKind::Premium:
            return "PremiumRate";
        case SurchargeKind::CB:
            return "CBRate";
        case SurchargeKind::News:
            return "NewsRate";
        case SurchargeKind::Special:
            return "SpecialRate";
        }
        return {};
    }

    // The start-up's search for the client's windows, which the meter then reads.
    void findCimWindows()
    {
        const Expected<CimWindows> found = FindCimWindows(test.context, 0);
        ASSERT_TRUE(found.ok()) << found.message();
        h = *found;
    }

    // The start option "D" with a GO word: Ctrl+G, the word and Enter, as the meter window's load
    // sends them.
    void runStartOption(std::string_view goText)
    {
        settings.StartOpt = "D";
        settings.GoCommand = std::string(goText);
        RunStartOption(test.context, settings);
        ASSERT_TRUE(test.dialogs.shown.empty()) << test.dialogs.shown.front().text;
    }

    // One scan through the meter's own reads and tests.
    MeterView scan()
    {
        MeterView v;
        Hwnd child = tollmark.GetWindow(h.hCimRibbon, GW_CHILD);
        for (int button = 1; button <= 18; ++button) {
            const std::string text = read(child, RibbonTextBuffer);
            if (!v.connected && IsConnectionText(text)) {
                v.connected = true;
                v.connectionChild = child;
            }
            if (!v.leaveChild && IsLeaveText(text))
                v.leaveChild = child;
            child = tollmark.GetWindow(child, GW_HWNDNEXT);
        }
        v.status = read(h.hCimStatic, RibbonTextBuffer);
        if (v.leaveChild && IsExtendedStatus(v.status)) {
            if (const std::optional<SurchargeArea> area =
                    SurchargeAreaOf(read(h.hCimMain, MainTitleBuffer))) {
                v.area = area->description;
                v.areaRate = rateName(area->kind);
            }
        }
        if (v.leaveChild &&
            IsTerminalTitle(read(tollmark.FindWindow("#32770", std::nullopt), RibbonTextBuffer)))
            v.terminal = true;
        v.topDocument = tollmark.GetTopWindow(h.hCimMDIClient);
        const std::string top = read(v.topDocument, RibbonTextBuffer);
        if (IsTerminalTitle(top))
            v.terminal = true;
        if (positionOf(top, "+") > 0 && positionOf(read(v.topDocument, PlusTitleBuffer), "+") > 0)
            v.plusWindow = PlusWindowDescription(top);
        v.minimized = IsMinimizedStyle(tollmark.GetWindowLong(h.hCimMain, GWL_STYLE));
        return v;
    }
};

} // namespace

TEST_F(CimMeterReadsTest, StartUpFindsTheWindowsTheClientPublishes)
{
    CimOptions options;
    options.startupDialog = true;
    startClient(options);

    // The client's dialog is there as soon as its main window is: the start-up confirms it with
    // one Enter to the main window, and the Enter reaches the dialog, which goes.
    EXPECT_TRUE(cimWindows.dialogBeforeMain);
    ASSERT_NE(tollmark.FindWindow("Cim:Main", std::nullopt), 0);
    const Hwnd dialog = tollmark.FindWindow("#32770", std::nullopt);
    ASSERT_NE(dialog, 0);
    EXPECT_EQ(read(dialog, 50), "Welcome");
    EXPECT_EQ(model.activeWindow(), dialog);

    findCimWindows();
    EXPECT_EQ(tollmark.FindWindow("#32770", std::nullopt), 0);
    EXPECT_EQ(h.hCimMain, cim->mainWindow());
    EXPECT_EQ(h.hCimMDIClient, cim->mdiClient());
    EXPECT_EQ(h.hCimRibbon, cim->ribbon());
    EXPECT_EQ(h.hCimStatic, cim->statusField());
    EXPECT_LE(model.children(h.hCimRibbon).size(), 12u);

    // Off line, restored: nothing for the meter.
    const MeterView v = scan();
    EXPECT_FALSE(v.connected);
    EXPECT_EQ(v.leaveChild, 0);
    EXPECT_EQ(v.status, "Basic Services");
    EXPECT_EQ(v.topDocument, 0);
    EXPECT_FALSE(v.terminal);
    EXPECT_FALSE(v.minimized);
}

TEST_F(CimMeterReadsTest, EachCatalogueWordReadsAsTheMeterExpects)
{
    struct Case
    {
        const char *go; // as the start option types it
        bool leave;
        const char *status;
        const char *area; // surcharged area description
        const char *rate;
        const char *plus; // forum window description
        bool terminal;
    };
    for (const Case &c :
         {Case{"BASIC", false, "Basic Services", "", "", "", false},
          Case{"mail", true, "Basic Services", "", "", "", false},
          Case{"QUOTES", true, "Extended Services", "Stock Quotes +", "ExtendedRate", "", false},
          Case{"IQuest", true, "Extended Services", "Research Library $", "PremiumRate", "", false},
          Case{"CB", true, "Extended Services", "CB Simulator", "CBRate", "", false},
          Case{"ENS", true, "Extended Services", "Executive News Service", "NewsRate", "", false},
          Case{"GAMES", true, "Extended Services", "Games +", "ExtendedRate", "", false},
          Case{"PREMIUM", true, "Extended Services", "Premium $ Quotes +", "ExtendedRate", "",
               false},
          Case{"PROFILES", true, "Extended Services", "Company Profiles and Reports $",
               "PremiumRate", "", false},
          // Its "+" lies past the 39 characters read: nothing to surcharge.
          Case{"INVESTORS", true, "Extended Services", "", "", "", false},
          Case{"PCFORUM", false, "Basic Services", "", "", "PC Forum +", false},
          Case{"TERMINAL", false, "Basic Services", "", "", "", true}}) {
        SCOPED_TRACE(c.go);
        cim.reset();
        startClient();
        findCimWindows();
        runStartOption(c.go);
        EXPECT_FALSE(scan().connected); // connecting takes a second
        seconds(1);
        const MeterView v = scan();
        EXPECT_TRUE(v.connected);
        EXPECT_EQ(v.leaveChild != 0, c.leave);
        if (c.leave) {
            // The surcharge count keeps polling that child for as long as it reads so.
            EXPECT_TRUE(IsLeaveText(read(v.leaveChild, RibbonTextBuffer)));
        }
        EXPECT_EQ(v.status, c.status);
        EXPECT_EQ(v.area, c.area);
        EXPECT_EQ(v.areaRate, c.rate);
        EXPECT_EQ(v.plusWindow, c.plus);
        EXPECT_EQ(v.terminal, c.terminal);
        if (c.terminal) {
            EXPECT_TRUE(tollmark.IsWindowVisible(v.topDocument));
        }

        // Minimised and restored, the style tells them apart; a terminal stays visible.
        cim->minimize();
        EXPECT_TRUE(scan().minimized);
        if (c.terminal) {
            EXPECT_TRUE(tollmark.IsWindowVisible(v.topDocument));
        }
        cim->restore();
        EXPECT_FALSE(scan().minimized);

        // Disconnecting: the same child the meter holds turns back to "Connect", the area ends
        // with its Leave button and every marker of the main title at once, and the forum or
        // the terminal window goes.
        cim->disconnect();
        EXPECT_EQ(read(v.connectionChild, 50), "Connect");
        EXPECT_EQ(read(v.leaveChild, 50), "");
        const std::string title = read(h.hCimMain, 40);
        for (const char *marker : {"+", "$", "CB Simulator", "Executive News"})
            EXPECT_EQ(positionOf(title, marker), 0u) << marker;
        EXPECT_FALSE(tollmark.IsWindowVisible(v.topDocument));
        const MeterView after = scan();
        EXPECT_FALSE(after.connected);
        EXPECT_EQ(after.status, "Basic Services");
        EXPECT_EQ(after.plusWindow, "");
        EXPECT_FALSE(after.terminal);
    }
}

TEST_F(CimMeterReadsTest, AreasEndAsTheMeterWaitsForThem)
{
    startClient();
    findCimWindows();
    runStartOption("QUOTES");
    seconds(1);
    const MeterView quotes = scan();
    ASSERT_EQ(quotes.area, "Stock Quotes +");

    // Leave: the Leave child the meter polls goes, and the title loses its marker with it.
    ASSERT_TRUE(tollmark.SendKeys("^GCB{ENTER}").ok());
    EXPECT_EQ(read(quotes.leaveChild, 50), "");
    EXPECT_EQ(positionOf(read(h.hCimMain, 40), "+"), 0u);
    EXPECT_EQ(scan().area, "");
    seconds(1);
    const MeterView cb = scan();
    EXPECT_EQ(cb.area, "CB Simulator");
    EXPECT_NE(cb.leaveChild, 0);
    EXPECT_TRUE(cb.connected);

    cim->leave();
    EXPECT_EQ(read(cb.leaveChild, 50), "");
    EXPECT_EQ(positionOf(read(h.hCimMain, 40), "CB Simulator"), 0u);
    EXPECT_EQ(read(h.hCimMain, 50), "Compuserve Information Manager");
    EXPECT_EQ(scan().status, "Basic Services");

    // A terminal dialog is seen by the Leave scan, inside an area.
    runStartOption("MAIL");
    seconds(1);
    cim->openDialog("Terminal Settings");
    MeterView mail = scan();
    EXPECT_EQ(mail.area, "");
    EXPECT_TRUE(mail.terminal);

    // An unknown word shows a "Go" box, which is no terminal, and the client stays where it was.
    // Inside an area the main title is no longer "Compuserve Information Manager", so activation
    // by that title fails; the main window is active still and takes the keys.
    ASSERT_TRUE(tollmark.SendKeys("{ENTER}").ok());
    EXPECT_FALSE(tollmark.ActivateWindowByTitle("Compuserve Information Manager").ok());
    ASSERT_TRUE(tollmark.SendKeys("^GNOSUCH{ENTER}").ok());
    const Hwnd box = tollmark.FindWindow("#32770", std::nullopt);
    EXPECT_EQ(read(box, 50), "Go");
    mail = scan();
    EXPECT_FALSE(mail.terminal);
    EXPECT_NE(mail.leaveChild, 0);
    ASSERT_TRUE(tollmark.SendKeys("{ENTER}").ok());
    EXPECT_EQ(tollmark.FindWindow("#32770", std::nullopt), 0);
}

TEST_F(CimMeterReadsTest, TheClientEndingLeavesNothingToRead)
{
    startClient();
    findCimWindows();
    runStartOption("PCFORUM");
    seconds(1);
    const MeterView v = scan();
    ASSERT_EQ(v.plusWindow, "PC Forum +");
    cim->exit();
    const MeterView gone = scan();
    EXPECT_FALSE(gone.connected);
    EXPECT_EQ(gone.status, "");
    EXPECT_EQ(gone.plusWindow, "");
    EXPECT_EQ(read(v.topDocument, 55), "");
    EXPECT_FALSE(tollmark.IsWindowVisible(v.topDocument));
    EXPECT_EQ(tollmark.GetWindowLong(h.hCimMain, GWL_STYLE), 0);
}

TEST_F(CimMeterReadsTest, TheScriptedRibbonAndRetitledForumReadAsTheMeterExpects)
{
    startClient();
    findCimWindows();
    runStartOption("QUOTES");
    seconds(1);

    // Capitals: the scan still finds the connection and the Leave button, the status field
    // still starts with "E"; the surcharge count's own test accepts only "Leave".
    cim->setRibbonCapitals(true);
    MeterView v = scan();
    EXPECT_TRUE(v.connected);
    ASSERT_NE(v.leaveChild, 0);
    EXPECT_EQ(read(v.leaveChild, 50), "LEAVE");
    EXPECT_EQ(v.area, "Stock Quotes +");
    cim->setRibbonCapitals(false);

    // Tool buttons above the connection: with 17 it is the 18th child and seen, with 18 not.
    struct Case
    {
        int tools;
        bool connected;
    };
    for (const Case &c : {Case{12, true}, Case{17, true}, Case{18, false}}) {
        cim->setRibbonTools(c.tools);
        EXPECT_EQ(scan().connected, c.connected) << c.tools;
    }
    // The start-up's walk finds the status field whatever the ribbon holds.
    findCimWindows();
    EXPECT_EQ(h.hCimStatic, cim->statusField());
    cim->setRibbonTools(0);

    // A forum that loses its "+" while it stays open: the same window, no longer marked.
    cim->leave();
    ASSERT_TRUE(tollmark.SendKeys("^GPCFORUM{ENTER}").ok());
    v = scan();
    ASSERT_EQ(v.plusWindow, "PC Forum +");
    ASSERT_TRUE(cim->retitleDocument("PC Forum +", "PC Forum").ok());
    const MeterView after = scan();
    EXPECT_EQ(after.topDocument, v.topDocument);
    EXPECT_EQ(after.plusWindow, "");
}
