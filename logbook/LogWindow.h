// LogWindow: the behaviour of the log window Form3: the grid, the entry panel, the pop-up menu and
// the buttons.
#pragma once

#include "logbook/LogGrid.h"
#include "logbook/ShownLog.h"
#include "platform/Context.h"
#include "settings/Settings.h"
#include "settings/SetupBehaviour.h"
#include "ui/ProgramWindows.h"

#include <QObject>
#include <string>

namespace tollmark {

class Form3;

// Fills in Form3's hooks for the whole run. The logic lives in LogGrid, LogEntry, LogArchive and
// Help; this class moves their results into the window and reaches the other windows through
// `windows`, as plain Forms. It reads "WindowsPath" of `settings` for the help, keeps which log
// book it shows in `shown`, and asks the settings window's `setup` whether that window came from
// the start-up (null where no settings window is built, as `windows` is). Everything it is given
// must outlive it.
class LogWindow : public QObject
{
    Q_OBJECT
public:
    LogWindow(Form3 &form, const Context &context, const ProgramWindows &windows,
              const Settings &settings, ShownLog &shown, const SetupBehaviour *setup);

    // Fills the grid from the log book LogFile names: max(N, 20) record rows of one twentieth of
    // the grid's height, the column widths, the titles, the records with their balance, and blank
    // rows below them; "Save Logs" and "Delete Logs" only for the current log with records; the
    // current cell on the last balance. A log that cannot be read, or that holds more records than
    // the grid or the memory can take (counted before anything is read), shows blank and says why,
    // once until it can be shown again.
    void LoadGrid();
    // Empties every cell outside the title row and the number column and puts the current cell at
    // row 1, column 1.
    void ClearGrid();

private:
    void load();
    bool setupFromStartup() const;
    // Puts the content into the grid; false when the grid refuses that many rows, and
    // std::bad_alloc when the memory does.
    bool fillGrid(LogGridContent &content);
    void showSettings();
    void showEntryPanel();
    void bookEntry();
    void deleteRow();
    void copySelection();
    void close();
    void showAbout();
    void reload();
    void showChart();

    Form3 &m_form;
    const Context &m_context;
    const ProgramWindows &m_windows;
    const Settings &m_settings;
    ShownLog &m_shown;
    const SetupBehaviour *m_setup;
    std::string m_reportedFailure;
    class ChartWindow *m_chart = nullptr; // made on the first "Chart...", a window of the form's
};

} // namespace tollmark
