// Form2: the always-on-top meter window with its spending-limit gauge and terminal-mode buttons.
#pragma once

#include "logbook/ShownLog.h"
#include "meter/Meter.h"
#include "meter/MeterWindowActions.h"
#include "settings/Settings.h"
#include "startup/ClientLaunch.h"
#include "ui/Form.h"

#include <array>
#include <memory>

namespace tollmark {

class MeterGauge;
class SSCommand;
class SSPanel;
class Timer;
struct Context;
struct ProgramWindows;

// The window as designed: the gauge Panel3D1 fills the 225-twip client area; below it, uncovered
// only when the window is made taller (950 twips in terminal mode), the rate buttons
// Command3D2(0..2) and the Start/Stop button Command3D1. Keys reach the window's hooks before the
// focused button's.
//
// With its behaviour attached the window runs the meter: its load places it (centred, or where
// TimerXY says), shows it topmost without activating it, checks the spending limit, runs the start
// option and then the meter loop, which returns only once the client has ended and the program
// with it. Its events come through the pumps of that loop: Start/Stop and the rate buttons for
// terminal mode, F10 (store the position), F12, a double-click or the right button on the gauge
// (the log window), and Timer1, which ends the loop's pauses.
class Form2 : public Form
{
    Q_OBJECT
public:
    static constexpr int TerminalHeight = MeterTerminalHeight;
    static constexpr int AfterTerminalHeight = MeterAfterTerminalHeight;

    explicit Form2(QWidget *parent = nullptr);
    ~Form2() override;

    // Gives the window its behaviour: the meter of the run, which charges by `settings` (and stores
    // the window's place in them), watches the client's windows `cim` the launch found, and checks
    // the spending limit on the log book `shown` names. All of them must outlive the window.
    void attach(const Context &context, const ProgramWindows &windows, Settings &settings,
                const CimWindows &cim, const ShownLog &shown);
    // The gauge Panel3D1 as the spending-limit check fills it.
    MeterGauge &gauge();
    // Opens the log window Form3 beside the meter and puts the mouse pointer back to normal.
    void ShowLogWindow();
    // The meter this window runs; attach makes it.
    Meter &meter() { return *m_meter; }

    SSPanel *Panel3D1;
    // Indexed as the control array: 0 "$", 1 "+", 2 "%".
    std::array<SSCommand *, 3> Command3D2;
    SSCommand *Command3D1;
    Timer *Timer1;

private:
    class View;
    class Gauge;

    void Form_Load();
    void Command3D1_Click();
    void Command3D2_Click(int index);
    void Form_KeyDown(int keyCode);

    const Context *m_context = nullptr;
    const ProgramWindows *m_windows = nullptr;
    Settings *m_settings = nullptr;
    const ShownLog *m_shown = nullptr;
    std::unique_ptr<View> m_view;
    std::unique_ptr<Gauge> m_gauge;
    std::unique_ptr<Meter> m_meter;
};

} // namespace tollmark
