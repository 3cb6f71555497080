// Tests of the meter loop against the simulated client, each a session played on a virtual clock.
#include "meter/MeterLoop.h"

#include "logbook/LogEntry.h"
#include "meter/CheckMeterLimit.h"
#include "meter/MeterReads.h"
#include "meter/MeterWindowActions.h"
#include "platform/testing/TestContext.h"
#include "tests/meter/MeterTestSupport.h"
#include "tests/meter/RecordingGauge.h"
#include "tools/wincim/CimSimulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tollmark;

namespace {

// The meter window as the loop sees it, remembering everything the loop did to it. Timer1 runs on
// the test's virtual milliseconds.
class FakeMeterWindow : public MeterWindowView
{
public:
    explicit FakeMeterWindow(const std::int64_t &milliseconds) : m_ms(milliseconds) {}

    std::string caption = "Tollmark"; // the design caption
    std::vector<std::string> captions;
    std::vector<int> heights;
    bool visible = true;
    std::vector<bool> visibility; // every show (true) and hide (false)
    bool startEnabled = false;
    std::string startCaption = "Start";
    bool timerEnabled = false;
    std::int64_t timerDue = 0;
    struct Wait
    {
        std::int64_t at;
        int milliseconds;
    };
    std::vector<Wait> waits;

