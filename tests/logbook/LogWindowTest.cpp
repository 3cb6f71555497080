// Tests of the log window as a user meets it: the real Form3 offscreen with its behaviour, small
// fixture log books, and the dialogs answered from a script.
#include "logbook/LogWindow.h"
#include "logbook/Form3.h"
#include "logbook/SpendingChartPainter.h"
#include "meter/Form2.h"
#include "settings/SetupWindow.h"
#include "settings/setupform.h"
#include "startup/startupform.h"
#include "tests/logbook/LogFixture.h"
#include "tests/ui/ModalDriver.h"
#include "tests/ui/QtTestApp.h"
#include "ui/ClassicLook.h"
#include "ui/FormRoutines.h"
#include "ui/Grid.h"
#include "ui/GridModel.h"
#include "ui/QtDialogs.h"
#include "ui/QtScreen.h"
#include "ui/SSFrame.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>

using namespace tollmark;

namespace {

// Joins the real forms to their behaviours over the log folder and scripted dialogs of LogFixture.
// Members are built in the order declared, so the forms exist before the ProgramWindows that
// points to them, and the behaviours come last. They are destroyed the other way round, behaviours
// before forms; keep that order when adding members.
class LogWindowTest : public LogFixture
{
protected:
    LogWindowTest()
    {
        // Stands in for the real limit check and only notes that it was asked for. The flag is not
        // reset within a test.
        context.checkMeterLimit = [this] { limitChecked = true; };
    }
    ~LogWindowTest() override
    {
        // The body runs before any member is destroyed, so the windows are hidden while their
        // behaviours still exist.
        for (Form *f : {static_cast<Form *>(&form), static_cast<Form *>(&meter),
                        static_cast<Form *>(&about), static_cast<Form *>(&setup)})
            f->hide();
    }

    // Opens the window as the meter does, from the meter as the active window, and lets its
    // activation fill the grid.
    void open()
    {
        meter.Show();
        // The activation of the meter has to be delivered before the log window is shown, or the
        // log window would not take over from an active meter.
        QApplication::processEvents();
        form.Show();
        QApplication::processEvents();
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(form.isVisible());
    }
    Grid &grid() { return *form.Grid1; }
    std::string cell(int row, int col) { return grid().textMatrix(row, col); }
    // Looks at the number column too, so a row that kept its number without a record does not
    // count as blank.
    bool rowBlank(int row)
    {
        for (int c = 0; c < LogGridColumns; ++c)
            if (!cell(row, c).empty())
                return false;
        return true;
    }
    // Goes through the button's own click, which does nothing while the button is disabled, then
    // lets the events this queued run before the test looks at the result.
    void click(QPushButton *button)
    {
        button->click();
        QApplication::processEvents();
    }
    // Triggers the menu item directly, so the pop-up menu need not be open.
    void choose(QAction *item)
    {
        item->trigger();
        QApplication::processEvents();
    }
    // Delivers press and release straight to the widget. sendEvent returns only after the event
    // was handled and does not take ownership, so the events can live on the stack.
    static void sendKey(QWidget *w, int key, const QString &text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &release);
    }

    // Qt needs its application object before any widget is made, so this member has to stay ahead
    // of the forms.
    QApplication &app = qtTestApp(); // before the first window
    Form3 form;
    Form2 meter;
    startupform about;
    setupform setup;
    ProgramWindows windows{&about, &meter, &form, &setup};
    SetupWindow setupWindow{context, setup, windows, settings};
    // Takes the behaviour of setupWindow, which therefore has to be declared before it.
    LogWindow logWindow{form, context, windows, settings, shown, &setupWindow.behaviour()};
    bool limitChecked = false;
};

} // namespace

