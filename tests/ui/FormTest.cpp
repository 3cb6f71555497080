// Tests of the window base: life, geometry in twips, CenterForm, SelectAllText and the event hooks.
#include "QtTestApp.h"
#include "logbook/Form3.h"
#include "meter/Form2.h"
#include "platform/testing/FakePrograms.h"
#include "platform/testing/FakeScreen.h"
#include "settings/setupform.h"
#include "startup/startupform.h"
#include "ui/ActivationTracker.h"
#include "ui/ClassicLook.h"
#include "ui/FormRoutines.h"
#include "ui/Grid.h"
#include "ui/QtEventPump.h"
#include "ui/SSCommand.h"
#include "ui/SSFrame.h"
#include "ui/SSPanel.h"
#include "ui/Timer.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tollmark;

namespace {
// Hands the event straight to `w` with sendEvent, so its handlers have run by the time this
// returns. `at` is in pixels of `w`; the global point is worked out from where the window stands
// at that moment.
void sendMouse(QWidget *w, QEvent::Type type, Qt::MouseButton button, QPoint at = {5, 5})
{
    const QPointF global = w->mapToGlobal(QPointF(at));
    // The second button argument is the state after the event: a release reports no button held, a
    // press or move reports `button` as held. A move with the left button is thus a drag.
    QMouseEvent e(type, QPointF(at), global, button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void sendKey(QWidget *w, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}
} // namespace

TEST(Form, CenterFormUsesTheOuterSizeAndTheScreen)
{
    qtTestApp();
    FakeScreen screen; // 9600 x 7200 twips
    startupform form;
    // Caption-less fixed dialog frame: 4 pixels a side, no title bar.
    EXPECT_EQ(form.widthTwips(), 4665);
    EXPECT_EQ(form.heightTwips(), 3795);
    // The left edge comes to 2467.5 and the top to 1702.5, so rounding to even goes up to 2468 in
    // one case and down to 1702 in the other.
    CenterForm(form, screen);
    const Twips t = screenTwips();
    // 4800 - 2332.5 and 3600 - 1897.5, halves to the even neighbour.
    EXPECT_EQ(form.pos(), QPoint(t.toPixels(2468), t.toPixels(1702)));

    Form2 meter;
    screen.widthTwips = 19200;
    screen.heightTwips = 14400;
    // The same fake has grown since the first call, so the size must be read anew here. With the
    // old 9600 x 7200 the meter would land at 4050, 3278.
    CenterForm(meter, screen);
    // 1380 + 120 frame wide and 225 + 420 high: left 9600 - 750, top 7200 - 322.5 (to even 6878).
    EXPECT_EQ(meter.pos(), QPoint(t.toPixels(8850), t.toPixels(6878)));
}

TEST(Form, OuterHeightsLeaveTheFrameToTheClientArea)
{
    qtTestApp();
    Form2 meter;
    const Twips t = screenTwips();
    EXPECT_EQ(meter.clientArea()->height(), t.toPixels(225));
    // The client area holds whole pixels, so the 225 twips go to pixels and back before the frame
    // is added. The 420 are 28 pixels of 15 twips: 4 of border above and below and 20 of caption
    // bar.
    EXPECT_EQ(meter.heightTwips(), t.fromPixels(t.toPixels(225)) + 420);
    meter.setHeightTwips(Form2::TerminalHeight);
    EXPECT_EQ(meter.clientArea()->height(), t.toPixels(950 - 420));
    EXPECT_TRUE(meter.Command3D1->geometry().top() < meter.clientArea()->height());
    meter.setHeightTwips(Form2::AfterTerminalHeight);
    // At this height the client area ends at the button's top edge, which cuts the button off; one
    // pixel is allowed for rounding.
    EXPECT_LE(meter.clientArea()->height(), meter.Command3D1->geometry().top() + 1);
    meter.moveTwips(4800, 3600);
    EXPECT_EQ(meter.leftTwips(), 4800);
    EXPECT_EQ(meter.topTwips(), 3600);
}

TEST(Form, TheMeterDrawsItsCaptionBarAndMovesByIt)
{
    qtTestApp();
    Form2 meter;
    // No frame from the window system: the window's own frame holds the client area, 4 pixels of
    // border all round and the 20-pixel caption bar above it.
    EXPECT_TRUE(meter.windowFlags().testFlag(Qt::FramelessWindowHint));
    const QWidget *client = meter.clientArea();
    EXPECT_EQ(client->geometry(), QRect(4, 24, meter.width() - 8, meter.height() - 28));
    EXPECT_EQ(meter.Panel3D1->parentWidget(), client);

    // The caption is drawn in the bar, and what it says changes the bar; the client area keeps
    // its size.
    auto bar = [&] { return meter.grab().toImage().copy(4, 4, meter.width() - 8, 19); };
    const QSize clientSize = client->size();
    meter.setCaption(QStringLiteral("Basic"));
    // The strip grabbed is rows 4 to 22, inside the border and above the client area at 24, so a
    // difference between the two images comes from the bar.
    const QImage basic = bar();
    meter.setCaption(QStringLiteral("03m $0.24"));
    const QImage running = bar();
    EXPECT_NE(basic, running);
    int ink = 0;
    for (int y = 0; y < running.height(); ++y)
        for (int x = 0; x < running.width(); ++x)
            ink += running.pixelColor(x, y) != running.pixelColor(0, 0);
    EXPECT_GT(ink, 40) << "the caption's letters";
    EXPECT_EQ(client->size(), clientSize);

    // Dragging the bar moves the window; dragging the gauge does not.
    meter.show();
    meter.move(100, 100);
    const QPoint start = meter.pos();
    sendMouse(&meter, QEvent::MouseButtonPress, Qt::LeftButton, {30, 10});
    sendMouse(&meter, QEvent::MouseMove, Qt::LeftButton, {80, 50});
    // The window has moved by now, so the same local point maps to a global one another 50, 40
    // further on. The position expected below shows that the release is not taken as one more step
    // of the drag.
    sendMouse(&meter, QEvent::MouseButtonRelease, Qt::LeftButton, {80, 50});
    EXPECT_EQ(meter.pos(), start + QPoint(50, 40));
    // Qt passes a mouse event that a widget does not accept on to its parents, so the window may
    // see these as well. It must not take them for a drag of its bar.
    sendMouse(meter.Panel3D1, QEvent::MouseButtonPress, Qt::LeftButton, {30, 5});
    sendMouse(meter.Panel3D1, QEvent::MouseMove, Qt::LeftButton, {80, 5});
    sendMouse(meter.Panel3D1, QEvent::MouseButtonRelease, Qt::LeftButton, {80, 5});
    EXPECT_EQ(meter.pos(), start + QPoint(50, 40));
}

TEST(Form, SelectAllTextSelectsEverything)
{
    qtTestApp();
    QLineEdit edit("Insert Values");
    edit.setCursorPosition(3);
    SelectAllText(edit);
    EXPECT_EQ(edit.selectedText(), "Insert Values");
    EXPECT_EQ(edit.selectionStart(), 0);
    QLineEdit empty;
    SelectAllText(empty);
    EXPECT_FALSE(empty.hasSelectedText());
}

TEST(Form, LoadRunsOncePerLoadAndOnlyUnloadCloses)
{
    qtTestApp();
    Form3 form;
    int loads = 0, unloads = 0;
    bool keep = true;
    form.onLoad = [&] { ++loads; };
    form.onUnload = [&](bool &cancel) {
        ++unloads;
        cancel = keep;
    };
    form.show();
    form.show();
    EXPECT_EQ(loads, 1);
    // The frame offers no close: a close request from the window system is refused.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.unload());
    EXPECT_TRUE(form.isVisible());
    keep = false;
    EXPECT_TRUE(form.unload());
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.isLoaded());
    form.show();
    EXPECT_EQ(loads, 2);
    // Two calls: the unload that `keep` refused and the one that went through. The close request
    // added none, so it was turned down without asking onUnload.
    EXPECT_EQ(unloads, 2);
    keep = false;
    form.unload();
}

TEST(Form, ActivationCountsOnlyWindowsOfTheProgram)
{
    qtTestApp();
    ActivationTracker program;
    Form3 log;
    Form2 meter;
    startupform alone; // joins no record: a program of one window
    log.joinActivation(program);
    meter.joinActivation(program);
    std::vector<std::string> events;
    log.onActivate = [&] { events.push_back("log activate"); };
    log.onDeactivate = [&] { events.push_back("log deactivate"); };
    meter.onActivate = [&] { events.push_back("meter activate"); };
    meter.onDeactivate = [&] { events.push_back("meter deactivate"); };
    alone.onActivate = [&] { events.push_back("alone activate"); };
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&log, &activate);
    // Back from another program: the same window again is no new activation.
    QCoreApplication::sendEvent(&log, &activate);
    // `alone` shares no record with the others, so its activation neither deactivates the log nor
    // replaces it as the last active window. Its second activation below adds no event, since in
    // its own count it was still the active one.
    QCoreApplication::sendEvent(&alone, &activate);
    QCoreApplication::sendEvent(&meter, &activate);
    QCoreApplication::sendEvent(&alone, &activate);
    QCoreApplication::sendEvent(&log, &activate);
    EXPECT_EQ(events,
              (std::vector<std::string>{"log activate", "alone activate", "log deactivate",
                                        "meter activate", "meter deactivate", "log activate"}));
    EXPECT_EQ(program.lastActive(), &log);
    // Once unloaded, the window's next activation counts again.
    log.unload();
    EXPECT_EQ(program.lastActive(), nullptr);
    QCoreApplication::sendEvent(&log, &activate);
    EXPECT_EQ(events.back(), "log activate");
    // The six events from before and this activation make seven: the unload cleared the record
    // without reporting a "log deactivate".
    EXPECT_EQ(events.size(), 7u);
}

