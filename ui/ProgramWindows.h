// ProgramWindows: the program's four windows, so the behaviour of each can reach the others.
#pragma once

namespace tollmark {

class Form;

// The application makes the four windows once, for the whole run, and hands this to the
// behaviour of each. The windows are reached through their base Form (caption, Show, unload,
// SetWindowPos, controls by name), so no window's code needs another window's header: the log
// window puts the meter window back on top without including anything of the meter.
// A pointer stays null where a test builds only some of the windows. The application also keeps
// one ActivationTracker for the run, which every window joins (Form::joinActivation), so that
// coming back from another program to the window last active is no new activation.
struct ProgramWindows
{
    Form *startupform = nullptr; // the start-up window, also the About box
    Form *Form2 = nullptr;       // the meter window
    Form *Form3 = nullptr;       // the log window
    Form *setupform = nullptr;   // the settings window
};

} // namespace tollmark
