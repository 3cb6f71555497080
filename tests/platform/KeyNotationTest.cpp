// Tests of the keystroke notation parser.
#include "platform/KeyNotation.h"

#include <gtest/gtest.h>

using namespace tollmark;

namespace {

// A compact rendering of the events: modifiers as + ^ %, characters as they are, names in <>.
std::string render(std::string_view text)
{
    auto r = KeyNotation::parse(text);
    // A refused text becomes the word "error", so a table row that fails to parse shows up as an
    // ordinary mismatch.
    if (!r)
        return "error";
    std::string out;
    for (const KeyEvent &e : *r) {
        // The separator is itself a space, so a typed space shows as three: "a b" renders as "a
        // b".
        if (!out.empty())
            out += ' ';
        // The marks come out in the fixed order + ^ %, whatever order the text had: "^+a" renders
        // as "+^a".
        if (e.shift)
            out += '+';
        if (e.ctrl)
            out += '^';
        if (e.alt)
            out += '%';
        out +=
            e.kind == KeyEvent::Kind::Character ? std::string(1, e.character) : "<" + e.name + ">";
    }
    return out;
}

} // namespace

TEST(KeyNotation, ParsesTheNotation)
{
    struct Case
    {
        const char *text;
        const char *events;
    };
    // A modifier before a group holds for each key in it, one inside only for the next key:
    // "^(+ab)" gives "+^a ^b". A count of 0 is valid and yields no event.
    for (Case c :
         {Case{"^G", "^G"},
          {"BASIC", "B A S I C"},
          {"{ENTER}", "<ENTER>"},
          {"~", "<ENTER>"},
          {"{enter}", "<ENTER>"},
          {"+(ec)", "+e +c"},
          {"^+a", "+^a"},
          {"%{F4}", "%<F4>"},
          {"{TAB 3}", "<TAB> <TAB> <TAB>"},
          {"{x 2}", "x x"},
          {"{+}{%}{~}{(}{)}{{}{}}{^}", "+ % ~ ( ) { } ^"},
          {"{BS}{BKSP}{BACKSPACE}", "<BACKSPACE> <BACKSPACE> <BACKSPACE>"},
          {"{DEL}{Delete}", "<DELETE> <DELETE>"},
          {"{INS}{pgup}{PGDN}{F16}", "<INSERT> <PGUP> <PGDN> <F16>"},
          {"{ESC}", "<ESC>"},
          {"a b", "a   b"},
          {"", ""},
          {"{a 0}", ""},
          {"^(+ab)", "+^a ^b"},
          {"{HOME}{END}{LEFT}{RIGHT}{UP}{DOWN}", "<HOME> <END> <LEFT> <RIGHT> <UP> <DOWN>"}})
        EXPECT_EQ(render(c.text), c.events) << c.text;
}

TEST(KeyNotation, RejectsBadTextWithAReason)
{
    // Many of these sit just beyond an accepted form: F17 after F16, a doubled modifier, a group
    // within a group, a modifier with nothing to modify.
    for (const char *bad :
         {"}",        "a}",       "{ENTER",      "{",     "(ab",       "+(ab",  "ab)",  "{TAB x}",
          "{TAB -1}", "{TAB 3x}", "{NOSUCHKEY}", "{F17}", "{F0}",      "++a",   "^^a",  "%%a",
          "^",        "a+",       "+()",         "{}",    "{a 99999}", "((a))", "+(+a)"}) {
        auto r = KeyNotation::parse(bad);
        EXPECT_FALSE(r.ok()) << bad;
        // The message has to quote the whole text, not just the offending part.
        EXPECT_NE(r.message().find(bad), std::string::npos) << r.message();
    }
}
