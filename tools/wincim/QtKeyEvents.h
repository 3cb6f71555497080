// QtKeyEvents: keystrokes of the desktop turned into the key events Qt delivers to a widget.
#pragma once

#include "platform/KeyNotation.h"

#include <QString>
#include <Qt>

class QWidget;

namespace tollmark {

// What one keystroke is to Qt: key code, modifiers and the text it types.
struct QtKeyStroke
{
    int key = 0; // 0 when Qt has no key for it
    Qt::KeyboardModifiers modifiers;
    QString text;
};

class QtKeyEvents
{
public:
    static QtKeyStroke translate(const KeyEvent &key);
    // Sends the press and the release of `key` to `target` through the application, so that a
    // key the widget ignores goes on to its parents as typed keys do. False when Qt has no key
    // for it or the target is null.
    static bool deliver(QWidget *target, const KeyEvent &key);
};

} // namespace tollmark
