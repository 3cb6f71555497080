// One contract, three window systems: the in-process model, the socket client asking the server,
// and the socket client answering from its copy of the tree. The logic's tests run on the first,
// the programs on the others; these tests prove they answer alike.
#include "platform/desktop/DesktopClient.h"
#include "platform/testing/ModelWindowSystem.h"
#include "platform/testing/TestFolder.h"
#include "tests/desktop/ServerProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tollmark;

namespace {

// Three programs on one desktop: the owner of the windows under test, another program that owns
// windows too, and an observer that owns none (as Tollmark watches the client). settle() makes
// what the others did visible to the observer, for a window system that needs that.
struct InProcess
{
    // The model comes first because members are built in declaration order and the three window
    // systems are constructed on it. They share it directly, so a change by one is seen by the
    // others at once and settle() has nothing to do.
    DesktopModel model;
    ModelWindowSystem owner{model, "owner"};
    ModelWindowSystem other{model, "other"};
    ModelWindowSystem observer{model, "observer"};
    void settle() {}
};

// The member order matters. The folder must exist before the socket path is formed, and the server
// must accept connections before the constructor opens the clients. Destruction runs backwards:
// clients first, then the server, then the folder.
template <bool Observe> struct OverTheSocket
{
    TestFolder folder;
    std::string socket = folder.str() + "/desktop";
    ServerProcess server{socket, folder.str() + "/server.log"};
    DesktopClient owner, other, observer;
    OverTheSocket()
    {
        for (auto [client, name] : {std::pair{&owner, "owner"}, std::pair{&other, "other"},
                                    std::pair{&observer, "observer"}}) {
            DesktopClient::Options o;
            o.socketPath = socket;
            o.programName = name;
            // The server member is already running on this socket, so a client that cannot reach
            // it should fail here and not start another.
            o.startServer = false;
            o.observe = Observe;
            EXPECT_TRUE(client->open(o).ok()) << name;
            // Without this check, a client that did not get its copy of the tree could quietly ask
            // the server instead, and ReadingTheCopy would test the same path as AskingTheServer.
            EXPECT_EQ(client->isObserving(), Observe);
        }
    }
    // When not observing, the condition is true before sync() is reached, so no call is made. Only
    // the observer is synced; tests that look through it must call this after changes made by the
    // others.
    void settle() { EXPECT_TRUE(!Observe || observer.sync()); }
};

using AskingTheServer = OverTheSocket<false>;
using ReadingTheCopy = OverTheSocket<true>;

// The references have the interface's type, so the tests can use nothing particular to one
// implementation. GoogleTest builds a fresh fixture for each test, so each one starts with its own
// desktop and, over the socket, its own server.
template <typename Desktop> struct WindowSystemContract : ::testing::Test
{
    Desktop desktop;
    WindowSystem &owner = desktop.owner;
    WindowSystem &other = desktop.other;
    WindowSystem &observer = desktop.observer;

    // Takes the length from the returned count, not from the NUL, so a wrong count shows in the
    // text. Titles over 255 characters would be cut.
    std::string text(WindowSystem &ws, Hwnd w)
    {
        char buffer[256];
        int n = ws.GetWindowText(w, buffer, sizeof buffer);
        return std::string(buffer, static_cast<std::size_t>(n));
    }
    // The windows of a level as the observer walks them, top first, from any one of them.
    std::vector<Hwnd> level(Hwnd anyOfThem)
    {
        std::vector<Hwnd> out;
        for (Hwnd h = observer.GetWindow(anyOfThem, GW_HWNDFIRST); h;
             h = observer.GetWindow(h, GW_HWNDNEXT))
            out.push_back(h);
        // The same level bottom up, reversed, must agree.
        std::vector<Hwnd> up;
        // Walks upwards and inserts each window at the front, which yields top-first order again.
        // A link broken in one direction only makes the two lists differ.
        for (Hwnd h = observer.GetWindow(anyOfThem, GW_HWNDLAST); h;
             h = observer.GetWindow(h, GW_HWNDPREV))
            up.insert(up.begin(), h);
        EXPECT_EQ(out, up);
        return out;
    }
    // GW_CHILD answers the topmost child, which GetTopWindow must name too. The check for 0 gives
    // a childless or missing parent an empty list.
    std::vector<Hwnd> children(Hwnd parent)
    {
        Hwnd first = observer.GetWindow(parent, GW_CHILD);
        EXPECT_EQ(observer.GetTopWindow(parent), first);
        return first ? level(first) : std::vector<Hwnd>();
    }
};

using Desktops = ::testing::Types<InProcess, AskingTheServer, ReadingTheCopy>;
class DesktopNames
{
public:
    // The last branch takes in whatever is not one of the first two types, so a type added to
    // Desktops needs a branch here or it will be reported as ReadingTheCopy.
    template <typename T> static std::string GetName(int)
    {
        if (std::is_same_v<T, InProcess>)
            return "InProcess";
        return std::is_same_v<T, AskingTheServer> ? "AskingTheServer" : "ReadingTheCopy";
    }
};
TYPED_TEST_SUITE(WindowSystemContract, Desktops, DesktopNames);

using V = std::vector<Hwnd>;

} // namespace

