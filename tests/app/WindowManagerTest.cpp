// End-to-end tests of Tollmark's windows on an X display as a user meets them: with a window
// manager from Debian (the one this test program is built for) or without one. The stacking order
// and the windows' states are read back from the window manager and the X server, and the meter's
// caption from a picture of the screen.
#include "platform/testing/ChildProcess.h"
#include "platform/testing/Eventually.h"
#include "platform/testing/SanitizerSuppressions.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/VirtualDisplay.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <xcb/xcb.h>

using namespace tollmark;
using namespace std::chrono_literals;

namespace {

// The window manager of this test program ("" for none), and where its pictures go when
// TOLLMARK_SCREENSHOTS names a folder (to look at them, or for the documentation).
const std::string windowManager = TOLLMARK_WM;

template <class T> struct Reply
{
    T *p;
    ~Reply() { std::free(p); }
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// The display, its window manager and a connection of the test's own to read the X server.
class Screen
{
public:
    Screen()
    {
        if (!display.started())
            return;
        c = xcb_connect(display.name().c_str(), nullptr);
        if (xcb_connection_has_error(c))
            return;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (!windowManager.empty()) {
            // A window manager is ready once it names its check window on the root. Openbox names
            // it before it has finished starting, and a window mapped in between is never
            // managed: it stays unmapped, and the program that showed it waits for it to come up.
            // Openbox is ready once it runs its start-up command.
            std::vector<std::string> command{"/usr/bin/" + windowManager};
            const std::filesystem::path started = folder.path() / "wm.started";
            if (windowManager == "openbox")
                command.insert(command.end(),
                               {"--startup", "/usr/bin/touch '" + started.string() + "'"});
            wm = std::make_unique<ChildProcess>(
                command, folder.str() + "/wm.log",
                std::vector<std::string>{"DISPLAY=" + display.name()});
            managed = eventually([&] {
                return !property(root, "_NET_SUPPORTING_WM_CHECK").empty() &&
                       (windowManager != "openbox" || std::filesystem::exists(started));
            });
        }
        ready = windowManager.empty() || managed;
    }
    ~Screen()
    {
        wm.reset();
        if (c)
            xcb_disconnect(c);
    }

    xcb_atom_t atom(const char *name)
    {
        Reply<xcb_intern_atom_reply_t> a{xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr)};
        return a ? a->atom : 0;
    }
    // A property as 32-bit values (windows, atoms, cardinals).
    std::vector<std::uint32_t> property(xcb_window_t w, const char *name)
    {
        Reply<xcb_get_property_reply_t> p{xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr)};
        std::vector<std::uint32_t> values;
        if (p && p->format == 32) {
            const auto *v = static_cast<const std::uint32_t *>(xcb_get_property_value(p.p));
            values.assign(v, v + xcb_get_property_value_length(p.p) / 4);
        }
        return values;
    }
    std::string atomName(xcb_atom_t a)
    {
        Reply<xcb_get_atom_name_reply_t> n{
            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr)};
        return n ? std::string(xcb_get_atom_name_name(n.p), xcb_get_atom_name_name_length(n.p))
                 : std::string();
    }
    // The window the keyboard goes to.
    xcb_window_t focus()
    {
        Reply<xcb_get_input_focus_reply_t> f{
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)};
        return f ? f->focus : 0;
    }
    bool viewable(xcb_window_t w)
    {
        Reply<xcb_get_window_attributes_reply_t> a{
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr)};
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // The top-level windows from bottom to top, as the user sees them stacked: the window
    // manager's list where one runs, else the X server's own order of the mapped windows.
    std::vector<xcb_window_t> stacking()
    {
        if (!windowManager.empty())
            return property(root, "_NET_CLIENT_LIST_STACKING");
        std::vector<xcb_window_t> order;
        Reply<xcb_query_tree_reply_t> tree{
            xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)};
        if (!tree)
            return order;
        const xcb_window_t *children = xcb_query_tree_children(tree.p);
        for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i)
            if (viewable(children[i]))
                order.push_back(children[i]);
        return order;
    }
    bool above(xcb_window_t upper, xcb_window_t lower)
    {
        const std::vector<xcb_window_t> order = stacking();
        const auto u = std::find(order.begin(), order.end(), upper);
        const auto l = std::find(order.begin(), order.end(), lower);
        return u != order.end() && l != order.end() && u > l;
    }
    // WM_STATE: 1 normal, 3 iconic; 0 where the window is withdrawn or no window manager runs.
    std::uint32_t wmState(xcb_window_t w)
    {
        const std::vector<std::uint32_t> v = property(w, "WM_STATE");
        return v.empty() ? 0 : v[0];
    }
    std::vector<std::string> netWmState(xcb_window_t w)
    {
        std::vector<std::string> names;
        for (std::uint32_t a : property(w, "_NET_WM_STATE"))
            names.push_back(atomName(a));
        return names;
    }
    // The window's place on the screen and its size, in pixels.
    std::optional<std::pair<QPoint, QSize>> geometry(xcb_window_t w)
    {
        Reply<xcb_get_geometry_reply_t> g{
            xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)};
        Reply<xcb_translate_coordinates_reply_t> at{xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr)};
        if (!g || !at)
            return std::nullopt;
        return std::make_pair(QPoint(at->dst_x, at->dst_y), QSize(g->width, g->height));
    }
    // What the screen shows in `area`.
    QImage picture(const QRect &area)
    {
        Reply<xcb_get_image_reply_t> image{xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(area.x()),
                          static_cast<std::int16_t>(area.y()),
                          static_cast<std::uint16_t>(area.width()),
                          static_cast<std::uint16_t>(area.height()), ~0u),
            nullptr)};
        if (!image)
            return {};
        const QImage view(xcb_get_image_data(image.p), area.width(), area.height(),
                          area.width() * 4, QImage::Format_RGB32);
        return view.copy();
    }

    TestFolder folder;
    VirtualDisplay display;
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    std::unique_ptr<ChildProcess> wm;
    bool managed = false;
    bool ready = false;
};

