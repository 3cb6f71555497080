// Form2: the always-on-top meter window with its spending-limit gauge and terminal-mode buttons.
#pragma once

#include "ui/Form.h"

#include <array>

namespace tollmark {

class SSCommand;
class SSPanel;
class Timer;

// The window as designed: the gauge Panel3D1 fills the 225-twip client area; below it, uncovered
// only when the window is made taller (950 twips in terminal mode), the rate buttons
// Command3D2(0..2) and the Start/Stop button Command3D1. Keys reach the window's hooks before the
// focused button's.
class Form2 : public Form
{
    Q_OBJECT
public:
    static constexpr int TerminalHeight = 950;
    static constexpr int AfterTerminalHeight = 650;

    explicit Form2(QWidget *parent = nullptr);

    SSPanel *Panel3D1;
    // Indexed as the control array: 0 "$", 1 "+", 2 "%".
    std::array<SSCommand *, 3> Command3D2;
    SSCommand *Command3D1;
    Timer *Timer1;
};

} // namespace tollmark
