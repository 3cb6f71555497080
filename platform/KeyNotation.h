// KeyNotation: the classic keystroke notation ("^G", "BASIC", "{ENTER}") parsed into key events.
#pragma once

#include "common/Expected.h"

#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

// One keystroke: a key pressed and released with the modifiers held. A character key carries the
// character as typed ("B" is a capital B without Shift; "+b" is b with Shift held); a named key
// carries its name in the upper-case spelling of the list below.
struct KeyEvent
{
    enum class Kind
    {
        Character,
        Named
    };
    Kind kind = Kind::Character;
    char character = 0; // Character: the byte typed
    std::string name;   // Named: "ENTER", "TAB", "ESC", "BACKSPACE", "F1", ...
    bool shift = false;
    bool ctrl = false;
    bool alt = false;

    friend bool operator==(const KeyEvent &, const KeyEvent &) = default;
};

// Parses the notation:
//   plain characters are typed as they are;
//   "+" Shift, "^" Ctrl, "%" Alt hold for the next key, or for a group in parentheses "+(ec)";
//   "~" is Enter;
//   "{NAME}" and "{NAME n}" for the named keys (case ignored): ENTER, TAB, ESC/ESCAPE,
//     BACKSPACE/BS/BKSP, DEL/DELETE, INS/INSERT, HOME, END, LEFT, RIGHT, UP, DOWN, PGUP, PGDN,
//     BREAK, CAPSLOCK, CLEAR, HELP, NUMLOCK, PRTSC, SCROLLLOCK, ADD, SUBTRACT, MULTIPLY, DIVIDE,
//     F1 to F16; aliases are reported under the first spelling;
//   "{c}" and "{c n}" for any single character c, which is then typed as it is ("{+}", "{~}",
//   "{{}",
//     "{}}", "{(}", "{%}").
// Errors (nothing is returned then): a stray "}" or ")", an unclosed "{" or "(", a repeat count
// that is not a number or exceeds 10000, an unknown name, a modifier given twice for one key, and
// a modifier with no key after it.
class KeyNotation
{
public:
    // The keys in order, or the error naming the text.
    static Expected<std::vector<KeyEvent>> parse(std::string_view text);
};

} // namespace tollmark