TEST(Form, KeysReachTheWindowFirstWithKeyPreview)
{
    qtTestApp();
    Form2 meter;
    std::vector<std::pair<std::string, int>> downs;
    meter.onKeyDown = [&](const Form::Control &c, int &code, int) {
        downs.emplace_back(c.name, code);
    };
    meter.Command3D1->setEnabled(true);
    meter.show();
    meter.Command3D1->setFocus();
    ASSERT_EQ(meter.focusWidget(), meter.Command3D1);
    sendKey(meter.Command3D1, Qt::Key_F10);
    // With no control focused the window itself has the keys.
    meter.Command3D1->clearFocus();
    sendKey(&meter, Qt::Key_F12);
    // F10 is key code 121 and F12 is 123. The one F10 press is reported twice, for the window and
    // then for the focused button; F12 is reported once, as the window itself received it.
    EXPECT_EQ(downs, (std::vector<std::pair<std::string, int>>{
                         {"Form2", 121}, {"Command3D1", 121}, {"Form2", 123}}));
    meter.unload();
}

TEST(Form, EscClicksTheCancelButtonAndKeyPressGivesAscii)
{
    qtTestApp();
    Form3 log;
    std::vector<std::pair<std::string, int>> clicks;
    std::vector<int> typed;
    log.onClick = [&](const Form::Control &c) { clicks.emplace_back(c.name, c.index); };
    log.onKeyPress = [&](const Form::Control &c, int &ascii) {
        if (c.name == "Text2")
            typed.push_back(ascii);
    };
    log.show();
    log.Frame3D1->show();
    log.Text2->setFocus();
    sendKey(log.Text2, Qt::Key_Return, "\r");
    sendKey(log.Text2, Qt::Key_A, "a");
    sendKey(log.Text2, Qt::Key_Escape, "\x1b");
    // Return, a and Esc arrive as 13, 97 and 27. Esc does two things: the text box still gets its
    // key press, and the Command9 button with index 1 is clicked.
    EXPECT_EQ(typed, (std::vector<int>{13, 97, 27}));
    EXPECT_EQ(clicks, (std::vector<std::pair<std::string, int>>{{"Command9", 1}}));
    // With the panel hidden Esc clicks nothing.
    log.Frame3D1->hide();
    log.Grid1->setFocus();
    sendKey(log.Grid1, Qt::Key_Escape, "\x1b");
    EXPECT_EQ(clicks.size(), 1u);
    log.unload();
}