TEST_F(LogWindowTest, GridHasTwentyRowsAtLeastWithRowHeightsWidthsAndTitles)
{
    // The grid has one title row and at least twenty more: 3 records and none both give 21 rows,
    // 25 give 26. The two buttons are enabled only when there is something to save or delete.
    struct Case
    {
        int records;
        int rows;
        bool buttons;
    } cases[] = {{3, 21, true}, {25, 26, true}, {0, 21, false}};
    for (const Case &c : cases) {
        writeLog("Tally.lg4", numbered(c.records));
        // Unloading makes the next opening load the form afresh, so that no case sees the rows of
        // the one before.
        form.unload();
        open();
        EXPECT_EQ(grid().rows(), c.rows) << c.records;
        EXPECT_EQ(grid().cols(), 6);
        // Sizes are set in whole pixels, so an expected value in twips goes to pixels and back
        // before it is compared.
        const Twips t = screenTwips();
        // One twentieth of the grid's 5055 twips, and the shares of its 7100 twips, as close as
        // the screen's pixels come.
        for (int r : {1, c.rows - 1})
            EXPECT_EQ(grid().rowHeight(r), t.fromPixels(t.toPixels(253))) << r;
        // These are 5, 40, 18, 10, 10 and 12 percent of 7100. They add up to 95 percent, so the
        // columns do not fill the whole width.
        const int widths[] = {355, 2840, 1278, 710, 710, 852};
        for (int col = 0; col < 6; ++col)
            EXPECT_EQ(grid().colWidth(col), t.fromPixels(t.toPixels(widths[col]))) << col;
        const char *titles[] = {"#", "FORUM", "Day", "Time", "Amount", "Balance"};
        for (int col = 0; col < 6; ++col)
            EXPECT_EQ(cell(0, col), titles[col]);
        for (int r = 1; r <= c.records; ++r)
            EXPECT_EQ(cell(r, 0), std::to_string(r));
        for (int r = c.records + 1; r < c.rows; ++r)
            EXPECT_TRUE(rowBlank(r)) << c.records << " row " << r;
        EXPECT_EQ(form.Command3->isEnabled(), c.buttons) << c.records;
        EXPECT_EQ(form.Command2->isEnabled(), c.buttons) << c.records;
        // After a load the current cell is the balance of the last record. An empty book has no
        // such row, so nothing is checked there.
        if (c.records > 0) {
            EXPECT_EQ(grid().row(), c.records);
            EXPECT_EQ(grid().col(), 5);
        }
        EXPECT_EQ(shown.LogFile, "TALLY.LG4");
        EXPECT_FALSE(form.Frame3D1->isVisible());
    }
}

TEST_F(LogWindowTest, LoadingCentresTheWindowAndKeepsTheMeterOnTop)
{
    // A second form, centred by the routine itself, supplies the expected position, so the test
    // does not depend on the size of the screen.
    Form3 fresh;
    CenterForm(fresh, test.screen);
    open();
    EXPECT_EQ(form.pos(), fresh.pos());
    EXPECT_TRUE(meter.alwaysOnTop());
    EXPECT_TRUE(meter.isVisible());
    // Closing puts the meter back on top as well.
    meter.setAlwaysOnTop(false);
    // The flag was cleared just before, so only the closing can have set it again.
    click(form.Command1);
    EXPECT_TRUE(meter.alwaysOnTop());

    // While the settings window came up from the start-up, the meter is left alone.
    setupWindow.behaviour().SetupFromStartup = true;
    // Cleared again, because the earlier close left it set. It must now stay cleared through both
    // opening and closing.
    meter.setAlwaysOnTop(false);
    open();
    EXPECT_FALSE(meter.alwaysOnTop());
    click(form.Command1);
    EXPECT_FALSE(meter.alwaysOnTop());
}

TEST_F(LogWindowTest, BalanceShowsTheSumOfTheShownAmounts)
{
    // Each amount is 1.006 and shows as $1.01. The balance adds the rounded amounts and gives
    // $2.02; the exact sum of 2.012 would show as $2.01, which would not match the column the user
    // sees.
    writeLog("Tally.lg4", {record("CB Simulator", 10060), record("CB Simulator", 10060)});
    open();
    EXPECT_EQ(cell(1, 4), "$1.01");
    EXPECT_EQ(cell(2, 4), "$1.01");
    EXPECT_EQ(cell(1, 5), "$1.01");
    EXPECT_EQ(cell(2, 5), "$2.02");
    EXPECT_EQ(cell(1, 1), "CB Simulator                  ");
}

