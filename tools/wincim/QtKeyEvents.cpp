// QtKeyEvents: the mapping of key names and characters to Qt keys.
#include "tools/wincim/QtKeyEvents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <array>
#include <string_view>

namespace tollmark {

namespace {

// Turns a KeyEvent into the key code, modifiers and text of a Qt key event and sends it to a
// widget as a press and a release. Named keys come from a fixed table, or from their number for
// function keys it lacks; characters are worked out from their Latin-1 code. Delivery translates
// first and sends nothing when the key code stays 0. No state is kept between calls.
struct NamedKey
{
    std::string_view name;
    int key;
    const char *text;
};

// The array size must match the rows: a row too many does not compile, a row too few leaves an
// element with an empty name and null text.
constexpr std::array<NamedKey, 29> NamedKeys = {{
    {"ENTER", Qt::Key_Return, "\r"},
    {"TAB", Qt::Key_Tab, "\t"},
    {"ESC", Qt::Key_Escape, "\x1b"},
    {"BACKSPACE", Qt::Key_Backspace, "\b"},
    {"DELETE", Qt::Key_Delete, "\x7f"},
    {"INSERT", Qt::Key_Insert, ""},
    {"HOME", Qt::Key_Home, ""},
    {"END", Qt::Key_End, ""},
    {"LEFT", Qt::Key_Left, ""},
    {"RIGHT", Qt::Key_Right, ""},
    {"UP", Qt::Key_Up, ""},
    {"DOWN", Qt::Key_Down, ""},
    {"PGUP", Qt::Key_PageUp, ""},
    {"PGDN", Qt::Key_PageDown, ""},
    {"BREAK", Qt::Key_Pause, ""},
    {"CAPSLOCK", Qt::Key_CapsLock, ""},
    {"CLEAR", Qt::Key_Clear, ""},
    {"HELP", Qt::Key_Help, ""},
    {"NUMLOCK", Qt::Key_NumLock, ""},
    {"PRTSC", Qt::Key_Print, ""},
    {"SCROLLLOCK", Qt::Key_ScrollLock, ""},
    {"ADD", Qt::Key_Plus, "+"},
    {"SUBTRACT", Qt::Key_Minus, "-"},
    {"MULTIPLY", Qt::Key_Asterisk, "*"},
    {"DIVIDE", Qt::Key_Slash, "/"},
    {"F1", Qt::Key_F1, ""},
    {"F10", Qt::Key_F10, ""},
    {"F11", Qt::Key_F11, ""},
    {"F12", Qt::Key_F12, ""},
}};

// These share their Qt key codes with the typed characters, so only the keypad modifier tells them
// apart.
bool isKeypad(std::string_view name)
{
    return name == "ADD" || name == "SUBTRACT" || name == "MULTIPLY" || name == "DIVIDE";
}

} // namespace

QtKeyStroke QtKeyEvents::translate(const KeyEvent &key)
{
    QtKeyStroke out;
    if (key.shift)
        out.modifiers |= Qt::ShiftModifier;
    if (key.ctrl)
        out.modifiers |= Qt::ControlModifier;
    if (key.alt)
        out.modifiers |= Qt::AltModifier;

    if (key.kind == KeyEvent::Kind::Named) {
        for (const NamedKey &n : NamedKeys) {
            if (n.name == key.name) {
                out.key = n.key;
                out.text = QString::fromLatin1(n.text);
            }
        }
        // F2..F9 and F13..F16 follow F1 in Qt's numbering.
        if (!out.key && key.name.size() >= 2 && key.name[0] == 'F') {
            bool ok = false;
            // "F5" gives 5 and so Key_F1 + 4; "F0", "F17" or a non-number leave the key at 0.
            const int n = QString::fromStdString(key.name.substr(1)).toInt(&ok);
            if (ok && n >= 1 && n <= 16)
                out.key = Qt::Key_F1 + (n - 1);
        }
        if (isKeypad(key.name))
            out.modifiers |= Qt::KeypadModifier;
        if (key.ctrl || key.alt)
            out.text.clear();
        return out;
    }

    // Plain char may be signed: without the cast, 0xE9 could be negative and count as a control
    // character below.
    const auto byte = static_cast<unsigned char>(key.character);
    QChar typed = QChar::fromLatin1(key.character);
    if (key.shift)
        typed = typed.toUpper();
    // Qt names letter keys by their capital; other Latin-1 keys by their character.
    out.key = typed.toUpper().unicode();
    if (byte < 0x20)
        out.key = 0;
    // Ctrl+G gives 71 - 65 + 1 = 7. Ctrl with a non-letter, or Alt without Ctrl, keeps its key
    // code but carries no text.
    if (key.ctrl && typed.isLetter())
        out.text = QChar(typed.toUpper().unicode() - 'A' +
                         1); // the control character, as a keyboard gives it
    else if (!key.ctrl && !key.alt)
        out.text = typed;
    return out;
}

bool QtKeyEvents::deliver(QWidget *target, const KeyEvent &key)
{
    const QtKeyStroke stroke = translate(key);
    if (!target || !stroke.key)
        return false;
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, stroke.key, stroke.modifiers, stroke.text);
    // sendEvent returns only after the handlers have run, so the event can live on the stack.
    QApplication::sendEvent(target, &press);
    // The press may have closed the window the key went to; the release then goes nowhere.
    if (guard) {
        QKeyEvent release(QEvent::KeyRelease, stroke.key, stroke.modifiers, stroke.text);
        QApplication::sendEvent(guard, &release);
    }
    // True means the press was sent, even if no widget accepted it.
    return true;
}

} // namespace tollmark