TEST(Form, MouseEventsNameTheirControl)
{
    qtTestApp();
    Form2 meter;
    std::vector<std::string> seen;
    meter.onMouseDown = [&](const Form::Control &c, const Form::Mouse &m) {
        seen.push_back("down " + c.name + " " + std::to_string(m.button) + " " +
                       std::to_string(m.x));
    };
    meter.onClick = [&](const Form::Control &c) { seen.push_back("click " + c.name); };
    meter.onDblClick = [&](const Form::Control &c) { seen.push_back("dblclick " + c.name); };
    meter.show();
    sendMouse(meter.Panel3D1, QEvent::MouseButtonPress, Qt::RightButton, {4, 4});
    sendMouse(meter.Panel3D1, QEvent::MouseButtonRelease, Qt::RightButton, {4, 4});
    sendMouse(meter.Panel3D1, QEvent::MouseButtonPress, Qt::LeftButton, {4, 4});
    sendMouse(meter.Panel3D1, QEvent::MouseButtonRelease, Qt::LeftButton, {4, 4});
    sendMouse(meter.Panel3D1, QEvent::MouseButtonDblClick, Qt::LeftButton, {4, 4});
    const std::string x = std::to_string(screenTwips().fromPixels(4));
    // The right button gives a down with button 2 and no click. The left gives a down with button
    // 1 and a click, and the double-click event gives a dblclick without another down.
    EXPECT_EQ(seen, (std::vector<std::string>{"down Panel3D1 2 " + x, "down Panel3D1 1 " + x,
                                              "click Panel3D1", "dblclick Panel3D1"}));
    meter.unload();
}

