// Tests of the meter window's behaviour: its load, the terminal buttons, F10, the log window,
// Timer1.
#include "meter/Form2.h"

#include "logbook/LogBook.h"
#include "platform/testing/Eventually.h"
#include "platform/testing/TestContext.h"
#include "tests/ui/QtTestApp.h"
#include "ui/FormRoutines.h"
#include "ui/ProgramWindows.h"
#include "ui/QtEventPump.h"
#include "ui/SSCommand.h"
#include "ui/SSPanel.h"
#include "ui/Timer.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tollmark;

namespace {

// Both events go through sendEvent, which delivers them synchronously, so whatever the key sets
// off has finished when this returns and the caller can check results at once. The events can live
// on the stack because sendEvent does not take ownership.
void sendKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button)
{
    // A point just inside the widget. The event carries it both in the widget's own coordinates
    // and mapped to the screen.
    const QPointF at(5, 5);
    QMouseEvent e(type, at, w->mapToGlobal(at), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// The meter window with its behaviour on an in-process context whose client has already ended,
// so that its load runs through and the meter loop ends the program at once.
struct MeterWindowFixture
{
    MeterWindowFixture()
    {
        cim.CimInstance = 3; // no such program running
        windows.Form2 = &meter;
        windows.Form3 = &logWindow;
        meter.attach(test.context, windows, settings, cim, shown);
    }

    // The comma expression runs qtTestApp() for its effect and stores true. Members are
    // initialised in the order of their declaration, so this one must stay above meter and
    // logWindow: a Qt widget cannot be built without an application object.
    bool app = (qtTestApp(), true); // before any window
    TestContext test;
    Settings settings;
    CimWindows cim;
    ShownLog shown;
    Form2 meter;
    Form logWindow{QStringLiteral("Form3"), Form::Border::FixedSingle};
    ProgramWindows windows;
};

} // namespace

TEST(MeterWindow, LoadPlacesTheWindowChecksTheLimitRunsTheStartOptionAndTheMeter)
{
    // Where the window opens: centred, where TimerXY says, or, for a place off the screen, at the
    // nearest place on it (the screen's top-left or bottom-right corner).
    enum Place
    {
        Centred,
        Stored,
        TopLeft,
        BottomRight
    };
    // TimerXY holds "left|top" in twips. Spaces around a number are accepted, but a missing half,
    // a stray letter or a number beyond 32 bits (99999999999) discards the whole value and centres
    // the window. The row with -2147483648, the lowest 32-bit integer, checks that moving a place
    // back onto the screen copes with the extreme value.
    struct Case
    {
        const char *timerXY;
        Place place;
    } cases[] = {{"", Centred},
                 {"4800|3600", Stored},
                 {"4800", Centred},
                 {"48x0|3600", Centred},
                 {"4800|", Centred},
                 {" 4800 | 3600 ", Stored},
                 {"-99999|-99999", TopLeft},
                 {"99999999|99999999", BottomRight},
                 {"-2147483648|-2147483648", TopLeft},
                 {"99999999999|0", Centred}};
    qtTestApp();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timerXY);
        MeterWindowFixture f;
        f.settings.TimerXY = c.timerXY;
        // A log book over its limit: the check warns before the start option runs, which finds
        // no client to type "BASIC" into and says so.
        f.settings.MeterLimit = Currency::fromRaw(10000);
        f.settings.StartOpt = "B";
        // Raw currency counts ten-thousandths, so this entry of 2.00 stands against a limit of
        // 1.00. It has to be in the current log before Show, because the load totals that log.
        ASSERT_TRUE(LogBook(f.test.programFolder.path(), CurrentLogName)
                        .append(LogRecord{"charge", Currency::fromRaw(20000), "", ""})
                        .ok());
        // Showing the window runs the load, the limit check, the start option and the meter loop
        // before it returns, so all settings must be in place by now and the checks below see the
        // final state.
        f.meter.Show();

        EXPECT_TRUE(f.meter.isVisible());
        EXPECT_TRUE(f.meter.alwaysOnTop());
        EXPECT_EQ(f.meter.caption(), "Off-Line");
        switch (c.place) {
        case Stored:
            EXPECT_EQ(f.meter.leftTwips(), 4800);
            EXPECT_EQ(f.meter.topTwips(), 3600);
            break;
        case Centred: {
            // The expected centre comes from CenterForm on a second window that is not shown, so
            // the test depends on no particular screen or window size.
            Form2 centred;
            CenterForm(centred, f.test.screen);
            EXPECT_EQ(f.meter.leftTwips(), centred.leftTwips());
            EXPECT_EQ(f.meter.topTwips(), centred.topTwips());
            break;
        }
        case TopLeft:
            EXPECT_EQ(f.meter.pos(), screen.topLeft());
            break;
        case BottomRight:
            // The frame is included, so the whole window with its border must lie on the screen.
            // QRect counts its last pixel as inside on both sides, so the corners compare
            // directly.
            EXPECT_EQ(f.meter.frameGeometry().bottomRight(), screen.bottomRight());
            break;
        }
        // The stored place stays as it is until F10 stores another.
        EXPECT_EQ(f.settings.TimerXY, c.timerXY);
        // The total is twice the limit, yet the gauge stops at 100.
        EXPECT_EQ(f.meter.Panel3D1->floodPercent(), 100);
        const std::vector<std::string> messages = f.test.dialogs.messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0], "Meter Maximum has been reached");
        // Finding the text at position 0 means the message starts with it; the reason after the
        // colon is left open.
        EXPECT_EQ(messages[1].rfind("Wincim was not sent the GO command \"BASIC\": ", 0), 0u)
            << messages[1];
        // The client has gone: the loop ended the program.
        EXPECT_EQ(f.test.programs.endRequested, 0);
    }
}