TEST_F(LogWindowTest, AddToLogBooksTheTypedAmountOrAsksForANumber)
{
    // The three records are $1, $2 and $3, so the balance before the new entry is $6.00.
    writeLog("Tally.lg4", numbered(3));
    open();
    // The grid receives its mouse events through its viewport, so the press is sent there and not
    // to the grid itself.
    QWidget *menuTarget = grid().viewport();
    // The right button over the grid opens the pop-up menu.
    const QPoint at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), menuTarget->mapToGlobal(QPointF(at)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(menuTarget, &press);
    QApplication::processEvents();
    EXPECT_TRUE(form.mnu_edit->isVisible());
    // The right button leaves the current cell where it was: "Delete" takes the row the user
    // chose with the left button (after a load, the last record's).
    EXPECT_EQ(grid().row(), 3);
    // The menu is put away by hand, because the items below are triggered directly and would not
    // close it.
    form.mnu_edit->hide();
    // A second press soon after at the same spot reaches the window as a double-click; it opens
    // the menu all the same.
    QMouseEvent again(QEvent::MouseButtonDblClick, QPointF(at),
                      menuTarget->mapToGlobal(QPointF(at)), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(menuTarget, &again);
    QApplication::processEvents();
    EXPECT_TRUE(form.mnu_edit->isVisible());
    form.mnu_edit->hide();

    choose(form.mnu_Add);
    EXPECT_TRUE(form.Frame3D1->isVisible());
    EXPECT_EQ(form.Text1->text(), "");
    form.Text1->setText("Postage");
    form.Text2->setText("abc");
    click(form.Command9[0]);
    // A refused amount keeps the panel open with the text as typed, so the user can correct it,
    // and nothing is written.
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{"Please enter a Number"});
    EXPECT_TRUE(form.Frame3D1->isVisible());
    EXPECT_EQ(form.Text2->text(), "abc");
    EXPECT_EQ(readLog("Tally.lg4").size(), 3u);

    form.Text2->setText("12.347");
    click(form.Command9[0]);
    EXPECT_FALSE(form.Frame3D1->isVisible());
    ASSERT_EQ(readLog("Tally.lg4").size(), 4u);
    // The file keeps the typed 12.347 exactly, as raw 123470. Only the display rounds: $12.35, and
    // 6.00 + 12.35 = $18.35 as the balance.
    EXPECT_EQ(readLog("Tally.lg4")[3].Amount, Currency::fromRaw(123470));
    EXPECT_EQ(cell(4, 1), fixedDescription("Postage"));
    EXPECT_EQ(cell(4, 4), "$12.35");
    EXPECT_EQ(cell(4, 5), "$18.35");
    // A booking changes the total, so the limit has to be checked after it.
    EXPECT_TRUE(limitChecked);

    // Cancel and Esc close the panel and book nothing.
    choose(form.mnu_Add);
    form.Text2->setText("5");
    click(form.Command9[1]);
    EXPECT_FALSE(form.Frame3D1->isVisible());
    choose(form.mnu_Add);
    form.Text2->setText("5");
    form.Text2->setFocus();
    QApplication::processEvents();
    // Esc is sent to the amount box, so the test first makes sure that the box really has the
    // focus.
    ASSERT_EQ(form.focusWidget(), form.Text2);
    sendKey(form.Text2, Qt::Key_Escape);
    EXPECT_FALSE(form.Frame3D1->isVisible());
    // One count covers both ways of closing: the book still has the four records from before
    // Cancel and Esc.
    EXPECT_EQ(readLog("Tally.lg4").size(), 4u);

    // Enter in the amount books it, as OK does.
    choose(form.mnu_Add);
    form.Text1->setText("Stamps");
    form.Text2->setText("2");
    form.Text2->setFocus();
    QApplication::processEvents();
    // The key carries its carriage return text, as a real key press does, so handlers that look at
    // the text are served as well as those that look at the key.
    sendKey(form.Text2, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(form.Frame3D1->isVisible());
    ASSERT_EQ(readLog("Tally.lg4").size(), 5u);
    EXPECT_EQ(readLog("Tally.lg4")[4].Amount, Currency::fromRaw(20000));
}

TEST_F(LogWindowTest, TextBoxesSelectTheirWholeTextOnFocus)
{
    open();
    choose(form.mnu_Add);
    form.Text1->setText("Postage");
    form.Text2->setText("12.50");
    for (QLineEdit *box : {form.Text2, form.Text1}) {
        // Clears any selection that setting the text or opening the panel may have left, so that
        // only the focus event can select the text.
        box->deselect();
        // The event is sent directly, so the result does not hang on which window the platform
        // regards as active.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &in);
        EXPECT_EQ(box->selectedText(), box->text());
    }
}

TEST_F(LogWindowTest, DeleteRemovesTheCurrentRowOnlyAfterOK)
{
    writeLog("Tally.lg4", numbered(3));
    open();
    // Cancel comes first and must change nothing. If it deleted the row, row 2 would hold Forum 3
    // in the second round and the question would name the wrong record.
    for (int answer : {IDCANCEL, IDOK}) {
        grid().setRow(2);
        // The answer is queued before the item is chosen, because the question is asked and
        // answered within that call.
        dialogs.msgBoxAnswers.push_back(answer);
        choose(form.mnu_delrow);
        EXPECT_EQ(dialogs.shown.back().text, fixedDescription("Forum 2") + "\nDeletion Permanent ");
        EXPECT_EQ(dialogs.shown.back().title, " Delete?");
        EXPECT_EQ(dialogs.shown.back().style, 17);
    }
    EXPECT_EQ(readLog("Tally.lg4"), (std::vector<LogRecord>{numbered(3)[0], numbered(3)[2]}));
    // The records below move up: Forum 3 takes row 2 and row 3 becomes blank, while the grid keeps
    // its minimum of 21 rows.
    EXPECT_EQ(cell(2, 1), fixedDescription("Forum 3"));
    EXPECT_TRUE(rowBlank(3));
    EXPECT_EQ(grid().rows(), 21);
}

TEST_F(LogWindowTest, CopyPutsNumberedRowsOnTheClipboard)
{
    writeLog("Tally.lg4",
             {record("Forum 1", 10000, "Mon-01/15/96"), record("Forum 2", 20000, "Tue-01/16/96"),
              record("Forum 3", 30000, "Wed-01/17/96")});
    open();
    // Rows 2 to 3, columns 1 to 2. The copied text starts with a line of empty cells, one tab for
    // each selected column. Each row after that begins with its record number, although the number
    // column is not selected, and no line break follows the last row.
    grid().setSelection(2, 1, 3, 2);
    choose(form.mnu_cop);
    // Descriptions are copied with their padding to thirty characters, as the grid holds them.
    EXPECT_EQ(test.screen.clipboard, "\t\t\r\n2\t" + fixedDescription("Forum 2") +
                                         "\tTue-01/16/96\r\n3\t" + fixedDescription("Forum 3") +
                                         "\tWed-01/17/96");
}

TEST_F(LogWindowTest, CopyGoesToTheSystemClipboardAsPlainText)
{
    // The fixture's screen only records what is copied. This test builds a context with the same
    // services around the real screen, and a second window with its own behaviour, so the text
    // reaches the clipboard of the application.
    QtScreen screen;
    Context real = context;
    Context withClipboard{real.clock,   real.programs, real.profile,
                          real.dialogs, screen,        real.systemInfo,
                          real.windows, real.pump,     {}};
    Form3 window;
    LogWindow behaviour(window, withClipboard, windows, settings, shown, &setupWindow.behaviour());
    writeLog("Tally.lg4", numbered(2));
    window.Show();
    QApplication::processEvents();
    window.Grid1->setSelection(1, 4, 2, 4);
    window.mnu_cop->trigger();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Exactly one format is expected: a further one, such as HTML, would let other programs paste
    // something else than the plain columns.
    EXPECT_EQ(data->formats(), QStringList{"text/plain"});
    EXPECT_EQ(data->text().toStdString(), "\t\r\n1\t$1.00\r\n2\t$2.00");
    // Hidden while its behaviour still exists; the behaviour was declared after the window and is
    // destroyed before it.
    window.hide();
}

TEST_F(LogWindowTest, SaveLogsLeavesABlankGridAndTheArchiveByteForByte)
{
    // With 25 records the grid starts at 26 rows, so the test also sees it shrink back to 21 after
    // saving.
    writeLog("Tally.lg4", numbered(25));
    const std::string before = bytes("Tally.lg4");
    open();
    // The first value says the dialog was not cancelled, the second is the path chosen in it.
    dialogs.fileAnswers.push_back({false, (folder.path() / "15Jan96.lg4").string()});
    click(form.Command3);
    // The suggested name is the date of the test clock, 15 January 1996.
    EXPECT_EQ(dialogs.shown.back().request.fileName, "15Jan96.lg4");
    // The archive is compared as bytes and not as decoded records, so a change in padding or
    // trailing zeros would be noticed too.
    EXPECT_EQ(bytes("15Jan96.lg4"), before);
    EXPECT_EQ(bytes("Tally.lg4"), "");
    EXPECT_EQ(grid().rows(), 21);
    for (int r = 1; r <= 20; ++r)
        EXPECT_TRUE(rowBlank(r)) << r;
    EXPECT_FALSE(form.Command3->isEnabled());
    EXPECT_FALSE(form.Command2->isEnabled());
}

TEST_F(LogWindowTest, DisabledButtonsLookDisabled)
{
    writeLog("Tally.lg4", numbered(1));
    open();
    ASSERT_TRUE(form.Command3->isEnabled());
    // The picture is taken while the button is enabled, and the same button is grabbed again
    // afterwards, so a difference can come only from its state.
    const QImage enabled = form.Command3->grab().toImage();
    form.Command3->setEnabled(false);
    EXPECT_NE(form.Command3->grab().toImage(), enabled);
    EXPECT_EQ(form.Command3->palette().color(QPalette::Disabled, QPalette::ButtonText),
              vbColor(VbDarkGrey));
}

TEST_F(LogWindowTest, SeeLogsShowsTheArchiveAndCloseReturnsToTheCurrentLog)
{
    // The two books differ in length, so row 3 tells which one is shown: filled for the current
    // log, blank for the archive.
    writeLog("Tally.lg4", numbered(5));
    writeLog("15Jan96.lg4", numbered(2));
    open();
    const std::string archive = (folder.path() / "15Jan96.lg4").string();
    dialogs.fileAnswers.push_back({false, archive});
    click(form.Command4);
    EXPECT_EQ(shown.LogFile, archive);
    EXPECT_EQ(cell(2, 1), fixedDescription("Forum 2"));
    EXPECT_TRUE(rowBlank(3));
    // Saving and deleting act on the current log, so both are disabled while an archive is shown.
    EXPECT_FALSE(form.Command3->isEnabled());
    EXPECT_FALSE(form.Command2->isEnabled());

    // An entry goes to the current log and is not seen in the archive.
    choose(form.mnu_Add);
    form.Text1->setText("Postage");
    form.Text2->setText("1");
    click(form.Command9[0]);
    // The booking goes to the current log, which grows from 5 to 6, while the grid goes on showing
    // the archive's two records.
    EXPECT_EQ(readLog("Tally.lg4").size(), 6u);
    EXPECT_TRUE(rowBlank(3));

    click(form.Command1);
    // Closing resets the shown book to the current log; otherwise the next opening would show the
    // archive again.
    EXPECT_EQ(shown.LogFile, "TALLY.LG4");
    EXPECT_TRUE(limitChecked);
    EXPECT_FALSE(form.isVisible());
    // The form is unloaded and not merely hidden, so it is loaded anew when it is next opened.
    EXPECT_FALSE(form.isLoaded());
}

TEST_F(LogWindowTest, DeleteLogsEmptiesTheGridAfterOK)
{
    writeLog("Tally.lg4", numbered(4));
    open();
    // Cancel is tried first, and the last row must still be there before OK is given.
    dialogs.msgBoxAnswers.push_back(IDCANCEL);
    click(form.Command2);
    EXPECT_EQ(cell(4, 1), fixedDescription("Forum 4"));
    dialogs.msgBoxAnswers.push_back(IDOK);
    click(form.Command2);
    EXPECT_TRUE(rowBlank(1));
    EXPECT_EQ(bytes("Tally.lg4"), "");
    EXPECT_FALSE(form.Command2->isEnabled());
}

TEST_F(LogWindowTest, MissingViewerIsToldAndTheWindowStaysUsable)
{
    writeLog("Tally.lg4", numbered(2));
    // The viewer is looked for under this folder, which does not exist, so starting it fails and
    // the message names the full path that was tried.
    settings.WindowsPath = "/nowhere";
    open();
    click(form.Command8);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_NE(dialogs.messages()[0].find("/nowhere/write.exe"), std::string::npos);
    EXPECT_TRUE(form.isVisible());
    // A second operation after the failed start shows that the window still works. The message
    // repeats the path as the dialog gave it.
    dialogs.fileAnswers.push_back({false, "t.txt"});
    click(form.Command5);
    EXPECT_EQ(dialogs.messages().back(), "File saved as t.txt");
}

TEST_F(LogWindowTest, AboutAndSetupBringUpTheirWindows)
{
    open();
    click(form.Command7);
    EXPECT_EQ(about.caption(), "About...");
    EXPECT_TRUE(about.Command1->isVisible());
    EXPECT_TRUE(about.isVisible());
    // Bringing up the about window must not take the meter from its place on top.
    EXPECT_TRUE(meter.alwaysOnTop());
    click(form.Command6);
    EXPECT_TRUE(setup.isVisible());
}

TEST_F(LogWindowTest, UnreadableLogIsReportedOnceAndShownBlank)
{
    // A folder with the name of the log exists but cannot be read as a file, which forces a read
    // error without touching permissions.
    std::filesystem::create_directory(folder.path() / "Tally.lg4");
    open();
    // The opening has already loaded the grid once and reported the error. This second load fails
    // in the same way and must stay silent.
    logWindow.LoadGrid();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    // rfind from position 0 tests how the text begins; the rest depends on the system's error and
    // the folder.
    EXPECT_EQ(dialogs.messages()[0].rfind("The log book cannot be read.\n", 0), 0u);
    EXPECT_TRUE(rowBlank(1));
    EXPECT_FALSE(form.Command3->isEnabled());
}

// A book of more records than the grid holds (here 8,333,333, sparse) is counted from its length
// and not read: the window says so once, shows 20 blank rows, and offers "Save Logs" and "Delete
// Logs", which take such a book away. Shown again as an archive, it offers neither.
TEST_F(LogWindowTest, ABookLargerThanTheGridIsToldOnceAndShownBlank)
{
    // The division gives as many records as the cells allow for, and the title row is one row
    // more, so this is the smallest book that no longer fits.
    const std::int64_t records = GridModel::MaxCells / LogGridColumns;
    writeLog("Tally.lg4", numbered(2));
    // The file grows without its records being written: 8,333,333 times 70 is 583,333,310 bytes,
    // which read as zeros. The cast keeps the product in 64 bits.
    std::filesystem::resize_file(folder.path() / "Tally.lg4",
                                 static_cast<std::uintmax_t>(records) * LogRecordSize);
    open();
    logWindow.LoadGrid();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0], "The log book holds " + std::to_string(records) +
                                         " records, more than the window can show.\n\"Save "
                                         "Logs\" archives it and starts an empty log book.");
    EXPECT_EQ(grid().rows(), 21);
    EXPECT_TRUE(rowBlank(1));
    EXPECT_TRUE(form.Command3->isEnabled());
    EXPECT_TRUE(form.Command2->isEnabled());

    // The same file under its full path counts as an archive. That is another book to the window,
    // so it is told once more, now without the advice to use "Save Logs", which is disabled here.
    shown.LogFile = (folder.path() / "Tally.lg4").string();
    logWindow.LoadGrid();
    ASSERT_EQ(dialogs.messages().size(), 2u);
    EXPECT_EQ(dialogs.messages()[1], "The log book holds " + std::to_string(records) +
                                         " records, more than the window can show.");
    EXPECT_FALSE(form.Command3->isEnabled());
}

