// KeyNotation: the parser of the keystroke notation.
#include "platform/KeyNotation.h"

#include "common/Text.h"

#include <array>
#include <charconv>

namespace tollmark {

namespace {

// Turns a line of keystroke notation into the flat list of key events it stands for, with repeats
// written out and modifiers set on each key. The parser goes through the text once, from left to
// right: modifier signs are collected until a key or a group takes them, and braces are read by a
// helper that looks names up in the alias table. The first mistake ends the parse with a message
// quoting the whole text, so a caller gets either the complete list or none of it.
struct Alias
{
    // Must be in upper case, since canonicalName compares it with the upper-cased input.
    std::string_view spelling;
    std::string_view name;
};

constexpr std::array<Alias, 30> kNames = {{
    {"ENTER", "ENTER"},
    {"TAB", "TAB"},
    {"ESC", "ESC"},
    {"ESCAPE", "ESC"},
    {"BACKSPACE", "BACKSPACE"},
    {"BS", "BACKSPACE"},
    {"BKSP", "BACKSPACE"},
    {"DEL", "DELETE"},
    {"DELETE", "DELETE"},
    {"INS", "INSERT"},
    {"INSERT", "INSERT"},
    {"HOME", "HOME"},
    {"END", "END"},
    {"LEFT", "LEFT"},
    {"RIGHT", "RIGHT"},
    {"UP", "UP"},
    {"DOWN", "DOWN"},
    {"PGUP", "PGUP"},
    {"PGDN", "PGDN"},
    {"BREAK", "BREAK"},
    {"CAPSLOCK", "CAPSLOCK"},
    {"CLEAR", "CLEAR"},
    {"HELP", "HELP"},
    {"NUMLOCK", "NUMLOCK"},
    {"PRTSC", "PRTSC"},
    {"SCROLLLOCK", "SCROLLLOCK"},
    {"ADD", "ADD"},
    {"SUBTRACT", "SUBTRACT"},
    {"MULTIPLY", "MULTIPLY"},
    {"DIVIDE", "DIVIDE"},
}};

// The bound is inclusive and holds for one brace, not for the whole text: 10000 passes, 10001
// fails.
constexpr int kMaxRepeat = 10000;

// The canonical name for a spelling, or empty when unknown. F1 to F16 are handled here too.
std::string canonicalName(std::string_view spelling)
{
    std::string upper = upperCased(spelling);
    // The number must fill the rest of the name and have no leading zero: "f5" gives "F5", while
    // "F05", "F1X" and "F17" fall through to the table and end as unknown.
    if (upper.size() >= 2 && upper[0] == 'F') {
        int n = 0;
        auto [p, ec] = std::from_chars(upper.data() + 1, upper.data() + upper.size(), n);
        if (ec == std::errc() && p == upper.data() + upper.size() && n >= 1 && n <= 16 &&
            upper[1] != '0')
            return upper;
    }
    for (const Alias &a : kNames)
        if (a.spelling == upper)
            return std::string(a.name);
    return {};
}

struct Modifiers
{
    bool shift = false, ctrl = false, alt = false;
    bool any() const { return shift || ctrl || alt; }
};

// Good for one run, as the position and the group state are not reset. It keeps only a view, so
// the text must outlive it.
class Parser
{
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    Expected<std::vector<KeyEvent>> run()
    {
        std::vector<KeyEvent> result;
        // Modifiers read but not yet taken. The next key or group uses them up: "+ab" shifts only
        // the a, "+(ab)" shifts both.
        Modifiers pending;
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == '+' || c == '^' || c == '%') {
                bool &flag = c == '+' ? pending.shift : c == '^' ? pending.ctrl : pending.alt;
                if (flag)
                    return fail(std::string("the modifier \"") + c +
                                "\" is given twice for one key");
                flag = true;
                ++m_pos;
                continue;
            }
            if (c == '(') {
                if (m_inGroup)
                    return fail("a group in parentheses cannot hold another group");
                ++m_pos;
                m_inGroup = true;
                // The modifiers move from the next key to the whole group, so keys inside start
                // with none of their own: "+(a^b)" gives Shift+a, then Shift+Ctrl+b.
                m_group = pending;
                pending = {};
                m_groupStart = m_pos - 1;
                m_groupKeys = 0;
                continue;
            }
            if (c == ')') {
                if (!m_inGroup)
                    return fail("\")\" without a matching \"(\"");
                // Refuses "(a+)" and "+()", where a modifier would be lost. A bare "()" passes and
                // adds no keys.
                if (pending.any() || (m_groupKeys == 0 && m_group.any()))
                    return fail("a modifier has no key after it");
                ++m_pos;
                m_inGroup = false;
                m_group = {};
                continue;
            }
            if (c == '}')
                return fail("\"}\" without a matching \"{\"");
            std::vector<KeyEvent> keys;
            if (c == '{') {
                Status s = braced(keys);
                if (!s.ok())
                    return s;
            } else if (c == '~') {
                keys.push_back(named("ENTER"));
                ++m_pos;
            } else {
                KeyEvent e;
                e.character = c;
                keys.push_back(e);
                ++m_pos;
            }
            // Every repeat gets the same modifiers: "^{LEFT 3}" is Ctrl+LEFT three times. With a
            // count of 0 the loop does nothing, and the pending modifiers are still cleared after
            // it.
            for (KeyEvent &e : keys) {
                Modifiers m = pending;
                if (m_inGroup) {
                    // The flags are merged with "or", which would hide a repeat, so "+(+a)" has to
                    // be caught before merging.
                    if ((m.shift && m_group.shift) || (m.ctrl && m_group.ctrl) ||
                        (m.alt && m_group.alt))
                        return fail("a modifier is given twice for one key");
                    m.shift |= m_group.shift;
                    m.ctrl |= m_group.ctrl;
                    m.alt |= m_group.alt;
                }
                e.shift = m.shift;
                e.ctrl = m.ctrl;
                e.alt = m.alt;
                result.push_back(e);
                ++m_groupKeys;
            }
            pending = {};
        }
        // Comes before the check for a dangling modifier, so "(a+" is reported as an unclosed
        // group.
        if (m_inGroup)
            return fail("\"(\" at position " + std::to_string(m_groupStart + 1) +
                        " is never closed");
        if (pending.any())
            return fail("a modifier at the end has no key after it");
        return result;
    }

private:
    static KeyEvent named(std::string name)
    {
        KeyEvent e;
        e.kind = KeyEvent::Kind::Named;
        e.name = std::move(name);
        return e;
    }

