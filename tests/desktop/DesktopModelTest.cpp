// Tests of the desktop window model and of the in-process window system over it.
#include "platform/desktop/DesktopModel.h"
#include "platform/testing/ModelWindowSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace tollmark;

namespace {

// Drives DesktopModel, an in-memory desktop of windows owned by programs, and then
// ModelWindowSystem, which gives one program its access to that desktop. The fixture holds a model
// with two programs, so that a test can create windows for one and try to change them as the
// other. Creating, showing, moving and destroying windows all act on the same z-order and active
// window, so the order of the calls in a test decides what later lines expect. The handle tests
// use a model of their own, and the last tests connect two window systems to one model to follow
// keystrokes between programs.
struct ModelFixture : ::testing::Test
{
    DesktopModel model;
    ProgramId app = model.addProgram("app");
    ProgramId other = model.addProgram("other");

    // A program of 0 stands for the default, app; it is replaced here and never reaches the model.
    Hwnd top(const char *title, std::int32_t style = WS_VISIBLE, ProgramId p = 0)
    {
        return model.createWindow(p ? p : app, 0, "Frame", title, style);
    }
    // The owner is taken from the parent, since the model refuses a child whose parent belongs to
    // another program.
    Hwnd child(Hwnd parent, const char *cls, const char *text = "",
               std::int32_t style = WS_VISIBLE | WS_CHILD)
    {
        return model.createWindow(model.ownerOf(parent), parent, cls, text, style);
    }
};

} // namespace