namespace {

// What a user can see and change of every control of a window (the named widgets; the parts
// of a control, such as a grid's scroll bars, come and go with its layout).
std::vector<std::string> controlsOf(const QWidget &window)
{
    std::vector<std::string> state;
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        // A chart window is a child of the form but a window of its own, so its widgets are found
        // here as well and have to be skipped. Otherwise opening a chart would change the list.
        if (w->window() != &window || w->objectName().isEmpty() ||
            w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // Stays empty for controls that are neither buttons nor line edits; those are compared by
        // state and place alone.
        std::string text;
        if (const auto *b = qobject_cast<const QPushButton *>(w))
            text = b->text().toStdString();
        else if (const auto *e = qobject_cast<const QLineEdit *>(w))
            text = e->text().toStdString();
        const QRect g = w->geometry();
        // One line per control, so a failed comparison names the control that changed. Position
        // and size are relative to its parent, so moving the whole window changes nothing.
        state.push_back(w->objectName().toStdString() + " " + text + " " +
                        std::to_string(w->isEnabled()) + std::to_string(w->isVisible()) + " " +
                        std::to_string(g.x()) + "," + std::to_string(g.y()) + "," +
                        std::to_string(g.width()) + "," + std::to_string(g.height()));
    }
    return state;
}

// How many pixels of the picture have exactly that colour.
int pixelsOf(const QImage &image, const QColor &colour)
{
    int n = 0;
    // Converting to a format without transparency lets the colours compare exactly. Blended pixels
    // at the edges of a shape do not count, which is why the tests ask for minimum numbers and not
    // for exact ones.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            n += rgb.pixelColor(x, y) == colour;
    return n;
}

} // namespace