Screen *screen = nullptr;

class TOLLMARK_WM_SUITE : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The programs get the X platform; a second setting in the environment, which tests run
        // under, would reach the client through the shell script that starts it, and the shell
        // keeps the last of two.
        ::unsetenv("QT_QPA_PLATFORM");
        screen = new Screen;
    }
    static void TearDownTestSuite()
    {
        delete screen;
        screen = nullptr;
    }

    TestFolder folder;
    std::filesystem::path cimFolder = folder.path() / "cserve";
    std::unique_ptr<ChildProcess> program;
    // A session bus of the test's own, and a monitor of what the notification service is told.
    std::unique_ptr<ChildProcess> bus, monitor;
    std::string busAddress;

    void SetUp() override
    {
        ASSERT_TRUE(screen->display.started()) << screen->display.error();
        ASSERT_TRUE(screen->ready)
            << windowManager << " did not start: " << screen->folder.read("wm.log");
        // In the sanitizer build, the programs started here run without strict string checks.
        withoutStrictStringChecks();
        for (const char *dir : {"win", "home", "run", "cserve"})
            std::filesystem::create_directories(folder.path() / dir);
        ::chmod((folder.path() / "run").c_str(), 0700);
        folder.write("cserve/wincim.exe", "#!/bin/sh\necho $$ > '" + folder.str() +
                                              "/wincim.pid'\nexec '" WINCIM_EXE "' \"$@\"\n");
        ::chmod((cimFolder / "wincim.exe").c_str(), 0755);
    }
    // Starts the session bus and its monitor; false when they would not start.
    bool startSessionBus()
    {
        bus = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                     "--print-address"},
            folder.str() + "/bus.log", std::vector<std::string>{}, folder.str() + "/bus.address");
        if (!eventually([&] { return folder.read("bus.address").find('\n') != std::string::npos; }))
            return false;
        busAddress = folder.read("bus.address");
        busAddress.erase(busAddress.find('\n'));
        monitor = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/dbus-monitor", "--address", busAddress,
                                     "interface='org.freedesktop.Notifications'"},
            folder.str() + "/monitor.log", std::vector<std::string>{},
            folder.str() + "/monitor.out");
        // The monitor has joined once it reports the name the bus gave it.
        return eventually(
            [&] { return folder.read("monitor.out").find("NameAcquired") != std::string::npos; });
    }

    void TearDown() override
    {
        const std::string pid = folder.read("wincim.pid");
        if (!pid.empty())
            ::kill(std::stoi(pid), SIGTERM);
        if (program)
            program->exitCode(10s);
        program.reset();
    }

    // Tollmark with these settings; the client starts off line (start option C) unless told.
    void start(const std::string &settings)
    {
        folder.write("win/Tollmark.Ini", "[Startup]\r\nWinCimPath=" + cimFolder.string() +
                                             "\r\nWindowsPath=" WRITE_FOLDER "\r\n" + settings);
        program = std::make_unique<ChildProcess>(
            std::vector<std::string>{TOLLMARK_EXE}, folder.str() + "/tollmark.log",
            std::vector<std::string>{"DISPLAY=" + screen->display.name(), "QT_QPA_PLATFORM=xcb",
                                     "WINDIR=" + folder.str() + "/win",
                                     "TOLLMARK_HOME=" + folder.str() + "/home",
                                     "TOLLMARK_DESKTOP=" + folder.str() + "/desktop",
                                     "XDG_RUNTIME_DIR=" + folder.str() + "/run",
                                     "DBUS_SESSION_BUS_ADDRESS=" + busAddress});
    }
    std::string log() { return folder.read("tollmark.log"); }

    std::string xdotool(const std::string &arguments)
    {
        return commandOutput("DISPLAY=" + screen->display.name() + " xdotool " + arguments);
    }
    // The visible window with exactly this title.
    xcb_window_t window(const std::string &title)
    {
        const std::string ids = xdotool("search --onlyvisible --name '^" + title + "$'");
        return ids.empty() ? 0 : static_cast<xcb_window_t>(std::stoul(ids));
    }
    xcb_window_t appears(const std::string &title)
    {
        xcb_window_t w = 0;
        eventually([&] { return (w = window(title)) != 0; });
        return w;
    }
    // The meter as the user finds it, once the client's window is on the screen below it. The
    // client puts its windows on the desktop before it shows them on the screen, so the meter may
    // open first; without a window manager the client's window then comes up above it for a
    // moment, until the meter is put back on top, and a click meant for the meter would go to the
    // client.
    xcb_window_t meterAboveTheClient()
    {
        const xcb_window_t meter = appears("Off-Line");
        const xcb_window_t client = appears("Compuserve Information Manager");
        if (meter == 0 || client == 0 || !eventually([&] { return screen->above(meter, client); }))
            return 0;
        return meter;
    }
    // The window manager put no frame around the window (so no button on one): its frame
    // extents are none. Without a window manager there is no frame anyway.
    bool unframed(xcb_window_t w)
    {
        if (windowManager.empty())
            return true;
        std::vector<std::uint32_t> extents;
        eventually([&] { return !(extents = screen->property(w, "_NET_FRAME_EXTENTS")).empty(); },
                   2s);
        return extents == std::vector<std::uint32_t>{0, 0, 0, 0};
    }
    void key(xcb_window_t w, const std::string &keys)
    {
        xdotool("windowfocus --sync " + std::to_string(w) + " key " + keys);
    }
    // A click at x, y pixels inside the window.
    void click(xcb_window_t w, int x, int y, int button = 1)
    {
        xdotool("mousemove --sync --window " + std::to_string(w) + " " + std::to_string(x) + " " +
                std::to_string(y) + " click " + std::to_string(button));
    }
    // A control of a window at left, top twips of its client area (15 twips to a pixel), inside
    // the border and below the caption bar.
    void clickControl(xcb_window_t w, int border, int left, int top, int button = 1)
    {
        click(w, border + left / 15, border + 20 + top / 15, button);
    }

    // What the meter's caption bar says, read from the screen by OCR.
    std::string readCaption(xcb_window_t meter)
    {
        const auto g = screen->geometry(meter);
        if (!g)
            return {};
        // The bar: inside the 4-pixel border, 19 pixels high.
        QImage bar =
            screen->picture(QRect(g->first + QPoint(4, 4), QSize(g->second.width() - 8, 19)));
        if (bar.isNull())
            return {};
        // Dark letters on a light ground read best, four times the size.
        if (qGray(bar.pixel(1, 1)) < 128)
            bar.invertPixels();
        const std::string file = folder.str() + "/caption.png";
        bar.scaled(bar.size() * 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .save(QString::fromStdString(file));
        std::string text = commandOutput("tesseract '" + file + "' stdout --psm 7");
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        return text;
    }
    void screenshot(const std::string &name)
    {
        const char *dir = std::getenv("TOLLMARK_SCREENSHOTS");
        if (!dir || !*dir)
            return;
        screen->picture(QRect(0, 0, 1024, 768))
            .save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }
};

