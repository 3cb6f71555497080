// VirtualKeys: Qt key events as the classic key codes, shift states and mouse button numbers.
#pragma once

class QKeyEvent;
class QMouseEvent;

namespace tollmark {

// Classic key codes: 13 Enter, 27 Esc, 112 F1 ... 121 F10, 123 F12, 65 A ... (0 for keys that
// have none).
int virtualKeyCode(const QKeyEvent &event);
// 1 Shift, 2 Ctrl, 4 Alt, added.
int shiftState(const QKeyEvent &event);
int shiftState(const QMouseEvent &event);
// 1 left, 2 right, 4 middle; the button that changed for a press or release, the buttons held
// down for a move.
int mouseButton(const QMouseEvent &event);

} // namespace tollmark