// "Chart..." at the end of the pop-up menu opens the shown book's chart in a window of the log
// window's own, and leaves every control of the log window as it was.
TEST_F(LogWindowTest, ChartOpensAWindowOfItsOwnAndLeavesTheLogWindowAsItWas)
{
    // December, and January so far (the clock: 15 January 1996).
    writeLog("Tally.lg4", {record("Monthly Basic Fee", 99500, "Fri-12/01/95"),
                           record("Stock Quotes +", 50000, "Tue-12/12/95"),
                           record("Monthly Basic Fee", 99500, "Mon-01/01/96"),
                           record("Non-Prime Basic Charges", 30000, "Wed-01/10/96")});
    // December comes to $14.95 and January to $12.95, so the limit of $20.00 lies above both bars
    // and its line is not hidden by them.
    settings.MeterLimit = Currency::fromRaw(200000);
    open();
    // A load leaves the current cell at row 4, column 5. Another one is chosen here, so a reload
    // caused by the chart would show.
    grid().setRow(2);
    grid().setCol(3);
    QApplication::processEvents();
    // Taken after the pending events, so that a late layout change is not mistaken for an effect
    // of the chart.
    const std::vector<std::string> before = controlsOf(form);
    const std::string cellBefore = cell(2, 1);

    choose(form.mnu_chart);
    auto *chart = form.findChild<QWidget *>(QStringLiteral("ChartWindow"));
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isWindow());
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(chart->windowTitle().toStdString(), "Chart - Tally.lg4");
    auto *view = chart->findChild<QWidget *>(QStringLiteral("Chart"));
    ASSERT_NE(view, nullptr);
    // December's bar, January's as the month going on, the limit across.
    const QImage byMonth = view->grab().toImage();
    EXPECT_GT(pixelsOf(byMonth, SpendingChartColors::bar()), 1000);
    EXPECT_GT(pixelsOf(byMonth, SpendingChartColors::currentBar()), 1000);
    EXPECT_GT(pixelsOf(byMonth, SpendingChartColors::limit()), 100);
    auto *by = chart->findChild<QComboBox *>(QStringLiteral("By"));
    ASSERT_NE(by, nullptr);
    by->setCurrentIndex(1);
    // The second choice groups the spending by kind. The chart has to be repainted from it before
    // the next picture is taken.
    QApplication::processEvents();
    const QImage byKind = view->grab().toImage();
    EXPECT_GT(pixelsOf(byKind, SpendingChartColors::bar()), 1000);
    // By kind there is no month still going on, so the colour of the current month must be gone
    // entirely.
    EXPECT_EQ(pixelsOf(byKind, SpendingChartColors::currentBar()), 0);

    EXPECT_EQ(controlsOf(form), before);
    EXPECT_EQ(grid().row(), 2);
    EXPECT_EQ(grid().col(), 3);
    EXPECT_EQ(cell(2, 1), cellBefore);
    EXPECT_TRUE(dialogs.messages().empty());

    // The chart goes with the log window.
    click(form.Command1);
    // The pointer found earlier is read again after the close, so the chart window has to outlive
    // it, hidden.
    EXPECT_FALSE(chart->isVisible());
}