TEST(Form, MenuItemsAndTimerReportByName)
{
    qtTestApp();
    Form3 log;
    std::vector<std::string> clicks;
    log.onClick = [&](const Form::Control &c) { clicks.push_back(c.name); };
    log.mnu_Add->trigger();
    log.mnu_delrow->trigger();
    log.mnu_cop->trigger();
    EXPECT_EQ(clicks, (std::vector<std::string>{"mnu_Add", "mnu_delrow", "mnu_cop"}));

    Form2 meter;
    std::vector<std::string> ticks;
    meter.onTimer = [&](const Form::Control &c) { ticks.push_back(c.name); };
    // Calls the tick by hand, so no interval has to pass and the test covers just the path from
    // the timer to onTimer.
    meter.Timer1->onTick();
    EXPECT_EQ(ticks, (std::vector<std::string>{"Timer1"}));
}

TEST(Form, MouseMovesBelongToTheControlUnderThePointerNotItsFrame)
{
    qtTestApp();
    setupform form;
    std::vector<std::string> moves;
    form.onMouseMove = [&](const Form::Control &c, const Form::Mouse &) {
        moves.push_back(c.name);
    };
    form.show();
    QCoreApplication::processEvents();
    sendMouse(form.Label1, QEvent::MouseMove, Qt::NoButton, {3, 3});
    // A button lets the move through to its frame; it is still the button's move.
    sendMouse(form.Command3D3, QEvent::MouseMove, Qt::NoButton, {10, 10});
    sendMouse(form.Frame3D2, QEvent::MouseMove, Qt::NoButton, {2, 100});
    // One entry for each of the three moves: the one the button lets through must not be reported
    // again under its frame's name.
    EXPECT_EQ(moves, (std::vector<std::string>{"Label1", "Command3D3", "Frame3D2"}));
    form.unload();
}