TEST_F(ModelFixture, TopmostBandStaysAboveAndMovesChangeTheOrder)
{
    Hwnd a = top("A"), b = top("B"), c = top("C");
    using V = std::vector<Hwnd>;
    // Each new window goes on top, so the list, which runs from top to bottom, is the reverse of
    // the creation order.
    EXPECT_EQ(model.topLevelWindows(), (V{c, b, a}));

    ASSERT_TRUE(model.setWindowPos(app, a, HWND_TOPMOST, SWP_SHOWWINDOW | SWP_NOACTIVATE));
    EXPECT_EQ(model.topLevelWindows(), (V{a, c, b}));
    EXPECT_TRUE(model.isTopmost(a));
    EXPECT_EQ(model.activeWindow(), c); // not activated

    Hwnd d = top("D"); // new windows go below the band
    EXPECT_EQ(model.topLevelWindows(), (V{a, d, c, b}));
    ASSERT_TRUE(model.setWindowPos(app, b, HWND_TOP, SWP_NOACTIVATE));
    EXPECT_EQ(model.topLevelWindows(), (V{a, b, d, c}));

    // A window made topmost goes to the front of the band, above those already in it.
    ASSERT_TRUE(model.setWindowPos(app, d, HWND_TOPMOST, SWP_NOACTIVATE));
    EXPECT_EQ(model.topLevelWindows(), (V{d, a, b, c}));
    ASSERT_TRUE(model.setWindowPos(app, c, HWND_TOP, SWP_NOACTIVATE)); // top of its band only
    EXPECT_EQ(model.topLevelWindows(), (V{d, a, c, b}));

    // Leaving the band: NOTOPMOST puts it first below the band; no effect on a normal window.
    ASSERT_TRUE(model.setWindowPos(app, d, HWND_NOTOPMOST, SWP_NOACTIVATE));
    EXPECT_EQ(model.topLevelWindows(), (V{a, d, c, b}));
    // Without the exception for normal windows, b would move up to just below a.
    ASSERT_TRUE(model.setWindowPos(app, b, HWND_NOTOPMOST, SWP_NOACTIVATE));
    EXPECT_EQ(model.topLevelWindows(), (V{a, d, c, b}));
    // BOTTOM takes a topmost window out of the band.
    ASSERT_TRUE(model.setWindowPos(app, a, HWND_BOTTOM, SWP_NOACTIVATE));
    EXPECT_EQ(model.topLevelWindows(), (V{d, c, b, a}));
    EXPECT_FALSE(model.isTopmost(a));

    // Below a sibling, kept in the window's own band.
    ASSERT_TRUE(model.setWindowPos(app, d, c, SWP_NOACTIVATE));
    EXPECT_EQ(model.topLevelWindows(), (V{c, d, b, a}));
    ASSERT_TRUE(model.setWindowPos(app, a, HWND_TOPMOST, SWP_NOACTIVATE));
    // Making a topmost has just given a, c, d, b. Placing b after a puts it first below the band,
    // without taking over the topmost state of the window it follows.
    ASSERT_TRUE(
        model.setWindowPos(app, b, a, SWP_NOACTIVATE)); // below the topmost one: still not topmost
    EXPECT_EQ(model.topLevelWindows(), (V{a, b, c, d}));
    EXPECT_FALSE(model.isTopmost(b));

    // SWP_NOZORDER keeps the order; bad siblings and foreign windows are refused.
    ASSERT_TRUE(model.setWindowPos(app, d, HWND_TOP, SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_EQ(model.topLevelWindows(), (V{a, b, c, d}));
    // Each refusal has its own cause: kid is a child and no sibling of d, a window cannot follow
    // itself, 40000 is no window, and other does not own d. The order is compared afterwards to
    // show that a refused call changes nothing.
    Hwnd kid = child(b, "Button");
    EXPECT_FALSE(model.setWindowPos(app, d, kid, 0));
    EXPECT_FALSE(model.setWindowPos(app, d, d, 0));
    EXPECT_FALSE(model.setWindowPos(app, d, 40000, 0));
    EXPECT_FALSE(model.setWindowPos(other, d, HWND_TOP, 0));
    EXPECT_EQ(model.topLevelWindows(), (V{a, b, c, d}));
}

TEST_F(ModelFixture, SetWindowPosActivatesUnlessAskedNotTo)
{
    // The first window is created hidden, so it starts out inactive for two reasons; the calls
    // below first show it without activating it, then activate it.
    Hwnd a = top("A", 0), b = top("B");
    EXPECT_EQ(model.activeWindow(), b);
    ASSERT_TRUE(model.setWindowPos(app, a, HWND_TOP, SWP_SHOWWINDOW | SWP_NOACTIVATE));
    EXPECT_TRUE(model.isWindowVisible(a));
    EXPECT_EQ(model.activeWindow(), b);
    ASSERT_TRUE(model.setWindowPos(app, a, HWND_TOP, SWP_SHOWWINDOW));
    EXPECT_EQ(model.activeWindow(), a);
    // Hiding the active window passes activation to b, the other visible window of the same
    // program.
    ASSERT_TRUE(model.setWindowPos(app, a, HWND_TOP, SWP_HIDEWINDOW));
    EXPECT_FALSE(model.isWindowVisible(a));
    EXPECT_EQ(model.activeWindow(), b);
}

TEST_F(ModelFixture, GetWindowWalksLevelsAndChildren)
{
    Hwnd main = top("Main");
    Hwnd ribbon = child(main, "RibbonClass");
    Hwnd mdi = child(main, "MDIClient");
    Hwnd status = child(main, "msctls_statusbar32");
    Hwnd b1 = child(ribbon, "Button", "Connect");
    Hwnd b2 = child(ribbon, "Button", "Mail");
    Hwnd dlg = top("Go");

    // Children are stacked like top-level windows, newest first, so GW_CHILD gives status, the
    // last one made, and GW_HWNDNEXT walks back towards ribbon.
    EXPECT_EQ(model.getWindow(main, GW_CHILD), status);
    EXPECT_EQ(model.getTopWindow(main), status);
    EXPECT_EQ(model.getWindow(status, GW_HWNDNEXT), mdi);
    EXPECT_EQ(model.getWindow(mdi, GW_HWNDNEXT), ribbon);
    EXPECT_EQ(model.getWindow(ribbon, GW_HWNDNEXT), 0);
    EXPECT_EQ(model.getWindow(ribbon, GW_HWNDPREV), mdi);
    EXPECT_EQ(model.getWindow(status, GW_HWNDPREV), 0);
    EXPECT_EQ(model.getWindow(mdi, GW_HWNDFIRST), status);
    EXPECT_EQ(model.getWindow(mdi, GW_HWNDLAST), ribbon);
    EXPECT_EQ(model.getWindow(ribbon, GW_CHILD), b2);
    EXPECT_EQ(model.getWindow(b2, GW_HWNDNEXT), b1);
    EXPECT_EQ(model.getWindow(b1, GW_CHILD), 0);
    EXPECT_EQ(model.getTopWindow(b1), 0);
    EXPECT_EQ(model.getWindow(b1, GW_OWNER), 0);
    // For a top-level window the siblings are the other top-level windows, so the walk from main
    // starts at dlg, which was made later.
    EXPECT_EQ(model.getWindow(main, GW_HWNDFIRST), dlg);
    EXPECT_EQ(model.getWindow(dlg, GW_HWNDNEXT), main);
    EXPECT_EQ(model.getWindow(main, GW_HWNDLAST), main);
    EXPECT_EQ(model.getWindow(main, 99), 0);

    // A child's SetWindowPos reorders its siblings only.
    ASSERT_TRUE(model.setWindowPos(app, ribbon, HWND_TOP, 0));
    EXPECT_EQ(model.children(main), (std::vector<Hwnd>{ribbon, status, mdi}));
    ASSERT_TRUE(model.setWindowPos(app, ribbon, HWND_BOTTOM, 0));
    // The ribbon's move to the bottom left status, mdi, ribbon; placing status after mdi swaps the
    // first two.
    ASSERT_TRUE(model.setWindowPos(app, status, mdi, 0));
    EXPECT_EQ(model.children(main), (std::vector<Hwnd>{mdi, status, ribbon}));
    EXPECT_EQ(model.activeWindow(), dlg); // children never become active

    // Gone and never-made handles answer like 0.
    ASSERT_TRUE(model.destroyWindow(app, main));
    // The list mixes 0, a destroyed window, its child and its grandchild, and a handle that was
    // never given out, since callers may hold any of these.
    for (Hwnd h : {Hwnd(0), main, mdi, b1, Hwnd(65535)}) {
        for (int rel : {GW_HWNDFIRST, GW_HWNDLAST, GW_HWNDNEXT, GW_HWNDPREV, GW_OWNER, GW_CHILD})
            EXPECT_EQ(model.getWindow(h, rel), 0) << h << " " << rel;
        EXPECT_EQ(model.getTopWindow(h), 0);
        EXPECT_FALSE(model.isWindowVisible(h));
        EXPECT_EQ(model.getWindowLong(h, GWL_STYLE), 0);
    }
    EXPECT_EQ(model.topLevelWindows(), (std::vector<Hwnd>{dlg}));
    EXPECT_EQ(model.windowCount(), 1u);
}

TEST_F(ModelFixture, ClassNameAndTextAreTruncatedToTheBuffer)
{
    Hwnd w = model.createWindow(app, 0, "RibbonClass", "Disconnect", WS_VISIBLE);
    struct Case
    {
        int size;
        int count;
        const char *text;
        const char *cls;
    } cases[] = {
        {1, 0, "", ""},
        {2, 1, "D", "R"},
        {10, 9, "Disconnec", "RibbonCla"},
        {11, 10, "Disconnect", "RibbonClas"},
        {12, 10, "Disconnect", "RibbonClass"},
        {255, 10, "Disconnect", "RibbonClass"},
    };
    for (const Case &c : cases) {
        char buffer[300];
        // The buffer is filled with a marker so that a write past the end can be seen.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(model.getWindowText(w, buffer, c.size), c.count) << c.size;
        EXPECT_STREQ(buffer, c.text);
        // The NUL sits at index count, so the next byte must still hold the marker.
        EXPECT_EQ(buffer[c.count + 1], 'x') << "wrote past the NUL";
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(model.getClassName(w, buffer, c.size), int(std::strlen(c.cls)));
        EXPECT_STREQ(buffer, c.cls);
    }
    // With no room even for the NUL, or with no buffer at all, the call returns 0 and writes
    // nothing.
    char buffer[8] = "keep";
    EXPECT_EQ(model.getWindowText(w, buffer, 0), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(model.getWindowText(w, buffer, -5), 0);
    EXPECT_EQ(model.getClassName(w, nullptr, 10), 0);
    // Invalid handle: the class buffer is left alone, the text buffer emptied.
    for (Hwnd bad : {Hwnd(0), Hwnd(1), Hwnd(60000)}) {
        char cls[8] = "keep", text[8] = "keep";
        EXPECT_EQ(model.getClassName(bad, cls, sizeof cls), 0);
        EXPECT_STREQ(cls, "keep");
        EXPECT_EQ(model.getWindowText(bad, text, sizeof text), 0);
        EXPECT_STREQ(text, "");
    }
}

TEST_F(ModelFixture, LimitsAndOwnershipAreEnforced)
{
    Hwnd w = top("A");
    // A class name needs 1 to 255 characters and no NUL inside; a text may have up to 65536
    // characters. One value on each side of a limit fixes where it lies.
    EXPECT_NE(model.createWindow(app, 0, std::string(255, 'c'), "", 0), 0);
    EXPECT_EQ(model.createWindow(app, 0, std::string(256, 'c'), "", 0), 0);
    EXPECT_EQ(model.createWindow(app, 0, "", "", 0), 0);
    EXPECT_EQ(model.createWindow(app, 0, std::string("a\0b", 3), "", 0), 0);
    EXPECT_NE(model.createWindow(app, 0, "c", std::string(64 * 1024, 't'), 0), 0);
    EXPECT_EQ(model.createWindow(app, 0, "c", std::string(64 * 1024 + 1, 't'), 0), 0);
    EXPECT_FALSE(model.setWindowText(app, w, std::string(64 * 1024 + 1, 't')));
    EXPECT_EQ(model.windowText(w), "A");
    EXPECT_EQ(model.createWindow(app, 12345, "c", "", 0), 0); // no such parent
    EXPECT_EQ(model.createWindow(other, w, "c", "", 0), 0);   // not its parent
    EXPECT_EQ(model.createWindow(9999, 0, "c", "", 0), 0);    // no such program

    // Another program may look but not touch.
    EXPECT_FALSE(model.setWindowText(other, w, "B"));
    // The return value is the previous one, so 0 can mean a refusal or an old value of 0; the
    // checks below show that the window really kept its style and text.
    EXPECT_EQ(model.setWindowLong(other, w, GWL_STYLE, 0), 0);
    EXPECT_FALSE(model.showWindow(other, w, false));
    EXPECT_FALSE(model.destroyWindow(other, w));
    EXPECT_TRUE(model.isWindowVisible(w));
    EXPECT_EQ(model.windowText(w), "A");

    // The new style has its top bit set, which makes it negative as a 32-bit integer; what is
    // returned is the old style, WS_VISIBLE.
    EXPECT_EQ(model.setWindowLong(app, w, GWL_STYLE, std::int32_t(0x96CF0000u)), WS_VISIBLE);
    EXPECT_EQ(model.getWindowLong(w, GWL_STYLE),
              std::int32_t(0x96CF0000u)); // negative styles survive
    // An index other than GWL_STYLE, such as -20, reads as 0, and writing to it returns 0 as well.
    EXPECT_EQ(model.getWindowLong(w, -20), 0);
    EXPECT_EQ(model.setWindowLong(app, w, -20, 5), 0);
}

TEST_F(ModelFixture, VisibilityNeedsEveryParent)
{
    Hwnd main = top("Main");
    Hwnd ribbon = child(main, "RibbonClass");
    Hwnd hiddenButton = child(ribbon, "Button", "Leave", WS_CHILD);
    Hwnd button = child(ribbon, "Button", "Mail");
    EXPECT_TRUE(model.isWindowVisible(button));
    EXPECT_FALSE(model.isWindowVisible(hiddenButton));
    // Hiding the ribbon leaves the button's own WS_VISIBLE bit set. Visibility is worked out from
    // the window and all its parents, so showing the ribbon again needs no change to the button.
    ASSERT_TRUE(model.showWindow(app, ribbon, false));
    EXPECT_FALSE(model.isWindowVisible(button));
    EXPECT_TRUE(model.getWindowLong(button, GWL_STYLE) & WS_VISIBLE);
    ASSERT_TRUE(model.showWindow(app, ribbon, true));
    // WS_OVERLAPPEDWINDOW does not contain WS_VISIBLE, so writing the style hides main. The
    // assertion can test the result because the old style was not 0.
    ASSERT_TRUE(model.setWindowLong(app, main, GWL_STYLE, WS_OVERLAPPEDWINDOW));
    EXPECT_FALSE(model.isWindowVisible(button));
    EXPECT_FALSE(model.isWindowVisible(main));
}

TEST_F(ModelFixture, ActivationFollowsShowingHidingAndDestroying)
{
    Hwnd a = top("Compuserve Information Manager");
    EXPECT_EQ(model.activeWindow(), a);
    // A window created hidden does not take activation, while a visible one does, even when it
    // belongs to another program.
    Hwnd hidden = top("Hidden", 0);
    EXPECT_EQ(model.activeWindow(), a);
    Hwnd b = top("Meter", WS_VISIBLE, other);
    EXPECT_EQ(model.activeWindow(), b);

    // Activation by title: case ignored, whole title only, raised to the top.
    ASSERT_TRUE(model.activateWindowByTitle("COMPUSERVE information manager").ok());
    EXPECT_EQ(model.activeWindow(), a);
    EXPECT_EQ(model.topLevelWindows().front(), a);
    // A title that matches only in part gives a failure with a message and leaves the active
    // window as it was; so does one extra blank at the end.
    Status s = model.activateWindowByTitle("Compuserve");
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(s.message().empty());
    EXPECT_FALSE(model.activateWindowByTitle("Compuserve Information Manager ").ok());
    EXPECT_EQ(model.activeWindow(), a);

    // The active window hides or goes: the next visible one in z-order takes over.
    ASSERT_TRUE(model.showWindow(app, a, false));
    EXPECT_EQ(model.activeWindow(), b);
    // Showing a hidden top-level window activates it and also raises it to the top.
    ASSERT_TRUE(model.showWindow(app, hidden, true));
    EXPECT_EQ(model.activeWindow(), hidden);
    EXPECT_EQ(model.topLevelWindows().front(), hidden);
    ASSERT_TRUE(model.destroyWindow(app, hidden));
    EXPECT_EQ(model.activeWindow(), b);
    // Removing a program destroys its windows, and with no visible window left the active handle
    // becomes 0.
    model.removeProgram(other);
    EXPECT_EQ(model.activeWindow(), 0); // a is hidden
    EXPECT_FALSE(model.isWindow(b));
    ASSERT_TRUE(model.showWindow(app, a, true));
    EXPECT_EQ(model.activeWindow(), a);
}

TEST_F(ModelFixture, AClosingDialogHandsActivationBackToItsOwnProgram)
{
    // The meter is always on top; the client's GO dialog closes: the client's main window, not
    // the meter, must take the next keystrokes.
    Hwnd main = top("Compuserve Information Manager");
    Hwnd meter = top("Off-Line", WS_VISIBLE, other);
    ASSERT_TRUE(model.setWindowPos(other, meter, HWND_TOPMOST, SWP_SHOWWINDOW | SWP_NOACTIVATE));
    // The meter became active when it was created, and SWP_NOACTIVATE does not take that away, so
    // the client has to be activated before its dialog opens.
    ASSERT_TRUE(model.activateWindowByTitle("Compuserve Information Manager").ok());
    Hwnd go = top("Go");
    EXPECT_EQ(model.activeWindow(), go);
    // The meter stands first in z-order, so going by z-order alone would choose it; the visible
    // windows of the closing window's program are preferred.
    ASSERT_TRUE(model.destroyWindow(app, go));
    EXPECT_EQ(model.activeWindow(), main);
    Hwnd welcome = top("Welcome");
    // Hiding a window follows the same preference as destroying it.
    ASSERT_TRUE(model.showWindow(app, welcome, false));
    EXPECT_EQ(model.activeWindow(), main);
    // With none of its windows visible, the next visible one in z-order takes over.
    ASSERT_TRUE(model.showWindow(app, main, false));
    EXPECT_EQ(model.activeWindow(), meter);
}

TEST_F(ModelFixture, FindWindowMatchesClassAndTitleWithoutCase)
{
    Hwnd dlg = model.createWindow(other, 0, "#32770", "Welcome", 0);
    Hwnd main =
        model.createWindow(app, 0, "Cim:Main", "Compuserve Information Manager", WS_VISIBLE);
    Hwnd go = model.createWindow(app, 0, "#32770", "Go", WS_VISIBLE);
    // This child has the searched class and is the newest window, yet the searches below must pass
    // over it.
    child(main, "#32770", "not top-level");
    EXPECT_EQ(model.findWindow("cim:main", std::nullopt), main);
    EXPECT_EQ(model.findWindow("#32770", std::nullopt), go); // first in z-order
    EXPECT_EQ(model.findWindow("#32770", "WELCOME"), dlg);   // hidden windows count
    EXPECT_EQ(model.findWindow("#32770", "Welc"), 0);
    // An empty title is a condition that must match exactly, unlike nullopt, which accepts any
    // title.
    EXPECT_EQ(model.findWindow("#32770", ""), 0);
    EXPECT_EQ(model.findWindow("Cim", std::nullopt), 0);
    EXPECT_EQ(model.findWindow("Cim:Main", "compuserve information manager"), main);
}

TEST_F(ModelFixture, DestroyingAWindowTakesItsChildrenAndAProgramTakesItsWindows)
{
    Hwnd main = top("Main");
    Hwnd ribbon = child(main, "RibbonClass");
    Hwnd button = child(ribbon, "Button");
    Hwnd second = top("Second");
    Hwnd foreign = top("Foreign", WS_VISIBLE, other);
    ASSERT_TRUE(model.destroyWindow(app, ribbon));
    EXPECT_FALSE(model.isWindow(button));
    EXPECT_EQ(model.getWindow(main, GW_CHILD), 0);
    // The handle died with the first call, so destroying it again fails.
    EXPECT_FALSE(model.destroyWindow(app, ribbon));
    model.removeProgram(app);
    EXPECT_FALSE(model.isWindow(main));
    EXPECT_FALSE(model.isWindow(second));
    EXPECT_TRUE(model.isWindow(foreign));
    EXPECT_EQ(model.windowCount(), 1u);
    EXPECT_EQ(model.activeWindow(), foreign);
    EXPECT_FALSE(model.hasProgram(app));
    EXPECT_EQ(model.createWindow(app, 0, "Frame", "", 0), 0);
}

TEST(DesktopModelHandles, AreNotReusedBefore60000Others)
{
    DesktopModel model;
    ProgramId p = model.addProgram();
    // Some windows live throughout, so the allocator has to step round them.
    std::set<Hwnd> live;
    Hwnd holder = model.createWindow(p, 0, "Keep", "", 0);
    // With the 3000 children below, 3001 handles stay in use. That leaves 62533 of the 65534
    // usable ones, enough for a gap of 60000.
    live.insert(holder);
    for (int i = 0; i < 3000; ++i)
        live.insert(model.createWindow(p, holder, "Keep", "", 0));
    // Indexed by handle, this keeps the serial number of its last use; -1 marks a handle not yet
    // given out.
    std::vector<long> lastHandedOut(65536, -1);
    long serial = 0;
    // Starts above any gap the loop can produce, so the upper check at the end fails if no handle
    // ever came back.
    long shortest = 1L << 30;
    Hwnd previous = 0;
    // 150000 rounds are more than twice the number of free handles, so repeats must occur.
    for (int i = 0; i < 150000; ++i, ++serial) {
        Hwnd h = model.createWindow(p, 0, "Churn", "", 0);
        ASSERT_NE(h, 0);
        ASSERT_NE(h, 1);
        ASSERT_FALSE(live.count(h));
        // Counts the handles given out in between: one given at serial 10 and again at 14 has 3
        // others between.
        if (lastHandedOut[h] >= 0)
            shortest = std::min(shortest, serial - lastHandedOut[h] - 1);
        lastHandedOut[h] = serial;
        // The previous window goes only after the new one exists, so two of these windows overlap
        // in each round but the first.
        if (previous) {
            ASSERT_TRUE(model.destroyWindow(p, previous));
        }
        // A gone handle behaves like 0 until it is handed out again.
        ASSERT_FALSE(model.isWindow(previous));
        previous = h;
    }
    EXPECT_GE(shortest, 60000);
    EXPECT_LT(shortest, 150000); // handles did come round again
}

TEST(DesktopModelHandles, RunOutOnlyWhenAllAreLive)
{
    DesktopModel model;
    ProgramId p = model.addProgram();
    // One chain, each window the child of the last: also shows that destroying a deep tree is safe.
    int made = 0;
    // Each new handle becomes the parent of the next window, and the loop ends when the model
    // returns 0 because no handle is left.
    for (Hwnd parent = 0; (parent = model.createWindow(p, parent, "W", "", 0)) != 0;)
        ++made;
    EXPECT_EQ(made, 65534); // every 16-bit handle but 0 and 1
    model.removeProgram(p);
    ProgramId q = model.addProgram();
    // Creation works again only if removing the program released the handles of the whole chain.
    EXPECT_NE(model.createWindow(q, 0, "W", "", 0), 0);
}

TEST(ModelWindowSystemTest, KeysGoToTheOwnerOfTheActiveWindowSynchronously)
{
    DesktopModel model;
    ModelWindowSystem client(model, "wincim");
    ModelWindowSystem meter(model, "tollmark");
    std::vector<std::pair<Hwnd, std::vector<KeyEvent>>> received;
    // The handler runs inside SendKeys and creates a window there, so the model must allow changes
    // to itself while keys are being delivered.
    client.SetKeyHandler([&](Hwnd w, const std::vector<KeyEvent> &keys) {
        received.emplace_back(w, keys);
        // The handler may act on the desktop at once.
        client.CreateWindow(0, "#32770", "Go", WS_VISIBLE);
    });

    EXPECT_FALSE(meter.SendKeys("^G").ok()); // nothing active yet
    // This style includes the WS_VISIBLE bit, so the window becomes active and can receive keys.
    Hwnd main = client.CreateWindow(0, "Cim:Main", "Compuserve Information Manager", 0x16CF0000);
    ASSERT_NE(main, 0);
    // An unknown key name fails before anything is delivered, which is why the handler has
    // recorded nothing yet.
    EXPECT_FALSE(meter.SendKeys("{NOSUCHKEY}").ok());
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(meter.SendKeys("^G").ok());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, main);
    ASSERT_EQ(received[0].second.size(), 1u);
    EXPECT_TRUE(received[0].second[0].ctrl);
    EXPECT_EQ(received[0].second[0].character, 'G');
    // The dialog can be found as soon as SendKeys returns, with no waiting, because the handler
    // has already finished.
    Hwnd go = meter.FindWindow("#32770", "Go");
    EXPECT_NE(go, 0);
    EXPECT_EQ(meter.GetWindowLong(main, GWL_STYLE), 0x16CF0000);

    // The active window now belongs to a program without a handler.
    Hwnd own = meter.CreateWindow(0, "Meter", "Off-Line", WS_VISIBLE);
    EXPECT_FALSE(meter.SendKeys("BASIC").ok());
    // The dialog is active again after this, so the next keys go to go and not to the client's
    // main window; the title is matched without regard to case.
    ASSERT_TRUE(meter.ActivateWindowByTitle("go").ok());
    ASSERT_TRUE(meter.SendKeys("BASIC~").ok());
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].first, go);
    // Five letters and the tilde, which stands for Enter, make six key events.
    EXPECT_EQ(received[1].second.size(), 6u);
    // The ownership rule holds through the window system too: the meter may destroy its own window
    // but not the client's.
    EXPECT_FALSE(meter.DestroyWindow(main));
    EXPECT_TRUE(meter.DestroyWindow(own));
}

TEST(ModelWindowSystemTest, AProgramThatLeavesLosesItsWindows)
{
    DesktopModel model;
    ModelWindowSystem observer(model);
    // Declared outside the block so that the handle can still be tried after its window has gone.
    Hwnd w;
    {
        // Constructed with a name, the window system brings its own program, which leaves with it
        // at the end of the block and takes the window along.
        ModelWindowSystem client(model, "wincim");
        w = client.CreateWindow(0, "Cim:Main", "Compuserve Information Manager", WS_VISIBLE);
        ASSERT_EQ(observer.FindWindow("Cim:Main", std::nullopt), w);
    }
    EXPECT_EQ(observer.FindWindow("Cim:Main", std::nullopt), 0);
    char text[40] = "x";
    EXPECT_EQ(observer.GetWindowText(w, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    // Bound to an existing program: its windows stay when the window system goes.
    ProgramId p = model.addProgram();
    {
        // The temporary is destroyed at the end of this statement, but program p was added to the
        // model beforehand and outlives it.
        ModelWindowSystem(model, p).CreateWindow(0, "Kept", "", 0);
    }
    EXPECT_NE(observer.FindWindow("Kept", std::nullopt), 0);
}