    std::string Caption() const override { return caption; }
    void SetCaption(std::string_view text) override
    {
        caption = std::string(text);
        captions.push_back(caption);
    }
    int HeightTwips() const override { return heights.empty() ? 0 : heights.back(); }
    void SetHeightTwips(int twips) override { heights.push_back(twips); }
    bool IsVisible() const override { return visible; }
    void Show() override
    {
        visible = true;
        visibility.push_back(true);
    }
    void Hide() override
    {
        visible = false;
        visibility.push_back(false);
    }
    void SetStartEnabled(bool enabled) override { startEnabled = enabled; }
    void SetTimer1(int interval, bool enabled) override
    {
        timerEnabled = enabled;
        if (enabled) {
            timerDue = m_ms + interval;
            waits.push_back({m_ms, interval});
        }
    }

private:
    const std::int64_t &m_ms;
};

using Bookings = std::vector<Booked>;
using Captions = std::vector<std::string>;

constexpr HInstance CimInstance = 7;

// Rates per hour, chosen so that amounts read easily: basic 6.00 prime and 3.00 off, network 2.40
// and 1.20, "+" 4.80 (0.08 a minute), "$" 12.00 (0.20), CB 6.00 (0.10), news 9.00 (0.15).
void setRates(Settings &settings)
{
    settings.BasicPrime = Currency::fromRaw(60000);
    settings.BasicOff = Currency::fromRaw(30000);
    settings.NetworkPrime = Currency::fromRaw(24000);
    settings.NetworkOff = Currency::fromRaw(12000);
    settings.ExtendedRate = Currency::fromRaw(48000);
    settings.PremiumRate = Currency::fromRaw(120000);
    settings.CBRate = Currency::fromRaw(60000);
    settings.NewsRate = Currency::fromRaw(90000);
    settings.SpecialRate = Currency::fromRaw(30000);
}

// The connection charges of a connection of `seconds` wholly in prime time at those rates: the
// basic fee with its added minute, the network fee (its one non-prime second is too small to
// book).
std::vector<Booked> primeConnection(std::int64_t seconds)
{
    const double s = static_cast<double>(seconds);
    return {{"Prime-Time Basic Charges", std::lround((s + 60) * 10000.0 / 600.0)},
            {"Prime-Time Network Charges", std::lround(s * 24000.0 / 3600.0)}};
}

std::vector<Booked> operator+(std::vector<Booked> a, const std::vector<Booked> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One session: a desktop with the simulated client on it, Tollmark's context and the meter
// window, on a virtual clock that starts on Monday 15 Jan 1996 at 10:00:00.
class MeterSession
{
public:
    MeterSession() { setRates(settings); }
    MeterSession(const MeterSession &) = delete;
    MeterSession &operator=(const MeterSession &) = delete;

    // Starts the client playing `script` (the client's own script format) on the virtual clock.
    void startClient(const std::string &script)
    {
        Expected<CimScript::Actions> parsed = CimScript::parse(script);
        ASSERT_TRUE(parsed.ok()) << parsed.message();
        CimOptions options;
        options.script = *parsed;
        options.steadyMilliseconds = [this] { return ms; };
        cim = std::make_unique<CimSimulator>(cimWindows, test.clock, options);
        ASSERT_TRUE(cim->start().ok());
        found.hCimMain = cim->mainWindow();
        found.hCimMDIClient = cim->mdiClient();
        found.hCimRibbon = cim->ribbon();
        found.hCimStatic = cim->statusField();
        found.CimInstance = CimInstance;
        test.programs.moduleUsage[CimInstance] = 1;
    }

    // Something the user or the client does at `seconds` on the virtual clock.
    void at(double seconds, std::function<void()> action)
    {
        actions.emplace(std::llround(seconds * 1000), std::move(action));
    }

    // The user's buttons on the meter window, as the window's handlers do them.
    void pressRate(double seconds, const char *caption)
    {
        at(seconds, [this, caption] {
            meter.state.TerminalRateKind = TerminalRateKindFor(caption);
            window.startEnabled = true;
        });
    }
    void pressStartStop(double seconds)
    {
        at(seconds, [this] {
            ASSERT_TRUE(window.startEnabled);
            window.startCaption = StartStopClicked(meter, window.startCaption);
        });
    }

    // Runs the meter until it ends.
    void meterUntilEnd()
    {
        test.pump.step = [this] { step(); };
        MeterLoop(meter);
    }
    // Runs the meter, which ends with the client.
    void run()
    {
        meterUntilEnd();
        EXPECT_EQ(test.programs.endRequested, 0);
        EXPECT_TRUE(cim->hasExited());
    }

    std::vector<Booked> booked() const { return bookedIn(test.programFolder.path()); }
    double seconds() const { return static_cast<double>(ms) / 1000.0; }

    TestContext test;
    Settings settings;
    // The log book the limit check totals: the current one.
    ShownLog shown;
    // The client's windows, as the launch would have found them.
    CimWindows found;
    ModelWindowSystem cimWindows{test.desktop, "wincim.exe"};
    std::int64_t ms = 0; // virtual milliseconds since Mon 15 Jan 1996 10:00:00
    DateTime base = DateTime::fromFields(1996, 1, 15, 10, 0, 0);
    FakeMeterWindow window{ms};
    Meter meter{test.context, settings, found, window};
    std::unique_ptr<CimSimulator> cim;
    std::multimap<std::int64_t, std::function<void()>> actions;

private:
    // One event pump: time moves on by a millisecond, or straight to Timer1's tick while the loop
    // waits for it (or to the next action, if that comes first); then the client, the actions and
    // the timer do what has fallen due.
    void step()
    {
        std::int64_t target = window.timerEnabled ? std::max(window.timerDue, ms) : ms + 1;
        if (!actions.empty())
            target = std::min(target, std::max(actions.begin()->first, ms));
        ms = target;
        test.clock.set(base.addSeconds(ms / 1000));
        cim->tick();
        while (!actions.empty() && actions.begin()->first <= ms) {
            auto action = std::move(actions.begin()->second);
            actions.erase(actions.begin());
            action();
        }
        if (window.timerEnabled && ms >= window.timerDue)
            Timer1Tick(meter);
        if (cim->hasExited())
            test.programs.moduleUsage[CimInstance] = 0;
        if (ms > 3600 * 1000 && !cim->hasExited()) {
            ADD_FAILURE() << "the session did not end within an hour";
            meter.state.MeteringOn = false;
            cim->exit();
        }
    }
};

// The captions of going on line, of the connection's end, and of the end of a running surcharge
// and then of the connection.
const Captions Session = {"Off-Line", "Basic"};
const Captions OffLine = {"Off-Line"};
const Captions SessionEnd = {"Basic", "Off-Line"};

} // namespace

TEST(MeterLoop, WithoutAConnectionNothingIsBookedAndTheProgramEndsWithTheClient)
{
    struct Case
    {
        const char *what;
        const char *script;
    } cases[] = {
        {"off line", "30 exit\n"},
        // The passes read 18 ribbon children; here the connection button is the 19th.
        {"connected beyond the 18th ribbon child", "0 ribbon-tools 18\n0 connect\n30 exit\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MeterSession s;
        s.startClient(c.script);
        s.run();
        EXPECT_EQ(s.booked(), std::vector<Booked>{});
        EXPECT_EQ(s.window.captions, std::vector<std::string>{"Off-Line"});
        EXPECT_EQ(s.window.heights, std::vector<int>{});
        EXPECT_FALSE(s.meter.state.BasicStart);
        EXPECT_NEAR(s.seconds(), 30, 0.5);
    }
}

TEST(MeterLoop, EachConnectionIsTimedFromItsOwnStartAndBookedOnceItHasGone)
{
    MeterSession s;
    s.startClient("0 connect\n" // on line at 1 s
                  "121 disconnect\n"
                  "130 connect\n" // on line at 131 s
                  "191 disconnect\n"
                  "200 exit\n");
    s.at(60, [&] { EXPECT_EQ(s.meter.state.BasicStart, s.base.addSeconds(1)); });
    s.at(60, [&] { EXPECT_EQ(s.meter.state.NetworkStart, s.base.addSeconds(1)); });
    s.at(125, [&] { EXPECT_EQ(s.booked(), primeConnection(120)); });
    s.at(125, [&] { EXPECT_FALSE(s.meter.state.BasicStart || s.meter.state.NetworkStart); });
    s.at(160, [&] { EXPECT_EQ(s.meter.state.BasicStart, s.base.addSeconds(131)); });
    s.run();
    EXPECT_EQ(s.booked(), primeConnection(120) + primeConnection(60));
    EXPECT_EQ(s.window.captions, (Captions{"Off-Line", "Basic", "Off-Line", "Basic", "Off-Line"}));
    EXPECT_EQ(s.window.heights, std::vector<int>{});
}

TEST(MeterLoop, ADroppedConnectionBooksNonPrimeBeforePrimeAndBasicBeforeNetwork)
{
    MeterSession s;
    s.base = DateTime::fromFields(1996, 1, 15, 18, 59, 0);
    s.startClient("0 connect\n"      // 18:59:01
                  "121 disconnect\n" // 19:01:01
                  "130 exit\n");
    s.run();
    // Basic: 180 seconds with the added minute, 119 of them prime; network: 121, 59 prime.
    EXPECT_EQ(s.booked(), (std::vector<Booked>{{"Non-Prime Basic Charges", 508},
                                               {"Prime-Time Basic Charges", 1983},
                                               {"Non-Prime Network Charges", 207},
                                               {"Prime-Time Network Charges", 393}}));
    EXPECT_EQ(s.window.captions, Session + OffLine);
}

TEST(MeterLoop, SurchargedAreasAreBookedByTheirTitleAtTheirRate)
{
    struct Case
    {
        const char *what;
        const char *go;
        const char *ribbonCase;
        Booked area; // empty description: nothing to book
        Captions running;
    } cases[] = {
        {"+ area",
         "QUOTES",
         "normal",
         {"Stock Quotes +", 2400},
         {"01m $0.08", "02m $0.16", "03m $0.24"}},
        {"$ area",
         "IQUEST",
         "normal",
         {"Research Library $", 6000},
         {"01m $0.20", "02m $0.40", "03m $0.60"}},
        {"CB Simulator",
         "CB",
         "normal",
         {"CB Simulator", 3000},
         {"01m $0.10", "02m $0.20", "03m $0.30"}},
        {"Executive News",
         "ENS",
         "normal",
         {"Executive News Service", 4500},
         {"01m $0.15", "02m $0.30", "03m $0.45"}},
        // From the 10th character, as long as the position of "+": 7 characters.
        {"16-character title",
         "GAMES",
         "normal",
         {"Games +", 2400},
         {"01m $0.08", "02m $0.16", "03m $0.24"}},
        {"+ and $",
         "PREMIUM",
         "normal",
         {"Premium $ Quotes +", 2400},
         {"01m $0.08", "02m $0.16", "03m $0.24"}},
        // Counted for the whole stay, though the ribbon writes "DISCONNECT" and "LEAVE".
        {"capitals",
         "IQUEST",
         "upper",
         {"Research Library $", 6000},
         {"01m $0.20", "02m $0.40", "03m $0.60"}},
        // The title is read up to its 39th character: "$" is the 39th, "+" lies beyond.
        {"marker as the 39th character",
         "PROFILES",
         "normal",
         {"Company Profiles and Reports $", 6000},
         {"01m $0.20", "02m $0.40", "03m $0.60"}},
        {"marker past the 39th character", "INVESTORS", "normal", {"", 0}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MeterSession s;
        s.startClient(std::string("0 ribbon-case ") + c.ribbonCase + "\n" + "0 go " + c.go +
                      "\n" // on line and there at 1 s
                      "101 leave\n"
                      "110 disconnect\n"
                      "115 exit\n");
        s.run();
        std::vector<Booked> expected;
        if (!c.area.description.empty())
            expected.push_back(c.area);
        EXPECT_EQ(s.booked(), expected + primeConnection(109));
        EXPECT_EQ(s.window.captions,
                  Session + c.running + (c.running.empty() ? OffLine : SessionEnd));
        EXPECT_EQ(s.window.heights, std::vector<int>{});
    }
}

TEST(MeterLoop, ALeaveButtonWithoutExtendedStatusIsLookedAtEvery300Milliseconds)
{
    MeterSession s;
    s.startClient("0 go MAIL\n"
                  "11 leave\n"
                  "20 disconnect\n"
                  "25 exit\n");
    s.run();
    EXPECT_EQ(s.booked(), primeConnection(19));
    EXPECT_EQ(s.window.captions, Session + OffLine);
    ASSERT_GE(s.window.waits.size(), 30u);
    for (std::size_t i = 0; i < s.window.waits.size(); ++i) {
        EXPECT_EQ(s.window.waits[i].milliseconds, 300);
        EXPECT_GE(s.window.waits[i].at, 1000);
        EXPECT_LE(s.window.waits[i].at, 11000);
        if (i > 0) {
            EXPECT_LE(s.window.waits[i].at - s.window.waits[i - 1].at, 310);
        }
    }
}

TEST(MeterLoop, AForumMarkedPlusCountsUpAndIsBookedOnceWhenItLosesTheMark)
{
    MeterSession s;
    s.startClient("0 go PCFORUM\n"
                  "121 retitle PC Forum + -> PC Forum\n" // it stays open
                  "130 disconnect\n"
                  "135 exit\n");
    s.run();
    EXPECT_EQ(s.booked(), (Bookings{{"PC Forum +", 2400}} + primeConnection(129)));
    EXPECT_EQ(s.window.captions,
              (Session + Captions{"01m $0.08", "02m $0.16", "03m $0.24"} + SessionEnd));
    EXPECT_EQ(s.window.heights, std::vector<int>{});
    EXPECT_FALSE(s.meter.state.SegmentStart);
    // The title is looked at once a second while the "+" stays.
    ASSERT_GE(s.window.waits.size(), 119u);
    for (const FakeMeterWindow::Wait &wait : s.window.waits)
        EXPECT_EQ(wait.milliseconds, 1000) << wait.at;
}

// An entry added by hand in the log window while the meter counts a "+" area is booked at once,
// and the stay goes on counting from its own start: it is booked in full when the user leaves.
TEST(MeterLoop, AnEntryAddedByHandWhileAnAreaRunsLeavesTheStayAlone)
{
    MeterSession s;
    s.startClient("0 go QUOTES\n" // on line and there at 1 s
                  "181 leave\n"
                  "190 disconnect\n"
                  "195 exit\n");
    s.at(70, [&] {
        EXPECT_TRUE(AddToLog(s.test.context, "Postage", "3.20", ".", CurrencyFormat::us()));
        EXPECT_EQ(s.booked(), (Bookings{{"Postage", 32000}}));
    });
    s.run();
    EXPECT_EQ(s.booked(),
              (Bookings{{"Postage", 32000}, {"Stock Quotes +", 3200}} + primeConnection(189)));
    EXPECT_EQ(
        s.window.captions,
        (Session + Captions{"01m $0.08", "02m $0.16", "03m $0.24", "04m $0.32"} + SessionEnd));
}

TEST(MeterLoop, TerminalModeIsMeteredByHand)
{
    struct Case
    {
        const char *what;
        std::string script;
        std::function<void(MeterSession &)> user;
        std::vector<Booked> terminal;
        std::vector<std::string> captions; // between "Basic" and the end of the session
        std::int64_t connected;            // seconds on line
    } cases[] = {
        {"terminal dialog, Start never pressed",
         "0 go MAIL\n5 dialog Terminal Settings\n15 close-dialog Terminal Settings\n"
         "20 leave\n25 disconnect\n30 exit\n",
         [](MeterSession &) {},
         {},
         {"Terminal"},
         24},
        {"+, Start, Stop",
         "0 go TERMINAL\n170 close Terminal Emulation\n175 disconnect\n180 exit\n",
         [](MeterSession &s) {
             s.pressRate(5, "+");
             s.pressStartStop(6);
             s.at(7, [&s] { EXPECT_EQ(s.window.startCaption, "Stop "); });
             s.pressStartStop(156.5); // 150 seconds: two more minutes
         },
         {{"Terminal Mode (+)", 2400}},
         {"Terminal", "01m $0.08", "02m $0.16", "03m $0.24"},
         174},
        {"$ after +, seconds carried from one count into the next",
         "0 go TERMINAL\n140 close Terminal Emulation\n145 disconnect\n150 exit\n",
         [](MeterSession &s) {
             s.pressRate(5, "+");
             s.pressRate(5.5, "$");
             s.pressStartStop(6);
             s.pressStartStop(96.5); // 90 seconds: one more minute, 30 seconds left over
             s.pressStartStop(100);
             s.pressStartStop(130.5); // 30 seconds and the 30 left over: one more minute
         },
         {{"Terminal Mode ($)", 4000}, {"Terminal Mode ($)", 4000}},
         {"Terminal", "01m $0.20", "02m $0.40", "01m $0.20", "02m $0.40"},
         144},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MeterSession s;
        s.startClient(c.script);
        c.user(s);
        s.run();
        EXPECT_EQ(s.booked(), c.terminal + primeConnection(c.connected));
        EXPECT_EQ(s.window.captions, (Session + c.captions + SessionEnd));
        EXPECT_EQ(s.window.heights, (std::vector<int>{950, 650}));
        EXPECT_FALSE(s.window.startEnabled);
    }
}

TEST(MeterLoop, TheMeterWindowFollowsTheClientIntoMinimisedAndBack)
{
    MeterSession s;
    s.startClient("0 connect\n"
                  "5 minimize\n"
                  "10 restore\n"
                  "15 minimize\n"
                  "17 restore\n"
                  "30 disconnect\n"
                  "35 exit\n");
    s.at(12, [&] { s.cim->setMaximized(true); });
    s.at(7, [&] { EXPECT_FALSE(s.window.visible); });
    s.at(13, [&] { EXPECT_TRUE(s.window.visible); });
    s.run();
    EXPECT_EQ(s.window.visibility, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(s.booked(), primeConnection(29));
    EXPECT_EQ(s.window.captions, Session + OffLine);
}

TEST(MeterLoop, AClientEndingWhileConnectedStillGetsItsChargesBooked)
{
    MeterSession s;
    s.startClient("0 go QUOTES\n"
                  "61 exit\n");
    s.run();
    EXPECT_EQ(s.booked(), (Bookings{{"Stock Quotes +", 1600}} + primeConnection(60)));
    EXPECT_EQ(s.window.captions, (Session + Captions{"01m $0.08", "02m $0.16", "Basic"}));
    EXPECT_NEAR(s.seconds(), 61, 1);
}

TEST(MeterLoop, AnAreaEnteredWhileTheLimitMessageIsOpenIsMeteredAsAStayOfItsOwn)
{
    MeterSession s;
    RecordingGauge gauge;
    s.settings.MeterLimit = Currency::fromRaw(100); // 0.01: every booking passes it
    s.test.context.checkMeterLimit = [&] {
        CheckMeterLimit(s.test.context, s.settings, s.shown, gauge);
    };
    bool entered = false;
    s.test.dialogs.onShow = [&](const ScriptedDialogs::Shown &) {
        if (!entered) {
            entered = true;
            s.cim->go("GAMES"); // from the top level: there at once
        }
    };
    s.startClient("0 go QUOTES\n"
                  "101 leave\n"
                  "161 leave\n"
                  "200 disconnect\n"
                  "205 exit\n");
    s.run();
    EXPECT_EQ(s.booked(), (std::vector<Booked>{{"Stock Quotes +", 2400}, {"Games +", 1600}}) +
                              primeConnection(199));
    EXPECT_EQ(s.window.captions,
              (Session + Captions{"01m $0.08", "02m $0.16", "03m $0.24", "01m $0.08", "02m $0.16"} +
               SessionEnd));
    // The message came after every booking, and metering went on.
    ASSERT_FALSE(s.test.dialogs.messages().empty());
    for (const std::string &message : s.test.dialogs.messages())
        EXPECT_EQ(message, "Meter Maximum has been reached");
    EXPECT_EQ(gauge.fill, 100);
}

// With the desktop gone the meter sees nothing any more, though the client may still run: what
// it was metering is booked as far as it had come, the user is told, and the program ends.
TEST(MeterLoop, ALostDesktopBooksWhatWasRunningTellsTheUserAndEnds)
{
    struct Case
    {
        const char *what;
        const char *script;
        std::function<void(MeterSession &)> user;
        double lost;
        Bookings surcharge;
    } cases[] = {
        {"off line", "", [](MeterSession &) {}, 20, {}},
        {"connected, in no area", "0 connect\n", [](MeterSession &) {}, 40, {}},
        {"inside a \"+\" area",
         "0 go QUOTES\n",
         [](MeterSession &) {},
         61,
         {{"Stock Quotes +", 1600}}},
        {"in a forum marked \"+\"",
         "0 go PCFORUM\n",
         [](MeterSession &) {},
         61,
         {{"PC Forum +", 1600}}},
        // The terminal window open, its metering not started.
        {"in the terminal, metering off", "0 go TERMINAL\n", [](MeterSession &) {}, 30, {}},
        // Terminal metering, which otherwise runs until "Stop", ends with what it has counted.
        {"terminal metering on",
         "0 go TERMINAL\n",
         [](MeterSession &s) {
             s.pressRate(5, "+");
             s.pressStartStop(6);
         },
         67,
         {{"Terminal Mode (+)", 1600}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MeterSession s;
        s.startClient(c.script);
        c.user(s);
        s.at(c.lost, [&s] {
            s.test.windows.loseDesktop("Lost the desktop server (/run/desktop): it closed");
        });
        s.meterUntilEnd();
        EXPECT_NEAR(s.seconds(), c.lost, 1.5);
        EXPECT_FALSE(s.cim->hasExited());
        EXPECT_EQ(s.booked(), c.surcharge + (std::string(c.script).empty()
                                                 ? Bookings{}
                                                 : primeConnection(std::llround(c.lost) - 1)));
        ASSERT_EQ(s.test.dialogs.shown.size(), 1u);
        EXPECT_EQ(s.test.dialogs.shown[0].text,
                  "Tollmark lost the desktop, through which it watches Wincim:\n"
                  "Lost the desktop server (/run/desktop): it closed\n"
                  "What it metered until then is booked. Tollmark ends.");
        EXPECT_EQ(s.test.dialogs.shown[0].style, MB_OK | MB_ICONSTOP);
        EXPECT_EQ(s.test.dialogs.shown[0].title, "Tollmark4");
        EXPECT_EQ(s.test.programs.endRequested, 1);
    }
}

// The desktop goes while the limit message that a booked stay brought up is open: the stay is
// booked once, the connection ends where the meter found the client's windows gone (once the user
// has answered), and the loss is told last.
TEST(MeterLoop, ADesktopLostWhileAMessageIsOpenBooksEachChargeOnce)
{
    MeterSession s;
    RecordingGauge gauge;
    s.settings.MeterLimit = Currency::fromRaw(100); // 0.01: every booking passes it
    s.test.context.checkMeterLimit = [&] {
        CheckMeterLimit(s.test.context, s.settings, s.shown, gauge);
    };
    s.test.dialogs.onShow = [&](const ScriptedDialogs::Shown &) {
        if (s.test.windows.lostReason().empty())
            s.test.windows.loseDesktop("Lost the desktop server (/run/desktop): it closed");
    };
    s.startClient("0 go QUOTES\n"
                  "61 leave\n");
    s.meterUntilEnd();
    EXPECT_FALSE(s.cim->hasExited());
    EXPECT_EQ(s.booked(), (Bookings{{"Stock Quotes +", 1600}} + primeConnection(60)));
    const std::vector<std::string> messages = s.test.dialogs.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Tollmark lost the desktop, through which it watches Wincim:\n"
                               "Lost the desktop server (/run/desktop): it closed\n"
                               "What it metered until then is booked. Tollmark ends.");
    for (std::size_t k = 0; k + 1 < messages.size(); ++k)
        EXPECT_EQ(messages[k], "Meter Maximum has been reached");
    EXPECT_EQ(s.test.programs.endRequested, 1);
}

// The connection's end is the moment the passes found it gone: a message after the basic entries
// (the spending limit passed, here) that the user answers only ten minutes later adds nothing to
// the network fee.
TEST(MeterLoop, AMessageAfterTheBasicChargesLeavesTheNetworkChargesAsTheyWere)
{
    MeterSession s;
    RecordingGauge gauge;
    s.settings.MeterLimit = Currency::fromRaw(100); // 0.01: every booking passes it
    s.test.context.checkMeterLimit = [&] {
        CheckMeterLimit(s.test.context, s.settings, s.shown, gauge);
    };
    s.test.dialogs.onShow = [&](const ScriptedDialogs::Shown &) {
        s.ms += 600 * 1000;
        s.test.clock.set(s.base.addSeconds(s.ms / 1000));
    };
    s.startClient("0 connect\n"
                  "61 disconnect\n"
                  "62 exit\n");
    s.run();
    EXPECT_EQ(s.booked(), primeConnection(60));
    EXPECT_FALSE(s.test.dialogs.messages().empty());
}

// Left and straight into the next area within the second between two looks at the Leave button:
// the title never shows the end of the first, but the new area's own Leave button does, so the
// first is booked then and the second metered from there.
TEST(MeterLoop, AnAreaEnteredRightAfterLeavingAnotherIsMeteredToo)
{
    MeterSession s;
    s.startClient("0 go QUOTES\n"
                  "100 leave\n"
                  "100.2 go IQUEST\n" // from the top level: there at once
                  "161 leave\n"
                  "170 disconnect\n"
                  "175 exit\n");
    s.run();
    EXPECT_EQ(s.booked(),
              (std::vector<Booked>{{"Stock Quotes +", 2400}, {"Research Library $", 4000}}) +
                  primeConnection(169));
    EXPECT_EQ(s.window.captions,
              (Session + Captions{"01m $0.08", "02m $0.16", "03m $0.24", "01m $0.20", "02m $0.40"} +
               SessionEnd));
}
