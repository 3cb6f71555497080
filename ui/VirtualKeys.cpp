// VirtualKeys: the mapping from Qt keys and buttons to the classic numbers.
#include "ui/VirtualKeys.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tollmark {

// Turns Qt key and mouse events into classic key codes, shift masks and button masks. The
// functions keep no state and read only the event they are given. Letters, digits and function
// keys are computed as offsets, other keys go through a switch, and 0 means that the key has no
// code here.
int virtualKeyCode(const QKeyEvent &event)
{
    const int key = event.key();
    // Qt numbers these keys in sequence, so Key_C gives 65 + 2 = 67, whether or not Shift is held.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 65 + (key - Qt::Key_A);
    // The same digit has two codes: 5 gives 53 on the main row and 101 on the keypad.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (event.modifiers() & Qt::KeypadModifier) ? 96 + (key - Qt::Key_0)
                                                        : 48 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; both give 9, and shiftState tells them apart.
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Clear:
        return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Print:
        return 44;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Asterisk:
        return 106;
    case Qt::Key_Plus:
        return (event.modifiers() & Qt::KeypadModifier) ? 107 : 187;
    case Qt::Key_Minus:
        return (event.modifiers() & Qt::KeypadModifier) ? 109 : 189;
    case Qt::Key_Period:
        return (event.modifiers() & Qt::KeypadModifier) ? 110 : 190;
    case Qt::Key_Slash:
        return (event.modifiers() & Qt::KeypadModifier) ? 111 : 191;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    default:
        return 0;
    }
}

namespace {
int shiftOf(Qt::KeyboardModifiers m)
{
    // The bits add up: Shift with Alt gives 1 + 4 = 5.
    return (m.testFlag(Qt::ShiftModifier) ? 1 : 0) | (m.testFlag(Qt::ControlModifier) ? 2 : 0) |
           (m.testFlag(Qt::AltModifier) ? 4 : 0);
}
int buttonsOf(Qt::MouseButtons b)
{
    return (b.testFlag(Qt::LeftButton) ? 1 : 0) | (b.testFlag(Qt::RightButton) ? 2 : 0) |
           (b.testFlag(Qt::MiddleButton) ? 4 : 0);
}
} // namespace

int shiftState(const QKeyEvent &event)
{
    return shiftOf(event.modifiers());
}
int shiftState(const QMouseEvent &event)
{
    return shiftOf(event.modifiers());
}

int mouseButton(const QMouseEvent &event)
{
    // A move event has no button of its own, so the mask of all held buttons is given: left and
    // right together make 3. A press or release gives only the button that changed, so pressing
    // right while left is held gives 2.
    if (event.type() == QEvent::MouseMove)
        return buttonsOf(event.buttons());
    return buttonsOf(event.button());
}

} // namespace tollmark