TEST_F(LogWindowTest, AChartOfABookThatCannotBeReadIsToldAndNotShown)
{
    writeLog("Tally.lg4", numbered(2));
    open();
    // Made after the opening, so the log window itself has loaded without trouble and the one
    // message expected below comes from the chart.
    std::filesystem::create_directory(folder.path() / "Archive.lg4");
    // The chart reads the book that is named at the moment it is asked for, not the rows already
    // in the grid.
    shown.LogFile = "Archive.lg4";
    choose(form.mnu_chart);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].rfind("The chart cannot be drawn.\n", 0), 0u);
    auto *chart = form.findChild<QWidget *>(QStringLiteral("ChartWindow"));
    // The chart window exists even after the failure; what counts is that it stays hidden.
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->isVisible());
}

// The file dialogs themselves, as the log window's operations ask for them.
TEST(LogWindowDialogs, SaveAsTakesAnExistingNameWithoutAQuestionAndOpenTakesANewOne)
{
    // This test does without the fixture, so it has to make the application object itself before
    // any dialog.
    qtTestApp();
    TestFolder folder;
    folder.write("15Jan96.lg4", "kept");
    QtDialogs dialogs;
    struct Case
    {
        bool save;
        const char *name;
    } cases[] = {{true, "15Jan96.lg4"}, {false, "new.lg4"}};
    for (const Case &c : cases) {
        QString seenDirectory;
        // Both start as the opposite of what is expected, so the checks fail if the dialog was
        // never seen.
        bool confirms = true;
        QFileDialog::FileMode mode = QFileDialog::ExistingFile;
        // Set up before the dialog is asked for, because the call below does not return until the
        // dialog is closed.
        whenModalShown([&](QWidget *w) {
            auto *fd = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(fd, nullptr);
            seenDirectory = fd->directory().absolutePath();
            confirms = !fd->testOption(QFileDialog::DontConfirmOverwrite);
            mode = fd->fileMode();
            fd->selectFile(QString::fromLatin1(c.name));
            // QFileDialog makes accept protected, while QDialog declares it public. The call is
            // virtual, so the file dialog's own version still runs, with its checks of the chosen
            // name.
            static_cast<QDialog *>(fd)->accept();
        });
        Dialogs::FileRequest request{"Save Logfile", ".lg4", "x.lg4", "Logfiles(*.lg4)|*.lg4",
                                     folder.str()};
        const Dialogs::FileAnswer answer =
            c.save ? dialogs.ShowSave(request) : dialogs.ShowOpen(request);
        EXPECT_FALSE(answer.cancelled) << c.name;
        EXPECT_EQ(answer.path, folder.str() + "/" + c.name);
        EXPECT_EQ(seenDirectory.toStdString(), folder.str());
        EXPECT_FALSE(confirms);
        // AnyFile lets the user name a file that does not exist yet, which opening must allow just
        // as saving does.
        EXPECT_EQ(mode, QFileDialog::AnyFile);
    }
    // The dialog only returns a path: accepting an existing name leaves the file's contents alone.
    EXPECT_EQ(folder.read("15Jan96.lg4"), "kept");
}
