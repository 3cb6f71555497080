// LogWindow: Form3's events, the grid's filling and the order of the program's windows.
#include "logbook/LogWindow.h"

#include "common/Currency.h"
#include "logbook/ChartWindow.h"
#include "logbook/Form3.h"
#include "logbook/Help.h"
#include "logbook/LogArchive.h"
#include "logbook/LogEntry.h"
#include "logbook/LogGrid.h"
#include "ui/ClassicLook.h"
#include "ui/FormRoutines.h"
#include "ui/Grid.h"
#include "ui/GridModel.h"
#include "ui/SSFrame.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <memory>
#include <new>
#include <string_view>

namespace tollmark {

namespace {

// Shown without being activated; position and size stay.
constexpr unsigned ShowNoActivate = SWP_SHOWWINDOW | SWP_NOACTIVATE;

// A share of a length in whole twips: a grid 9000 twips wide gives the 0.4 column 3600. Where the
// rounding yields no value the result is 0, so a caller needs no error path.
int share(int twips, double part)
{
    return static_cast<int>(roundHalfEven(twips * part).value_or(0));
}

// The most records the grid can hold: their rows and the title row within its cells.
constexpr std::int64_t MaxGridRecords = GridModel::MaxCells / LogGridColumns - 1;

// The grid's record rows, made from the records as read when they are drawn.
class LogCells : public GridCells
{
public:
    explicit LogCells(LogGridContent content) : m_content(std::move(content)) {}
    // Counts real records only, not the blank rows that pad a short log. The count fits an int
    // because LoadGrid has ReadLogGrid refuse a book of more than MaxGridRecords.
    int rows() const override { return static_cast<int>(m_content.records()); }
    std::string cell(int row, int col) const override
    {
        // `row` counts from 0 here while the grid's record rows start at 1 below the titles: grid
        // row 1 is row 0 of this source and shows record 1.
        return m_content.cell(static_cast<std::size_t>(row), col);
    }

private:
    LogGridContent m_content;
};

// `what` completes the sentence after "more than". The advice about "Save Logs" is added only for
// the current log, the one that button works on.
std::string tooManyMessage(std::int64_t records, bool currentLog, std::string_view what)
{
    std::string text = "The log book holds " + std::to_string(records) + " records, more than " +
                       std::string(what) + ".";
    if (currentLog)
        text += "\n\"Save Logs\" archives it and starts an empty log book.";
    return text;
}

} // namespace

LogWindow::LogWindow(Form3 &form, const Context &context, const ProgramWindows &windows,
                     const Settings &settings, ShownLog &shown, const SetupBehaviour *setup)
    : QObject(&form), m_form(form), m_context(context), m_windows(windows), m_settings(settings),
      m_shown(shown), m_setup(setup)
{
    m_form.onLoad = [this] { load(); };
    // Filling the grid belongs to activation, not to load(), so the book is read again whenever
    // the form becomes active.
    m_form.onActivate = [this] { LoadGrid(); };
    // Each button and menu item to its own action.
    connect(m_form.mnu_Add, &QAction::triggered, this, &LogWindow::showEntryPanel);
    connect(m_form.mnu_delrow, &QAction::triggered, this, &LogWindow::deleteRow);
    connect(m_form.mnu_cop, &QAction::triggered, this, &LogWindow::copySelection);
    connect(m_form.mnu_chart, &QAction::triggered, this, &LogWindow::showChart);
    connect(m_form.Command9[0], &QPushButton::clicked, this, &LogWindow::bookEntry);
    connect(m_form.Command9[1], &QPushButton::clicked, m_form.Frame3D1, &QWidget::hide);
    connect(m_form.Command1, &QPushButton::clicked, this, &LogWindow::close);
    connect(m_form.Command8, &QPushButton::clicked, this,
            [this] { StartHelp(m_context, m_settings.WindowsPath); });
    connect(m_form.Command7, &QPushButton::clicked, this, &LogWindow::showAbout);
    connect(m_form.Command6, &QPushButton::clicked, this, &LogWindow::showSettings);
    connect(m_form.Command5, &QPushButton::clicked, this,
            [this] { ConvertLogToText(m_context, m_shown); });
    // The grid is read again only when SeeLogs answers true; otherwise the rows and the cursor
    // stay as they are.
    connect(m_form.Command4, &QPushButton::clicked, this, [this] {
        if (SeeLogs(m_context, m_shown))
            reload();
    });
    connect(m_form.Command3, &QPushButton::clicked, this, [this] {
        SaveLogs(m_context, m_shown);
        reload();
    });
    connect(m_form.Command2, &QPushButton::clicked, this, [this] {
        if (DeleteLogs(m_context, m_shown))
            reload();
    });
    m_form.onMouseDown = [this](const Form::Control &c, const Form::Mouse &m) {
        if (c.is(m_form.Grid1) && m.button == 2)
            m_form.popupMenu(m_form.mnu_edit);
    };
    // Enter in the amount books the entry, as OK does.
    m_form.onKeyPress = [this](const Form::Control &c, int &keyAscii) {
        if (c.is(m_form.Text2) && keyAscii == 13 && m_form.Frame3D1->isVisible()) {
            // keyAscii is a reference: setting it to 0 uses up the key, so the text box does not
            // handle Enter as well.
            keyAscii = 0;
            bookEntry();
        }
    };
    m_form.onGotFocus = [this](const Form::Control &c) {
        if (c.is(m_form.Text1))
            SelectAllText(*m_form.Text1);
        else if (c.is(m_form.Text2))
            SelectAllText(*m_form.Text2);
    };
    // The bool is left untouched, so this handler does not hold up the unloading. The chart goes
    // first, then the meter is put back on top under the same condition as in load().
    m_form.onUnload = [this](bool &) {
        if (m_chart)
            m_chart->close();
        if (!setupFromStartup() && m_windows.Form2)
            m_windows.Form2->SetWindowPos(HWND_TOPMOST, ShowNoActivate);
    };
}

bool LogWindow::setupFromStartup() const
{
    return m_setup && m_setup->SetupFromStartup;
}

void LogWindow::load()
{
    // The meter is made topmost before this form is raised. HWND_TOP lifts the form only above the
    // windows that are not topmost, so it does not cover the meter.
    CenterForm(m_form, m_context.screen);
    // Unless the settings window came up from the start-up before any meter window existed, the
    // meter stays above everything.
    if (!setupFromStartup() && m_windows.Form2)
        m_windows.Form2->SetWindowPos(HWND_TOPMOST, ShowNoActivate);
    m_form.SetWindowPos(HWND_TOP, ShowNoActivate);
    m_shown.LogFile = ShownCurrentLog;
    m_form.Frame3D1->hide();
}

void LogWindow::showSettings()
{
    if (m_windows.setupform) {
        m_windows.setupform->setOwner(&m_form);
        m_windows.setupform->Show();
    }
}

void LogWindow::showChart()
{
    // The chart window is created at the first request and used again for later ones.
    if (!m_chart)
        m_chart = new ChartWindow(m_context, m_settings, m_shown, &m_form);
    m_chart->showChart();
}

void LogWindow::reload()
{
    // ClearGrid leaves the cursor at row 1, column 1. LoadGrid moves it only when there are
    // records, so an empty book does not keep the cursor on a row of the book shown before.
    ClearGrid();
    LoadGrid();
}

void LogWindow::ClearGrid()
{
    Grid &grid = *m_form.Grid1;
    grid.setSelection(1, 1, grid.rows() - 1, grid.cols() - 1);
    grid.setSelectionText(std::string());
    grid.setRow(1);
    grid.setCol(1);
}

void LogWindow::LoadGrid()
{
    // Whatever the size of the book, no allocation that fails ends the program: a book too large
    // to show is told and the grid shown blank.
    LogGridContent content;
    std::string problem;
    // The records shown so far go before the book is read again, so that it is not held twice.
    m_form.Grid1->gridModel()->setSource(1, nullptr);
    try {
        Expected<LogGridContent> read =
            ReadLogGrid(m_context, m_shown, CurrencyFormat::system(), MaxGridRecords);
        // `content` stays empty here, so fillGrid below still runs and leaves blank rows with both
        // archive buttons disabled.
        if (!read) {
            problem = "The log book cannot be read.\n" + read.message();
        } else {
            // A refused book comes back without records, and its archiveButtons is true exactly
            // when it is the current log, so it can stand for currentLog in the message.
            if (read->refusedRecords > 0)
                problem = tooManyMessage(read->refusedRecords, read->archiveButtons,
                                         "the window can show");
            content = std::move(*read);
        }
    } catch (const std::bad_alloc &) {
        // Counted before it was read, the book is one too large to show, and the current log
        // keeps its way out: "Save Logs" and "Delete Logs".
        const Expected<std::int64_t> count = m_shown.book(m_context).count();
        const bool currentLog = m_shown.isCurrent();
        content.archiveButtons = currentLog && count && *count > 0;
        problem = count ? tooManyMessage(*count, currentLog, "there is memory to show")
                        : "The log book is larger than there is memory to show.";
    }
    // Both values are taken out now because fillGrid moves `content` away; after a failure they
    // could no longer be read from it.
    const std::int64_t records = content.records();
    const bool archiveButtons = content.archiveButtons;
    bool filled = false;
    try {
        // Two failures end alike: fillGrid answers false when the grid refuses the number of rows,
        // and an allocation that fails part-way leaves `filled` false.
        filled = fillGrid(content);
    } catch (const std::bad_alloc &) {
    }
    if (!filled) {
        problem = tooManyMessage(records, archiveButtons, "there is memory to show");
        // Without records the grid needs just 20 blank rows and the titles, 126 cells. The buttons
        // keep their state, so a current log too large to show can still be archived or deleted.
        LogGridContent blank;
        blank.archiveButtons = archiveButtons;
        (void)fillGrid(blank);
    }

    // A problem is told once, not at every activation; a load without one clears the memory, so
    // the same problem is told again if it returns.
    if (problem.empty()) {
        m_reportedFailure.clear();
    } else if (problem != m_reportedFailure) {
        // Remembered before the box opens: if closing the box activates the form and loads the
        // grid again, the same text is found here and no second box follows.
        m_reportedFailure = problem;
        m_context.dialogs.MsgBox(problem, MB_OK | MB_ICONSTOP, ApplicationTitle);
    }
}

// Takes the records out of `content`, so the caller must not use them afterwards. False means the
// grid refused the row count; the buttons are already set by then. With 3 records the grid gets 21
// rows: titles in row 0, records in 1 to 3, blanks in 4 to 20.
bool LogWindow::fillGrid(LogGridContent &content)
{
    Grid &grid = *m_form.Grid1;
    m_form.Command3->setEnabled(content.archiveButtons);
    m_form.Command2->setEnabled(content.archiveButtons);

    const std::int64_t recordRows = content.recordRows();
    const int records = static_cast<int>(content.records());
    if (!grid.setRows(static_cast<int>(recordRows) + 1))
        return false;
    const QRect place = twipsGeometry(&grid);
    // The height is a twentieth of the grid's whatever the number of records: 6000 twips give rows
    // of 300, and a longer log is not squeezed.
    const int rowHeight = share(place.height(), 1.0 / LogGridMinimumRows);
    for (int r = 1; r <= recordRows; ++r)
        grid.setRowHeight(r, rowHeight);
    for (int c = 0; c < LogGridColumns; ++c)
        grid.setColWidth(c, share(place.width(), LogGridWidthShares[static_cast<std::size_t>(c)]));
    for (int c = 0; c < LogGridColumns; ++c)
        grid.setTextMatrix(0, c, LogGridTitles[static_cast<std::size_t>(c)]);

    // From here on `content` is empty, which is why the count was put in `records` before.
    grid.gridModel()->setSource(1, std::make_shared<LogCells>(std::move(content)));
    // Rows below the last record stay blank, numbers included, whatever they showed before.
    grid.gridModel()->fillRect(records + 1, 0, static_cast<int>(recordRows), LogGridColumns - 1,
                               std::string());
    // The cursor goes to the balance of the last record, which is also the record "Delete" takes
    // unless the user picks another row.
    if (records > 0) {
        grid.setRow(records);
        grid.setCol(LogGridColumns - 1);
    }
    return true;
}

// The panel is shown before the focus is set, as a hidden text box cannot take the keyboard yet.
// Clearing both boxes drops what a cancelled entry left in them.
void LogWindow::showEntryPanel()
{
    m_form.Frame3D1->show();
    m_form.Frame3D1->raise();
    m_form.Text1->clear();
    m_form.Text2->clear();
    m_form.Text1->setFocus();
}

void LogWindow::bookEntry()
{
    // On false the panel stays open with the typed text, ready to be corrected.
    if (!AddToLog(m_context, m_form.Text1->text().toStdString(),
                  m_form.Text2->text().toStdString()))
        return;
    LoadGrid();
    m_form.Frame3D1->hide();
}

void LogWindow::deleteRow()
{
    // With the titles in row 0, the grid's row is the record's number counted from 1. With 3
    // records, a cursor on blank row 7 names no record and nothing is deleted.
    if (DeleteLogRecord(m_context, m_shown, m_form.Grid1->row()))
        LoadGrid();
}

// Column 0 is collected for each row even when it is not selected. Rows 2 to 3 with columns 1 to 4
// give the numbers "2" and "3", four cells each and a selectedColumns of 4 - 1 + 1 = 4.
void LogWindow::copySelection()
{
    const Grid &grid = *m_form.Grid1;
    std::vector<std::string> numbers;
    std::vector<std::vector<std::string>> cells;
    for (int r = grid.selStartRow(); r <= grid.selEndRow(); ++r) {
        numbers.push_back(grid.textMatrix(r, 0));
        std::vector<std::string> row;
        for (int c = grid.selStartCol(); c <= grid.selEndCol(); ++c)
            row.push_back(grid.textMatrix(r, c));
        cells.push_back(std::move(row));
    }
    m_context.screen.SetClipboardText(
        LogCopyText(numbers, cells, grid.selEndCol() - grid.selStartCol() + 1));
}

void LogWindow::close()
{
    // The shown log is shared, so it is set back to the current one before the form goes;
    // unloading comes last and runs onUnload, which closes the chart.
    m_shown.LogFile = ShownCurrentLog;
    m_context.CheckMeterLimit();
    m_form.unload();
}

// The start-up form doubles as the "About..." box. Its caption and button are set after load(), so
// they hold over whatever loading puts there.
void LogWindow::showAbout()
{
    Form *about = m_windows.startupform;
    if (!about)
        return;
    about->setOwner(&m_form);
    about->load();
    about->setCaption(QStringLiteral("About..."));
    if (QWidget *button = about->control(QStringLiteral("Command1")))
        button->setVisible(true);
    about->SetWindowPos(HWND_TOP, ShowNoActivate);
    // The log window drops to the bottom, then the meter is made topmost again. These calls
    // activate nothing, so the box needs activateWindow() to receive the keyboard.
    m_form.SetWindowPos(HWND_BOTTOM, ShowNoActivate);
    if (m_windows.Form2)
        m_windows.Form2->SetWindowPos(HWND_TOPMOST, ShowNoActivate);
    about->activateWindow();
    about->setFocus();
}

} // namespace tollmark
