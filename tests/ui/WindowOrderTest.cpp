// Tests of the order, visibility and activation of the program's windows on a real X server.
#include "platform/testing/VirtualDisplay.h"
#include "ui/ClassicLook.h"
#include "ui/Form.h"
#include "ui/QtEventPump.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace tollmark;

namespace {

// The program's windows on a private Xvfb display without a window manager, where the X server
// itself keeps the stacking order and the input focus, so both can be read back exactly.
QApplication *x11App()
{
    static VirtualDisplay *display = new VirtualDisplay;
    static QApplication *app = []() -> QApplication * {
        if (!display->started())
            return nullptr;
        qputenv("DISPLAY", display->name().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "tollmark-window-order-tests";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    if (!app)
        ADD_FAILURE() << display->error();
    return app;
}

xcb_connection_t *connection()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

// Place in the server's stacking order, 0 at the bottom; -1 for no top-level window. A round
// trip, so it also waits until the server has carried out what the program asked before.
int stackingIndex(const QWidget &w)
{
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(connection(), xcb_query_tree(connection(), rootWindow()), nullptr);
    int found = -1;
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            if (children[i] == w.winId())
                found = i;
        std::free(tree);
    }
    return found;
}

xcb_window_t focusWindow()
{
    xcb_get_input_focus_reply_t *r =
        xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr);
    const xcb_window_t focus = r ? r->focus : 0;
    std::free(r);
    return focus;
}

QRect serverGeometry(const QWidget &w)
{
    xcb_get_geometry_reply_t *r = xcb_get_geometry_reply(
        connection(), xcb_get_geometry(connection(), static_cast<xcb_window_t>(w.winId())),
        nullptr);
    const QRect g = r ? QRect(r->x, r->y, r->width, r->height) : QRect();
    std::free(r);
    return g;
}

// The _NET_WM_USER_TIME of the window: 0 asks a window manager not to activate it when mapped.
long long userTime(const QWidget &w)
{
    static const char name[] = "_NET_WM_USER_TIME";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 1, sizeof name - 1, name), nullptr);
    long long value = -1;
    if (atom && atom->atom) {
        xcb_get_property_reply_t *p = xcb_get_property_reply(
            connection(),
            xcb_get_property(connection(), 0, static_cast<xcb_window_t>(w.winId()), atom->atom,
                             XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        if (p && xcb_get_property_value_length(p) == 4)
            value = *static_cast<const std::uint32_t *>(xcb_get_property_value(p));
        std::free(p);
    }
    std::free(atom);
    return value;
}

// Processes events until `done` holds; the bound only keeps a broken test from hanging.
bool pumpUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

bool onScreen(const QWidget &w)
{
    return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed();
}

// A window of the program: 200 x 100 pixels at (x, y).
struct TestForm : Form
{
    TestForm(const char *name, int x, int y) : Form(QString::fromUtf8(name), Border::FixedSingle)
    {
        setCaption(QString::fromUtf8(name));
        setFixedSize(200, 100);
        move(x, y);
        onLoad = [this] { ++loads; };
    }
    int loads = 0;
};

struct Placement
{
    const char *what;
    int insertAfter;
    unsigned flags;
    bool subjectIsActive; // the window placed is the active one (else a second window)
    bool startHidden;     // the second window starts not loaded
    bool startOnTop;
    bool startAbove;
    bool endAbove;
    bool endOnTop;
};

} // namespace

