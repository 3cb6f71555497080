// StartupSequence: the Load and Activate events of the start-up window, the start of every run.
#pragma once

#include "logbook/ShownLog.h"
#include "platform/Context.h"
#include "settings/Settings.h"
#include "startup/ClientLaunch.h"
#include "startup/StartupView.h"

namespace tollmark {

inline constexpr const char *ClientRunningMessage =
    "One  instance of Wincim is already running ! Cannot start another.";
inline constexpr const char *ClientRunningTitle = " Wincim";

// One object for the whole run, so that the sequence runs once per start: an activation of the
// start-up window that arrives while the sequence waits (its waits process window events) is
// ignored. The About box is drawn whatever runs, since the log window shows it while the meter,
// started at the end of the sequence, carries the run.
class StartupSequence
{
public:
    // The sequence loads `settings`, names the current log in `shown` and writes what the launch
    // found into `cim`, which the meter window then reads; all three must outlive it.
    StartupSequence(const Context &context, StartupView &view, Settings &settings, ShownLog &shown,
                    CimWindows &cim);

    // Load: RateSection = the whole command line, or "Startup" when it is empty. (The window
    // centres itself.)
    void Load();
    // Activate: in the About box the About text; otherwise the whole start-up: welcome text and
    // settings, the client-running test, the launch, the client's windows, and at last the meter
    // window in place of the start-up window. Returns early when the user was sent to the
    // settings window or the program is ending; the meter window's load does not come back.
    void Activate();

    bool running() const { return m_running; }

private:
    void run();

    const Context &m_context;
    StartupView &m_view;
    Settings &m_settings;
    ShownLog &m_shown;
    CimWindows &m_cim;
    bool m_running = false;
    bool m_toldMissingSection = false;
};

} // namespace tollmark
