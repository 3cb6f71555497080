// Tests of the escaping that keeps other programs' texts from reaching a terminal raw.
#include "platform/desktop/VisibleText.h"

#include <gtest/gtest.h>

using namespace tollmark;

TEST(VisibleTextTest, ControlCharactersAndBrokenUtf8AreShownEscaped)
{
    struct Case
    {
        std::string in;
        bool quote;
        const char *out;
    } cases[] = {
        {"Compuserve Information Manager", false, "Compuserve Information Manager"},
        {"Caf\xC3\xA9 \xE2\x82\xAC 12,50", false, "Caf\xC3\xA9 \xE2\x82\xAC 12,50"},
        {"a\nb\rc\td\\e", false, "a\\nb\\rc\\td\\\\e"},
        {"\x1b]0;title\x07", false, "\\x1B]0;title\\x07"},
        {std::string("nul\0x", 5), false, "nul\\x00x"},
        {"del\x7f", false, "del\\x7F"},
        {"c1 \xC2\x9B"
         "2J",
         false, "c1 \\xC2\\x9B2J"}, // U+009B, the one-character CSI
        {"raw \x9b"
         "2J",
         false, "raw \\x9B2J"},                      // not UTF-8 at all
        {"cut \xE2\x82", false, "cut \\xE2\\x82"},   // a sequence cut short
        {"long \xC0\xAF", false, "long \\xC0\\xAF"}, // an overlong form
        {"\xEF\xBB\xBF"
         "0 go",
         false, "\\xEF\\xBB\\xBF0 go"}, // a byte-order mark, invisible on a terminal
        {"say \"hi\"", false, "say \"hi\""},
        {"say \"hi\"", true, "say \\\"hi\\\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VisibleText::escaped(c.in, c.quote), c.out) << c.out;
}