TEST(WindowOrder, SetWindowPosOrdersAndShowsWithoutTouchingActivationOrGeometry)
{
    ASSERT_TRUE(x11App());
    const unsigned ShowNoActivate = SWP_SHOWWINDOW | SWP_NOACTIVATE;
    const Placement table[] = {
        {"top, hidden", HWND_TOP, ShowNoActivate, false, true, false, false, true, false},
        {"top, active below", HWND_TOP, ShowNoActivate, true, false, false, false, true, false},
        {"topmost, hidden", HWND_TOPMOST, ShowNoActivate, false, true, false, false, true, true},
        {"topmost, active below", HWND_TOPMOST, ShowNoActivate, true, false, false, false, true,
         true},
        {"bottom, topmost above", HWND_BOTTOM, ShowNoActivate, false, false, true, true, false,
         false},
        {"bottom, active above", HWND_BOTTOM, ShowNoActivate, true, false, false, true, false,
         false},
        {"bottom, hidden", HWND_BOTTOM, ShowNoActivate, false, true, true, false, false, false},
        {"not topmost, topmost below", HWND_NOTOPMOST, ShowNoActivate, false, false, true, false,
         true, false},
        {"not topmost, active topmost below", HWND_NOTOPMOST, ShowNoActivate, true, false, true,
         false, true, false},
        // Not in the band: the order stays as it is.
        {"not topmost, below", HWND_NOTOPMOST, ShowNoActivate, false, false, false, false, false,
         false},
        {"not topmost, active below", HWND_NOTOPMOST, ShowNoActivate, true, false, false, false,
         false, false},
        {"no z-order", HWND_TOP, ShowNoActivate | SWP_NOZORDER, false, false, true, false, false,
         true},
    };
    for (const Placement &row : table) {
        SCOPED_TRACE(row.what);
        TestForm active("Window A", 100, 100);
        TestForm other("Window B", 150, 150);
        active.Show();
        ASSERT_TRUE(pumpUntil([&] {
            return onScreen(active) && focusWindow() == active.winId() &&
                   QApplication::activeWindow() == &active;
        }));
        TestForm &subject = row.subjectIsActive ? active : other;
        TestForm &second = row.subjectIsActive ? other : active;
        subject.setAlwaysOnTop(row.startOnTop);
        if (!row.startHidden) {
            other.show();
            ASSERT_TRUE(pumpUntil([&] { return onScreen(other); }));
            row.startAbove ? subject.raise() : subject.lower();
            ASSERT_EQ(stackingIndex(subject) > stackingIndex(second), row.startAbove);
            ASSERT_EQ(focusWindow(), active.winId());
        }
        const QRect geometry = subject.geometry();
        const WId id = subject.isVisible() ? subject.winId() : 0;

        EXPECT_TRUE(subject.SetWindowPos(row.insertAfter, row.flags));
        ASSERT_TRUE(pumpUntil([&] { return onScreen(subject); }));
        EXPECT_EQ(subject.loads, 1);
        EXPECT_EQ(subject.alwaysOnTop(), row.endOnTop);
        EXPECT_EQ(subject.windowFlags().testFlag(Qt::WindowStaysOnTopHint), row.endOnTop);
        EXPECT_EQ(stackingIndex(subject) > stackingIndex(second), row.endAbove);
        // The window was neither made anew nor moved nor sized.
        if (id) {
            EXPECT_EQ(subject.winId(), id);
        }
        EXPECT_EQ(subject.geometry(), geometry);
        EXPECT_EQ(serverGeometry(subject), geometry);
        // The active window stayed active, and a window shown here was marked for a window
        // manager as one not to activate.
        QCoreApplication::processEvents();
        EXPECT_EQ(focusWindow(), active.winId());
        EXPECT_EQ(QApplication::activeWindow(), &active);
        if (row.startHidden) {
            EXPECT_EQ(userTime(subject), 0);
        }
    }
}

TEST(WindowOrder, WithoutNoActivateTheWindowBecomesActiveAndShowActivates)
{
    ASSERT_TRUE(x11App());
    TestForm active("Window A", 100, 100);
    TestForm other("Window B", 150, 150);
    active.Show();
    ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == &active; }));
    EXPECT_TRUE(other.SetWindowPos(HWND_TOP, SWP_SHOWWINDOW));
    ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == &other; }));
    EXPECT_EQ(focusWindow(), other.winId());
    EXPECT_GT(stackingIndex(other), stackingIndex(active));
    // Show brings a window that is already on the screen to the top and activates it.
    active.Show();
    ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == &active; }));
    EXPECT_GT(stackingIndex(active), stackingIndex(other));
    // Hiding keeps the window loaded; an unknown place changes nothing.
    EXPECT_TRUE(other.SetWindowPos(HWND_TOP, SWP_HIDEWINDOW | SWP_NOACTIVATE));
    ASSERT_TRUE(pumpUntil([&] { return !other.isVisible(); }));
    EXPECT_TRUE(other.isLoaded());
    EXPECT_FALSE(other.SetWindowPos(12345, SWP_SHOWWINDOW));
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(other.loads, 1);
}