TEST(MeterWindow, RateButtonsChooseTheTerminalRateAndStartStopSwitchesMetering)
{
    MeterWindowFixture f;
    // A reference to the live state, so each check sees what the click before it changed.
    const MeterState &state = f.meter.meter().state;
    EXPECT_FALSE(f.meter.Command3D1->isEnabled());

    struct Press
    {
        int index;
        SurchargeKind kind;
    } presses[] = {{1, SurchargeKind::Extended},
                   {0, SurchargeKind::Premium},
                   {2, SurchargeKind::Special},
                   {1, SurchargeKind::Extended}};
    for (const Press &p : presses) {
        f.meter.Command3D2[static_cast<std::size_t>(p.index)]->click();
        EXPECT_EQ(state.TerminalRateKind, p.kind);
        // Just the chosen button is flat (bevel 0) and the other two are raised (2), so a new
        // choice must also release the previous button.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.meter.Command3D2[static_cast<std::size_t>(i)]->bevelWidth(),
                      i == p.index ? 0 : 2)
                << p.index << " " << i;
        EXPECT_TRUE(f.meter.Command3D1->isEnabled());
    }

    // The test clock stands still between the click and the checks, so the segment's start can be
    // compared exactly.
    f.test.clock.set(DateTime::fromFields(1996, 1, 15, 11, 0, 0));
    f.meter.Command3D1->click();
    EXPECT_EQ(f.meter.Command3D1->caption(), "Stop ");
    EXPECT_TRUE(state.MeteringOn);
    EXPECT_EQ(state.SegmentStart, f.test.clock.Now());
    // A minute counts from its beginning: the first is charged as soon as metering starts.
    EXPECT_EQ(state.MeterMinutes, 1);
    f.meter.Command3D1->click();
    EXPECT_EQ(f.meter.Command3D1->caption(), "Start");
    EXPECT_FALSE(state.MeteringOn);
}

TEST(MeterWindow, F10StoresThePositionAndSaysWhetherItWasStored)
{
    for (bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "stored" : "settings file cannot be written");
        MeterWindowFixture f;
        // A directory where the settings file belongs makes the write fail.
        if (!writable)
            std::filesystem::create_directory(f.test.settingsPath());
        f.meter.moveTwips(4800, 3600);
        sendKey(&f.meter, Qt::Key_F10);

        // The position in memory changes even when the file cannot be written; only the message
        // differs.
        EXPECT_EQ(f.settings.TimerXY, "4800|3600");
        ASSERT_EQ(f.test.dialogs.shown.size(), 1u);
        const ScriptedDialogs::Shown &box = f.test.dialogs.shown[0];
        EXPECT_EQ(box.title, "Tollmark4");
        if (writable) {
            EXPECT_EQ(box.text, "Form Position is Set.");
            EXPECT_EQ(box.style, MB_OK);
            char buffer[55] = {};
            // Reading the entry back shows that it reached the settings file. The empty default
            // makes a missing entry fail the comparison.
            f.test.profile.GetPrivateProfileString("Startup", "TimerXY", "", buffer, sizeof buffer,
                                                   "Tollmark.Ini");
            EXPECT_STREQ(buffer, "4800|3600");
        } else {
            EXPECT_NE(box.text.find("was not saved"), std::string::npos) << box.text;
            EXPECT_NE(box.text.find(f.test.settingsPath().string()), std::string::npos) << box.text;
        }
    }
}

TEST(MeterWindow, F12DoubleClickAndRightButtonShowTheLogWindow)
{
    struct Case
    {
        const char *what;
        std::function<void(Form2 &)> act;
        // The pointer shapes set on the screen, in order. An empty list also means that the action
        // must leave the log window hidden.
        std::vector<int> pointers;
    } cases[] = {
        {"F12", [](Form2 &m) { sendKey(&m, Qt::Key_F12); }, {0}},
        {"double-click",
         [](Form2 &m) { sendMouse(m.Panel3D1, QEvent::MouseButtonDblClick, Qt::LeftButton); },
         {11, 0}},
        {"right button",
         [](Form2 &m) { sendMouse(m.Panel3D1, QEvent::MouseButtonPress, Qt::RightButton); },
         {0}},
        {"left click",
         [](Form2 &m) { sendMouse(m.Panel3D1, QEvent::MouseButtonPress, Qt::LeftButton); },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MeterWindowFixture f;
        c.act(f.meter);
        EXPECT_EQ(f.logWindow.isVisible(), !c.pointers.empty());
        EXPECT_EQ(f.test.screen.pointerHistory, c.pointers);
        f.logWindow.hide();
    }
}

TEST(MeterWindow, Timer1sTickEndsTheWaitAndStopsTheTimer)
{
    MeterWindowFixture f;
    QtEventPump pump;
    // Short to keep the test quick, and different from the 300 expected at the end, which
    // therefore must come from the tick.
    f.meter.Timer1->setInterval(50);
    f.meter.Timer1->setEnabled(true);
    f.meter.meter().state.WaitFlag = true;
    // The timer can tick only while events are pumped, so the condition pumps them before it looks
    // at the flag.
    EXPECT_TRUE(eventually([&] {
        pump.DoEvents();
        return !f.meter.meter().state.WaitFlag;
    }));
    EXPECT_FALSE(f.meter.Timer1->enabled());
    EXPECT_EQ(f.meter.Timer1->interval(), 300);
}