// Where the meter's gauge is: the middle of its client area.
constexpr int gaugeX = 4 + 46, gaugeY = 24 + 7;

TEST_F(TOLLMARK_WM_SUITE, TheMeterShowsItsCaptionAndItsBoxesAndWindowsStandAboveIt)
{
    // A log book over the limit: the meter says so at once, in a box above it.
    // One record of $100.00: description, amount in ten-thousandths, day and time stamps.
    std::string record = "Charge" + std::string(24, ' ');
    record += std::string("\x40\x42\x0f\x00\x00\x00\x00\x00", 8);
    record += std::string("\x08\x00\x0c\x00", 4) + "Mon-12/14/26";
    record += std::string("\x08\x00\x05\x00", 4) + "10:00";
    record.resize(70, '\0');
    folder.write("home/Tally.lg4", record);
    ASSERT_TRUE(startSessionBus()) << folder.read("bus.log") << folder.read("monitor.log");
    start("Start-OPT=C\r\nMeter-Limit=1\r\nTimerXY=1500|1500\r\n");
    const xcb_window_t limitBox = appears("Tollmark4");
    const xcb_window_t meter = appears("Off-Line");
    ASSERT_NE(meter, 0u) << log();
    ASSERT_NE(limitBox, 0u) << log();
    EXPECT_TRUE(screen->above(limitBox, meter));
    EXPECT_EQ(screen->property(limitBox, "WM_TRANSIENT_FOR"), std::vector<std::uint32_t>{meter});
    // Every window and box draws its frame itself: no window manager's frame, no buttons.
    EXPECT_TRUE(unframed(meter));
    EXPECT_TRUE(unframed(limitBox));
    screenshot(windowManager + "-limit");
    // The desktop's notification service is told too, for a user working in another program.
    EXPECT_TRUE(eventually([&] {
        const std::string told = folder.read("monitor.out");
        return told.find("member=Notify") != std::string::npos &&
               told.find("\"Meter Maximum has been reached\"") != std::string::npos;
    })) << folder.read("monitor.out");
    key(limitBox, "Return");
    ASSERT_TRUE(eventually([&] { return window("Tollmark4") == 0; }));

    // The caption is on the screen, whatever the window manager draws.
    std::string caption;
    EXPECT_TRUE(eventually([&] { return (caption = readCaption(meter)) == "Off-Line"; }, 5s))
        << caption;

    // F10: the place is stored and the box stands above the meter, transient for it.
    key(meter, "F10");
    const xcb_window_t placeBox = appears("Tollmark4");
    ASSERT_NE(placeBox, 0u);
    EXPECT_TRUE(screen->above(placeBox, meter));
    EXPECT_EQ(screen->property(placeBox, "WM_TRANSIENT_FOR"), std::vector<std::uint32_t>{meter});
    screenshot(windowManager + "-position");
    key(placeBox, "Return");
    EXPECT_NE(folder.read("win/Tollmark.Ini").find("TimerXY=1500|1500"), std::string::npos);

    // The log window from the right button on the gauge. Under a window manager it stands
    // above the meter it comes from; without one the meter stays above it.
    ASSERT_TRUE(eventually([&] { return window("Tollmark4") == 0; }));
    click(meter, gaugeX, gaugeY, 3);
    const xcb_window_t logWindow = appears("Log Form");
    ASSERT_NE(logWindow, 0u) << log();
    if (windowManager.empty())
        EXPECT_TRUE(eventually([&] { return screen->above(meter, logWindow); }));
    else
        EXPECT_TRUE(eventually([&] { return screen->above(logWindow, meter); }));

    // Delete Logs asks first; its question stands above the meter and the log window.
    clickControl(logWindow, 1, 7350 + 800, 2520 + 135);
    const xcb_window_t question = appears(" Delete Logs");
    ASSERT_NE(question, 0u) << log();
    EXPECT_TRUE(screen->above(question, meter));
    EXPECT_TRUE(screen->above(question, logWindow));
    EXPECT_TRUE(unframed(logWindow));
    EXPECT_TRUE(unframed(question));
    screenshot(windowManager + "-delete-logs");
    key(question, "Escape");
    ASSERT_TRUE(eventually([&] { return window(" Delete Logs") == 0; }));

    // The settings window and the viewer of Help: without a window manager the meter stays
    // above both, with one above the viewer (another program) and below the settings window,
    // which comes from the log window.
    clickControl(logWindow, 1, 7350 + 800, 420 + 135);
    const xcb_window_t viewer = appears("readme.wri - Write");
    ASSERT_NE(viewer, 0u) << log();
    // The viewer takes the keyboard once it is on the screen, and the log window goes inactive
    // only a moment after that (the toolkit waits to see whether the focus comes straight back).
    // A button pressed in that moment loses its press as the window goes inactive, and the click
    // does nothing. So back to the log window once the viewer has the keyboard, then the click.
    ASSERT_TRUE(eventually([&] { return screen->focus() == viewer; })) << screen->focus();
    xdotool("windowfocus --sync " + std::to_string(logWindow));
    clickControl(logWindow, 1, 7350 + 800, 3045 + 240);
    const xcb_window_t settings = appears("Tollmark\\[Startup\\]\\.INI");
    ASSERT_NE(settings, 0u) << log();
    EXPECT_TRUE(eventually([&] { return screen->above(meter, viewer); }));
    if (windowManager.empty())
        EXPECT_TRUE(eventually([&] { return screen->above(meter, settings); }));
    else
        EXPECT_TRUE(eventually([&] { return screen->above(settings, meter); }));
    screenshot(windowManager + "-windows");
}