namespace {
// What the X server shows at the middle of the window: proof that the window was painted, not
// only mapped (an unpainted window shows the black of the screen behind no picture).
QColor shownMiddle(const QWidget &w)
{
    const QRect g = serverGeometry(w);
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, g.x(), g.y(), g.width(), g.height())
                            .toImage();
    return shot.isNull() ? QColor() : shot.pixelColor(shot.width() / 2, shot.height() / 2);
}
} // namespace

TEST(WindowOrder, AWindowShownWithoutActivationIsPainted)
{
    ASSERT_TRUE(x11App());
    // White, unlike the grey windows around it and the black of an unpainted window.
    const QColor white(255, 255, 255);
    TestForm active("Window A", 150, 130);
    active.Show();
    ASSERT_TRUE(pumpUntil([&] { return QApplication::activeWindow() == &active; }));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The second time the window was on the screen before and unloaded, as the About box is.
        TestForm *subject = new TestForm("Window B", 100, 100);
        setClassicColours(subject, VbWhite, VbBlack);
        if (round == 1) {
            subject->Show();
            ASSERT_TRUE(pumpUntil([&] { return shownMiddle(*subject) == white; }));
            ASSERT_TRUE(subject->unload());
            ASSERT_TRUE(pumpUntil([&] { return !onScreen(*subject); }));
        }
        EXPECT_TRUE(subject->SetWindowPos(HWND_TOP, SWP_SHOWWINDOW | SWP_NOACTIVATE));
        EXPECT_TRUE(pumpUntil([&] { return shownMiddle(*subject) == white; }))
            << shownMiddle(*subject).name().toStdString();
        delete subject;
    }
}

// As in the program: the first window's activation unloads it and shows a window whose load
// pumps events until the program ends; from inside that loop the first window is shown again.
TEST(WindowOrder, AWindowShownAgainFromALoopInsideItsOwnActivationIsPainted)
{
    ASSERT_TRUE(x11App());
    // White, unlike the grey windows around it and the black of an unpainted window.
    const QColor white(255, 255, 255);
    TestForm first("Window A", 100, 100);
    setClassicColours(&first, VbWhite, VbBlack);
    TestForm looping("Window B", 120, 120);
    // The pump waits on a descriptor besides the windows, as on the desktop connection.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    QtEventPump pump;
    pump.watch(pipeEnds[0], [] { return false; });
    bool painted = false, ran = false;
    first.onActivate = [&] {
        if (ran)
            return;
        ran = true;
        ASSERT_TRUE(first.unload());
        looping.Show();
    };
    looping.onLoad = [&] {
        ASSERT_TRUE(looping.SetWindowPos(HWND_TOP, SWP_SHOWWINDOW | SWP_NOACTIVATE));
        first.load();
        first.move(150, 150);
        first.setCaption(QStringLiteral("About..."));
        EXPECT_TRUE(first.SetWindowPos(HWND_TOP, SWP_SHOWWINDOW | SWP_NOACTIVATE));
        looping.SetWindowPos(HWND_BOTTOM, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        first.activateWindow();
        first.setFocus();
        const QDeadlineTimer deadline(5000);
        while (!painted && !deadline.hasExpired()) {
            pump.DoEvents();
            painted = onScreen(first) && shownMiddle(first) == white;
        }
    };
    first.Show();
    ASSERT_TRUE(pumpUntil([&] { return ran; }));
    EXPECT_TRUE(painted) << shownMiddle(first).name().toStdString();
    pump.watch(-1, {});
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}