TYPED_TEST(WindowSystemContract, TextsAndClassNamesAreTruncatedToTheBuffer)
{
    Hwnd w = this->owner.CreateWindow(0, "RibbonClass", "Disconnect", WS_VISIBLE);
    ASSERT_NE(w, 0);
    this->desktop.settle();
    struct Case
    {
        // The size includes the NUL. "Disconnect" has 10 characters and fits from size 11;
        // "RibbonClass" has 11 and needs 12, so size 11 still cuts its last letter.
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
        {50, 10, "Disconnect", "RibbonClass"},
    };
    // The owner is asked as well, since a program must read its own windows by the same rules as
    // somebody else's.
    for (WindowSystem *ws : {&this->observer, &this->owner}) {
        for (const Case &c : cases) {
            char buffer[64];
            // The filler shows how far a call writes. With size 10, nine characters and the NUL
            // take bytes 0 to 9, and byte 10 must still be 'x'.
            std::memset(buffer, 'x', sizeof buffer);
            EXPECT_EQ(ws->GetWindowText(w, buffer, c.size), c.count) << c.size;
            EXPECT_STREQ(buffer, c.text);
            EXPECT_EQ(buffer[c.count + 1], 'x') << "wrote past the NUL";
            std::memset(buffer, 'x', sizeof buffer);
            EXPECT_EQ(ws->GetClassName(w, buffer, c.size), int(std::strlen(c.cls)));
            EXPECT_STREQ(buffer, c.cls);
        }
        // With no room even for the NUL, nothing may be written, so the old contents stay.
        char keep[8] = "keep";
        EXPECT_EQ(ws->GetWindowText(w, keep, 0), 0);
        EXPECT_EQ(ws->GetWindowText(w, keep, -3), 0);
        EXPECT_STREQ(keep, "keep");
        EXPECT_EQ(ws->GetClassName(w, nullptr, 10), 0);
    }
    // Texts of the longest kind come through whole.
    std::string longest(64 * 1024, 't');
    // 65536 characters are accepted and one more is refused, as is a text with a NUL inside.
    // Reading the text back afterwards also shows that the refused calls left it unchanged.
    ASSERT_TRUE(this->owner.SetWindowText(w, longest));
    EXPECT_FALSE(this->owner.SetWindowText(w, longest + "t"));
    EXPECT_FALSE(this->owner.SetWindowText(w, std::string("a\0b", 3)));
    this->desktop.settle();
    std::vector<char> big(longest.size() + 1);
    EXPECT_EQ(this->observer.GetWindowText(w, big.data(), int(big.size())), int(longest.size()));
    EXPECT_EQ(std::string(big.data()), longest);
}