    Status fail(const std::string &why) const
    {
        return Status::failure("Keystrokes \"" + std::string(m_text) + "\": " + why);
    }

    // At "{": reads "{X}", "{X n}", "{NAME}" or "{NAME n}" and appends the keys.
    Status braced(std::vector<KeyEvent> &keys)
    {
        std::size_t open = m_pos;
        // A brace right after "{" is the character itself: "{}}" and "{{}".
        std::size_t bodyStart = open + 1;
        // For a brace as the key, the search starts one character later, so that the key is not
        // taken for the end: in "{} 3}" the body is "} 3", three closing braces.
        std::size_t close;
        if (bodyStart < m_text.size() && (m_text[bodyStart] == '}' || m_text[bodyStart] == '{'))
            close = m_text.find('}', bodyStart + 1);
        else
            close = m_text.find('}', bodyStart);
        if (close == std::string_view::npos)
            return fail("\"{\" at position " + std::to_string(open + 1) + " is never closed");
        std::string_view body = m_text.substr(bodyStart, close - bodyStart);
        std::string_view keyPart = body;
        int count = 1;
        // The last blank divides key from count, and one at the very start is the key itself: "{
        // }" is a single blank, and "{  3}" is three of them.
        std::size_t blank = body.rfind(' ');
        if (blank != std::string_view::npos && blank > 0) {
            keyPart = body.substr(0, blank);
            std::string_view countText = body.substr(blank + 1);
            auto [p, ec] =
                std::from_chars(countText.data(), countText.data() + countText.size(), count);
            // Anything left after the digits is refused, as are a negative count, one too large
            // for an int, and an empty one such as in "{LEFT }".
            if (countText.empty() || ec != std::errc() ||
                p != countText.data() + countText.size() || count < 0)
                return fail("the repeat count \"" + std::string(countText) + "\" is not a number");
            if (count > kMaxRepeat)
                return fail("the repeat count " + std::string(countText) + " is larger than " +
                            std::to_string(kMaxRepeat));
        }
        if (keyPart.empty())
            return fail("\"{}\" names no key");
        KeyEvent e;
        // A single character is taken literally and keeps its case, which is how "{+}" or "{~}"
        // types a sign that otherwise has a meaning.
        if (keyPart.size() == 1) {
            e.character = keyPart[0];
        } else {
            std::string name = canonicalName(keyPart);
            if (name.empty())
                return fail("unknown key name \"" + std::string(keyPart) + "\"");
            e = named(name);
        }
        keys.assign(static_cast<std::size_t>(count), e);
        // Moves past the closing brace, so run() continues with the character after it.
        m_pos = close + 1;
        return Status::success();
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_inGroup = false;
    Modifiers m_group;
    // Counted from 0; the error message adds 1.
    std::size_t m_groupStart = 0;
    // Reset at each "(", and read only at ")" to tell whether the group held a key.
    std::size_t m_groupKeys = 0;
};

} // namespace

Expected<std::vector<KeyEvent>> KeyNotation::parse(std::string_view text)
{
    return Parser(text).run();
}

} // namespace tollmark
