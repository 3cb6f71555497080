// ClientLaunch: starting WinCIM, finding its windows and carrying out the start option.
#pragma once

#include "common/Handles.h"
#include "platform/Context.h"
#include "settings/Settings.h"
#include "startup/StartupView.h"

namespace tollmark {

// The client's window protocol.
inline constexpr const char *CimProgramFile = "wincim.exe";
inline constexpr const char *CimMainClass = "Cim:Main";
inline constexpr const char *CimTitle = "Compuserve Information Manager";
inline constexpr const char *DialogClass = "#32770";

// How long the start-up waits for the client's main window, and then for its ribbon and for the
// ribbon's status field, before it tells the user and ends.
inline constexpr int MainWindowLimitSeconds = 60;
inline constexpr int RibbonLimitSeconds = 30;

// The client's windows and its instance, as the launch found them. The start-up writes them once;
// the meter reads them for the rest of the run. 0 is none.
struct CimWindows
{
    HInstance CimInstance = 0;
    Hwnd hCimMain = 0;
    Hwnd hCimMDIClient = 0;
    Hwnd hCimRibbon = 0;
    Hwnd hCimStatic = 0;
};

// The start-option check and the launch. A StartOpt other than "B", "C" or "D" shows "Choose your
// startup Option", unloads the start-up window and shows the settings window as opened by the
// start-up (SetupFromStartup), and answers 0. Otherwise "wincim.exe" is started from WinCimPath (a
// relative one taken from the folder Tollmark was started in); while that fails a message says
// what was wrong with the folder (none is said for an empty WinCimPath) and an input box asks for
// another, which becomes WinCimPath for this run (the file keeps its own); an empty answer or
// Cancel ends the program. Answers the started client's instance (CimInstance); fails only when
// the program is ending.
Expected<HInstance> StartWincim(const Context &context, Settings &settings, StartupView &view);

// Waits for the main window of the client started as `instance`, confirms a dialog it may show
// with one Enter, and finds hCimMain, hCimMDIClient (only when it comes before the ribbon),
// hCimRibbon and hCimStatic, which it answers with the instance. A walk
// that runs past the last child starts again, since the client may still be building its
// windows; when the main window has not appeared after 60 s, or the ribbon or its status field
// after 30 s more each, the user is told what was not found and the program ends, and this fails.
// So it is when the client ends before its windows are there, as soon as that is seen.
Expected<CimWindows> FindCimWindows(const Context &context, HInstance instance);

// Start option "B": Ctrl+G, "BASIC" and Enter to the client; "D": Ctrl+G, GoCommand and Enter;
// anything else: nothing. Keystrokes that cannot be sent (a GO command the keystroke notation
// refuses, a client that is gone or does not take them in time) are told to the user with the
// command and the reason; the caller goes on.
void RunStartOption(const Context &context, const Settings &settings);

} // namespace tollmark