// The meter and the log window both open centred, so the meter lies over the middle of the log
// window, where its "Add to Log" panel opens: while the panel is open the log window stands above
// the meter, as a box does, and the panel's Cancel takes the click.
TEST_F(TOLLMARK_WM_SUITE, TheEntryPanelStandsAboveTheCentredMeter)
{
    start("Start-OPT=C\r\n");
    const xcb_window_t meter = meterAboveTheClient();
    ASSERT_NE(meter, 0u) << log() << xdotool("search --name .");
    click(meter, gaugeX, gaugeY, 3);
    const xcb_window_t logWindow = appears("Log Form");
    ASSERT_NE(logWindow, 0u) << log();
    // The grid's menu, and "Add" in it.
    clickControl(logWindow, 1, 1500, 4000, 3);
    xdotool("key --delay 100 Down Return");
    EXPECT_TRUE(eventually([&] { return screen->above(logWindow, meter); })) << log();
    screenshot(windowManager + "-add-to-log");
    // Cancel, where the meter lies.
    clickControl(logWindow, 1, 1155 + 2625 + 740, 1470 + 1050 + 165);
    if (windowManager.empty())
        EXPECT_TRUE(eventually([&] { return screen->above(meter, logWindow); }));
    else
        EXPECT_TRUE(eventually([&] { return screen->above(logWindow, meter); }));
}