TEST(Form, GridMouseEventsCarryTheGridsNameAndCell)
{
    qtTestApp();
    Form3 log;
    std::vector<std::string> downs;
    log.onMouseDown = [&](const Form::Control &c, const Form::Mouse &m) {
        downs.push_back(c.name + " " + std::to_string(m.button));
    };
    log.show();
    QCoreApplication::processEvents();
    QWidget *cells = log.Grid1->viewport();
    // The view counts from the first cell after the titles, the grid from the fixed cells: view
    // row 2 and column 1 are grid row 3 and column 2. The 3 pixels put the point inside the cell.
    const QPoint inCell(log.Grid1->columnViewportPosition(1) + 3,
                        log.Grid1->rowViewportPosition(2) + 3);
    sendMouse(cells, QEvent::MouseButtonPress, Qt::RightButton, inCell);
    sendMouse(cells, QEvent::MouseButtonRelease, Qt::RightButton, inCell);
    EXPECT_EQ(downs, (std::vector<std::string>{"Grid1 2"}));
    const QPoint inGrid = cells->mapTo(log.Grid1, inCell);
    EXPECT_EQ(log.Grid1->rowAt(inGrid), 3);
    EXPECT_EQ(log.Grid1->colAt(inGrid), 2);
    // A left click makes the cell the current one.
    sendMouse(cells, QEvent::MouseButtonPress, Qt::LeftButton, inCell);
    sendMouse(cells, QEvent::MouseButtonRelease, Qt::LeftButton, inCell);
    EXPECT_EQ(log.Grid1->row(), 3);
    EXPECT_EQ(log.Grid1->col(), 2);
    log.unload();
}

namespace {
// A window with one button, whose load runs for as long as the program does.
struct EndlessForm : Form
{
    EndlessForm() : Form(QStringLiteral("Endless"), Border::FixedSingle)
    {
        setCaption(QStringLiteral("Endless"));
        setClientSizeTwips(3000, 1500);
        Command1 = add(new QPushButton(QStringLiteral("Done"), this), QStringLiteral("Command1"));
        Command1->setGeometry(10, 10, 80, 30);
    }
    QPushButton *Command1;
};

// Posts the events instead of sending them, so they wait in the queue until the pump inside the
// load delivers them. The queue takes ownership of both events and deletes them after delivery.
void postClick(QWidget *w)
{
    const QPointF at(w->rect().center());
    const QPointF global = w->mapToGlobal(at);
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}
} // namespace

TEST(Form, ALoadThatPumpsForGoodShowsItsWindowAndKeepsItsEventsComing)
{
    qtTestApp();
    QtEventPump pump;
    FakePrograms programs;
    EndlessForm form;
    int loads = 0, paints = 0, ticks = 0;
    // These start as the opposite of what is expected at the end, so a load that does not run
    // cannot pass the checks.
    bool shownBeforeLoad = true, onScreenInLoad = false, clicked = false;
    // Becomes null once the object is deleted. An object given to deleteLater goes when its
    // deferred delete event is delivered, so waiting for null shows that the pump delivers those
    // too while the load is still running.
    QPointer<QObject> doomed = new QObject;
    // A timer clicks the button with real mouse events once the window has been painted.
    QTimer clicker;
    clicker.setInterval(1);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        ++ticks;
        if (paints > 0 && !clicked) {
            // `clicked` stays false until the pump delivers the posted events. Without the stop,
            // further ticks could post more clicks, and a late one would call deleteLater through
            // `doomed` when it is already null.
            clicker.stop();
            postClick(form.Command1);
        }
    });
    form.onPaint = [&](QPainter &) { ++paints; };
    form.onClick = [&](const Form::Control &c) {
        if (c.is("Command1")) {
            clicked = true;
            doomed->deleteLater();
        }
    };
    form.onLoad = [&] {
        ++loads;
        shownBeforeLoad = form.isVisible();
        // The load comes before Show makes the window visible, so the load has to put it on the
        // screen itself; without this there would be no paint, and the timer would not click.
        form.SetWindowPos(HWND_TOPMOST, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        clicker.start();
        // The bound only keeps a broken test from hanging.
        const QDeadlineTimer bound(20000);
        while ((!clicked || doomed) && !bound.hasExpired())
            pump.DoEvents();
        // Taken while still inside the load, since a look after Show has returned would not tell
        // when the window appeared. isVisible comes first because windowHandle is null for a
        // widget without a native window.
        onScreenInLoad = form.isVisible() && form.windowHandle()->isExposed();
        // The fake leaves the process running, so here the load returns and Show comes back to the
        // checks below.
        programs.EndProgram(0);
    };
    form.Show();
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(shownBeforeLoad);
    EXPECT_TRUE(onScreenInLoad);
    EXPECT_GT(paints, 0);
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(doomed.isNull());
    EXPECT_EQ(programs.endRequested, 0);
    EXPECT_TRUE(form.alwaysOnTop());
}