TYPED_TEST(WindowSystemContract, GoneAndNeverMadeHandlesAnswerAsMissingWindows)
{
    Hwnd main = this->owner.CreateWindow(0, "Cim:Main", "Compuserve Information Manager",
                                         WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    Hwnd ribbon = this->owner.CreateWindow(main, "RibbonClass", "", WS_VISIBLE | WS_CHILD);
    Hwnd button = this->owner.CreateWindow(ribbon, "Button", "Leave", WS_VISIBLE | WS_CHILD);
    Hwnd kept = this->other.CreateWindow(0, "Frame", "kept", WS_VISIBLE);
    ASSERT_NE(button, 0);
    // Destroying a window takes its whole subtree along: the ribbon and the button are gone too,
    // although only the main window was named. A second attempt finds nothing to destroy.
    ASSERT_TRUE(this->owner.DestroyWindow(main));
    EXPECT_FALSE(this->owner.DestroyWindow(main));
    this->desktop.settle();
    // Mixes the null handle, handles this test never received, including the highest 16-bit one,
    // and the three just destroyed. The answers must be the same for all of them.
    for (Hwnd h : {Hwnd(0), Hwnd(1), main, ribbon, button, Hwnd(65535)}) {
        for (int rel : {GW_HWNDFIRST, GW_HWNDLAST, GW_HWNDNEXT, GW_HWNDPREV, GW_OWNER, GW_CHILD})
            EXPECT_EQ(this->observer.GetWindow(h, rel), 0) << h << " " << rel;
        EXPECT_EQ(this->observer.GetTopWindow(h), 0);
        EXPECT_FALSE(this->observer.IsWindowVisible(h));
        EXPECT_EQ(this->observer.GetWindowLong(h, GWL_STYLE), 0);
        char cls[8] = "keep", text[8] = "keep";
        EXPECT_EQ(this->observer.GetClassName(h, cls, sizeof cls), 0);
        EXPECT_STREQ(cls, "keep"); // the class buffer is left alone...
        EXPECT_EQ(this->observer.GetWindowText(h, text, sizeof text), 0);
        EXPECT_STREQ(text, ""); // ...the text buffer emptied
        // Changes to a missing window are refused through the program that once owned it, so
        // ownership cannot be the reason.
        EXPECT_FALSE(this->owner.SetWindowText(h, "x"));
        EXPECT_FALSE(this->owner.ShowWindow(h, true));
        EXPECT_FALSE(this->owner.SetWindowPos(h, HWND_TOP, 0));
        EXPECT_EQ(this->owner.SetWindowLong(h, GWL_STYLE, 0), 0);
        if (h != 0) { // 0 is no parent: a top-level window
            EXPECT_EQ(this->owner.CreateWindow(h, "Child", "", 0), 0);
        }
    }
    EXPECT_EQ(this->observer.FindWindow("Cim:Main", std::nullopt), 0);
    // Both the class and the title match without regard to case. The other program's window has
    // outlived the destruction and is now alone on its level, so nothing follows it.
    EXPECT_EQ(this->observer.FindWindow("frame", "KEPT"), kept);
    EXPECT_EQ(this->observer.GetWindow(kept, GW_HWNDNEXT), 0);
    EXPECT_EQ(this->text(this->observer, kept), "kept");
}

TYPED_TEST(WindowSystemContract, ChildrenAreOrderedTopFirst)
{
    Hwnd main = this->owner.CreateWindow(0, "Cim:Main", "Main", WS_VISIBLE);
    Hwnd ribbon = this->owner.CreateWindow(main, "RibbonClass", "", WS_VISIBLE | WS_CHILD);
    Hwnd mdi = this->owner.CreateWindow(main, "MDIClient", "", WS_VISIBLE | WS_CHILD);
    Hwnd status = this->owner.CreateWindow(main, "Static", "", WS_VISIBLE | WS_CHILD);
    std::vector<Hwnd> buttons;
    for (int i = 0; i < 18; ++i)
        buttons.push_back(this->owner.CreateWindow(ribbon, "Button", "b" + std::to_string(i),
                                                   WS_VISIBLE | WS_CHILD));
    this->desktop.settle();
    // Each new child goes on top of its siblings, so the order is the reverse of creation.
    EXPECT_EQ(this->children(main), (V{status, mdi, ribbon}));
    V ribbonOrder(buttons.rbegin(), buttons.rend());
    EXPECT_EQ(this->children(ribbon), ribbonOrder);
    EXPECT_EQ(this->children(buttons[0]), V{});
    EXPECT_EQ(this->observer.GetWindow(buttons[0], GW_OWNER), 0);

    // A child moves among its siblings only; another program cannot move it.
    ASSERT_TRUE(this->owner.SetWindowPos(ribbon, HWND_TOP, SWP_NOACTIVATE));
    // The ribbon went to the top first, giving ribbon, status, mdi; sending status to the bottom
    // then leaves ribbon, mdi, status. The refused move of mdi must not disturb that.
    ASSERT_TRUE(this->owner.SetWindowPos(status, HWND_BOTTOM, SWP_NOACTIVATE));
    EXPECT_FALSE(this->other.SetWindowPos(mdi, HWND_TOP, 0));
    this->desktop.settle();
    EXPECT_EQ(this->children(main), (V{ribbon, mdi, status}));
    // A window handle in this place means directly below that window, so mdi, status, ribbon
    // results. HWND_TOPMOST then only asks for the top among the siblings, where mdi already is.
    ASSERT_TRUE(this->owner.SetWindowPos(ribbon, status, SWP_NOACTIVATE));    // below a sibling
    ASSERT_TRUE(this->owner.SetWindowPos(mdi, HWND_TOPMOST, SWP_NOACTIVATE)); // no band here
    EXPECT_FALSE(this->owner.SetWindowPos(mdi, buttons[3], 0));               // not a sibling
    EXPECT_FALSE(this->owner.SetWindowPos(mdi, mdi, 0));
    this->desktop.settle();
    EXPECT_EQ(this->children(main), (V{mdi, status, ribbon}));

    // Destroying one in the middle closes the gap; a new child goes on top.
    ASSERT_TRUE(this->owner.DestroyWindow(buttons[9]));
    // The list runs from button 17 down to button 0, so button 9 stands at index 17 - 9 = 8.
    ribbonOrder.erase(ribbonOrder.begin() + 8);
    Hwnd extra = this->owner.CreateWindow(ribbon, "Button", "Disconnect", WS_VISIBLE | WS_CHILD);
    ribbonOrder.insert(ribbonOrder.begin(), extra);
    this->desktop.settle();
    EXPECT_EQ(this->children(ribbon), ribbonOrder);
    EXPECT_EQ(this->text(this->observer, this->observer.GetWindow(ribbon, GW_CHILD)), "Disconnect");
}

TYPED_TEST(WindowSystemContract, TopLevelWindowsKeepTheTopmostBandAbove)
{
    Hwnd a = this->owner.CreateWindow(0, "Frame", "A", WS_VISIBLE);
    Hwnd b = this->owner.CreateWindow(0, "Frame", "B", WS_VISIBLE);
    Hwnd meter = this->other.CreateWindow(0, "ThunderForm", "Off-Line", WS_VISIBLE);
    this->desktop.settle();
    EXPECT_EQ(this->level(a), (V{meter, b, a}));

    // Traced with a bar after the topmost band: meter | b, a. Creating C gives meter | c, b, a,
    // and HWND_TOP for A gives meter | a, c, b; neither passes the meter.
    ASSERT_TRUE(this->other.SetWindowPos(meter, HWND_TOPMOST, SWP_SHOWWINDOW | SWP_NOACTIVATE));
    Hwnd c = this->owner.CreateWindow(0, "Frame", "C", WS_VISIBLE); // new ones go below the band
    ASSERT_TRUE(this->owner.SetWindowPos(a, HWND_TOP, SWP_NOACTIVATE)); // top of its own band
    this->desktop.settle();
    EXPECT_EQ(this->level(a), (V{meter, a, c, b}));

    // B enters the band at its top: b, meter | a, c. Placing C below the meter, the last one of
    // the band, puts it first among the ordinary windows without making it topmost: b, meter | c,
    // a.
    ASSERT_TRUE(this->owner.SetWindowPos(b, HWND_TOPMOST, SWP_NOACTIVATE));
    ASSERT_TRUE(this->owner.SetWindowPos(c, meter, SWP_NOACTIVATE)); // below it, still outside
    this->desktop.settle();
    EXPECT_EQ(this->level(a), (V{b, meter, c, a}));
    // Leaving the band puts B at the top of the ordinary windows: meter | b, c, a. For A, which
    // was never in the band, the same request must not act as a raise, or A would end up above B.
    ASSERT_TRUE(this->owner.SetWindowPos(b, HWND_NOTOPMOST, SWP_NOACTIVATE));
    ASSERT_TRUE(this->owner.SetWindowPos(a, HWND_NOTOPMOST, SWP_NOACTIVATE)); // stays put
    this->desktop.settle();
    EXPECT_EQ(this->level(a), (V{meter, b, c, a}));
    // HWND_BOTTOM sends even a topmost window below the ordinary ones, so the band is empty
    // afterwards. SWP_NOZORDER makes the HWND_TOP in the next call count for nothing, so C stays
    // below B.
    ASSERT_TRUE(this->other.SetWindowPos(meter, HWND_BOTTOM, SWP_NOACTIVATE)); // leaves the band
    ASSERT_TRUE(this->owner.SetWindowPos(c, HWND_TOP, SWP_NOZORDER | SWP_NOACTIVATE));
    this->desktop.settle();
    EXPECT_EQ(this->level(a), (V{b, c, a, meter}));
    // The first request fails because the meter belongs to the other program, the second because
    // 40000 is not the handle of a window here.
    EXPECT_FALSE(this->owner.SetWindowPos(meter, HWND_TOP, 0));
    EXPECT_FALSE(this->owner.SetWindowPos(a, 40000, 0));

    // The program that leaves takes its windows out of the order.
    ASSERT_TRUE(this->other.DestroyWindow(meter));
    this->desktop.settle();
    EXPECT_EQ(this->level(a), (V{b, c, a}));
}

TYPED_TEST(WindowSystemContract, ActivationByTitleIgnoresCaseAndRaisesWithinTheBand)
{
    Hwnd main = this->owner.CreateWindow(0, "Cim:Main", "Compuserve Information Manager",
                                         WS_VISIBLE | WS_OVERLAPPEDWINDOW);
    Hwnd go = this->owner.CreateWindow(0, "#32770", "Go", WS_VISIBLE);
    Hwnd meter = this->other.CreateWindow(0, "ThunderForm", "Off-Line", WS_VISIBLE);
    ASSERT_TRUE(this->other.SetWindowPos(meter, HWND_TOPMOST, SWP_NOACTIVATE));
    this->desktop.settle();
    EXPECT_EQ(this->level(main), (V{meter, go, main}));

    // The observer owns no windows, yet may activate another program's. Main rises above the Go
    // window but stays below the meter, which is in the topmost band.
    ASSERT_TRUE(this->observer.ActivateWindowByTitle("COMPUSERVE information MANAGER").ok());
    this->desktop.settle();
    EXPECT_EQ(this->level(main), (V{meter, main, go}));
    ASSERT_TRUE(this->observer.ActivateWindowByTitle("off-line").ok());
    this->desktop.settle();
    EXPECT_EQ(this->level(main), (V{meter, main, go}));

    // A title must match as a whole: a prefix, a trailing space and an empty string all miss. The
    // last one is longer than the 65536 characters a text may have, and must still give the
    // ordinary message with the full title in it.
    for (std::string missing :
         {std::string("Compuserve"), std::string("Compuserve Information Manager "), std::string(),
          std::string(70000, 'x')}) {
        Status s = this->observer.ActivateWindowByTitle(missing);
        EXPECT_FALSE(s.ok()) << missing.size();
        EXPECT_EQ(s.message(), "No window is titled \"" + missing + "\"");
    }
    this->desktop.settle();
    EXPECT_EQ(this->level(main), (V{meter, main, go}));
    EXPECT_EQ(this->observer.FindWindow("#32770", std::nullopt), go);
    EXPECT_EQ(this->observer.FindWindow("cim:main", "compuserve information manager"), main);
    EXPECT_EQ(this->observer.FindWindow("Cim:Main", "Compuserve"), 0);
    // A class name over the limit of 255 simply finds nothing, as if no such window existed.
    EXPECT_EQ(this->observer.FindWindow(std::string(300, 'c'), std::nullopt), 0);
}

TYPED_TEST(WindowSystemContract, StylesAndVisibilityFollowTheOwner)
{
    const std::int32_t mainStyle = std::int32_t(0x96CF0000u); // visible, negative as a number
    // The style is stored as given, sign included, and its WS_VISIBLE bit alone decides whether
    // this top-level window shows.
    Hwnd main = this->owner.CreateWindow(0, "Cim:Main", "Main", mainStyle);
    Hwnd ribbon = this->owner.CreateWindow(main, "RibbonClass", "", WS_VISIBLE | WS_CHILD);
    Hwnd hidden = this->owner.CreateWindow(ribbon, "Button", "Leave", WS_CHILD);
    Hwnd button = this->owner.CreateWindow(ribbon, "Button", "Mail", WS_VISIBLE | WS_CHILD);
    this->desktop.settle();
    EXPECT_EQ(this->observer.GetWindowLong(main, GWL_STYLE), mainStyle);
    // An index other than GWL_STYLE answers 0. Writing to one further down answers 0 as well, and
    // the later style check shows that it changed nothing.
    EXPECT_EQ(this->observer.GetWindowLong(main, -20), 0);
    EXPECT_TRUE(this->observer.IsWindowVisible(button));
    EXPECT_FALSE(this->observer.IsWindowVisible(hidden));

    // Minimised: the style changes; SetWindowLong answers the previous one.
    EXPECT_EQ(this->owner.SetWindowLong(main, GWL_STYLE, mainStyle | WS_MINIMIZE), mainStyle);
    // Read back without settle(): a program must see its own change at once, even when it answers
    // from a copy.
    EXPECT_EQ(this->owner.GetWindowLong(main, GWL_STYLE), mainStyle | WS_MINIMIZE);
    EXPECT_EQ(this->owner.SetWindowLong(main, -20, 5), 0);
    // A hidden parent hides its children, whose own bit stays.
    ASSERT_TRUE(this->owner.ShowWindow(ribbon, false));
    this->desktop.settle();
    EXPECT_EQ(this->observer.GetWindowLong(main, GWL_STYLE), mainStyle | WS_MINIMIZE);
    EXPECT_FALSE(this->observer.IsWindowVisible(button));
    EXPECT_TRUE(this->observer.GetWindowLong(button, GWL_STYLE) & WS_VISIBLE);
    ASSERT_TRUE(this->owner.ShowWindow(ribbon, true));
    // Showing the ribbon again does not reveal this button, whose own bit was never set. It needs
    // a call of its own, and is visible only while its ancestors are too.
    ASSERT_TRUE(this->owner.ShowWindow(hidden, true));
    this->desktop.settle();
    EXPECT_TRUE(this->observer.IsWindowVisible(hidden));
    // Hides the main window, two levels above the button. Visibility is judged along the whole
    // chain of parents, so the button disappears while the ribbon and the button keep their own
    // bits.
    ASSERT_TRUE(this->owner.SetWindowPos(main, HWND_TOP, SWP_HIDEWINDOW | SWP_NOACTIVATE));
    this->desktop.settle();
    EXPECT_FALSE(this->observer.IsWindowVisible(hidden));
    EXPECT_FALSE(this->observer.GetWindowLong(main, GWL_STYLE) & WS_VISIBLE);
    ASSERT_TRUE(this->owner.SetWindowPos(main, HWND_TOP, SWP_SHOWWINDOW | SWP_NOACTIVATE));
    this->desktop.settle();
    EXPECT_TRUE(this->observer.IsWindowVisible(hidden));

    // Nobody but the owner changes a window.
    EXPECT_FALSE(this->other.SetWindowText(button, "Hijacked"));
    // A refusal answers 0, which could also be a previous style of 0, so the style is read again
    // at the end to prove that nothing changed.
    EXPECT_EQ(this->other.SetWindowLong(main, GWL_STYLE, 0), 0);
    EXPECT_FALSE(this->other.ShowWindow(main, false));
    EXPECT_FALSE(this->other.DestroyWindow(main));
    EXPECT_EQ(this->other.CreateWindow(main, "Intruder", "", 0), 0);
    // A class name must have 1 to 255 characters; the empty one and the one of 256 are both
    // refused with handle 0.
    EXPECT_EQ(this->owner.CreateWindow(0, "", "", 0), 0);
    EXPECT_EQ(this->owner.CreateWindow(0, std::string(256, 'c'), "", 0), 0);
    this->desktop.settle();
    EXPECT_EQ(this->text(this->observer, button), "Mail");
    EXPECT_EQ(this->observer.GetWindowLong(main, GWL_STYLE), mainStyle | WS_MINIMIZE);
    // Hiding and showing did not touch the order: the button created last is still on top.
    EXPECT_EQ(this->children(ribbon), (V{button, hidden}));
}