TEST_F(TOLLMARK_WM_SUITE, WindowsTheWindowManagerMinimisedComeBackWhenShown)
{
    if (windowManager.empty())
        GTEST_SKIP() << "without a window manager nothing minimises a window";
    start("Start-OPT=C\r\n");
    const xcb_window_t meter = meterAboveTheClient();
    ASSERT_NE(meter, 0u) << log() << xdotool("search --name .");
    click(meter, gaugeX, gaugeY, 3);
    const xcb_window_t logWindow = appears("Log Form");
    ASSERT_NE(logWindow, 0u) << log();

    // Minimised by the window manager, as its keys or task list do, then F12 on the meter.
    xdotool("windowminimize --sync " + std::to_string(logWindow));
    ASSERT_TRUE(eventually([&] { return screen->wmState(logWindow) == 3; }));
    key(meter, "F12");
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> states = screen->netWmState(logWindow);
        return screen->wmState(logWindow) == 1 && screen->viewable(logWindow) &&
               std::find(states.begin(), states.end(), "_NET_WM_STATE_HIDDEN") == states.end();
    }));

    // The client minimised hides the meter; restored, the meter is back on the screen.
    const xcb_window_t client = appears("Compuserve Information Manager");
    ASSERT_NE(client, 0u) << log() << xdotool("search --name .");
    xdotool("windowminimize --sync " + std::to_string(client));
    EXPECT_TRUE(eventually([&] { return !screen->viewable(meter); })) << log();
    // Not waiting for the client to become active: a window manager may give the focus to the
    // meter as it maps it again.
    xdotool("windowactivate " + std::to_string(client));
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> states = screen->netWmState(meter);
        return screen->viewable(meter) && screen->wmState(meter) == 1 &&
               std::find(states.begin(), states.end(), "_NET_WM_STATE_HIDDEN") == states.end() &&
               screen->above(meter, client);
    })) << log();
}

} // namespace
