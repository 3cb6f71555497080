// Tests of the text rules: prefix, position, middle part, trimming, case, NUL-ended buffers.
#include "common/Text.h"

#include <gtest/gtest.h>

using namespace tollmark;

// Pins the text helpers with literal inputs and exact results. Positions count from 1 and 0 means
// not found, so middle takes its start in the same numbering that positionOf returns.
TEST(Text, PrefixAndPosition)
{
    EXPECT_TRUE(startsWith("Disconnect", "Disconnect"));
    EXPECT_TRUE(startsWith("Disconnected", "Disconnect"));
    EXPECT_FALSE(startsWith("disconnect", "Disconnect"));
    EXPECT_FALSE(startsWith("Dis", "Disconnect"));
    EXPECT_TRUE(startsWith("", ""));
    EXPECT_EQ(positionOf("Service: Stock Quotes +", "+"), 23u);
    EXPECT_EQ(positionOf("abc", "x"), 0u);
    EXPECT_EQ(positionOf("abcabc", "bc"), 2u);
    // An empty search text is found at position 1, even in an empty text.
    EXPECT_EQ(positionOf("abc", ""), 1u);
    EXPECT_EQ(positionOf("", ""), 1u);
}

TEST(Text, MiddleIsCutShortByTheEnd)
{
    // The length may overshoot: 23 characters are asked for from position 10, but only 14 remain.
    EXPECT_EQ(middle("Service: Stock Quotes +", 10, 23), "Stock Quotes +");
    EXPECT_EQ(middle("abcdef", 2, 3), "bcd");
    EXPECT_EQ(middle("abcdef", 6, 10), "f");
    EXPECT_EQ(middle("abcdef", 7, 1), "");
    EXPECT_EQ(middle("abcdef", 3), "cdef");
    // A start of 0 gives the same as 1, with the full count.
    EXPECT_EQ(middle("abc", 0, 2), "ab");
}

TEST(Text, TrimmingAndCase)
{
    EXPECT_EQ(trimmed("  a b  "), "a b");
    EXPECT_EQ(trimmedLeft("  a "), "a ");
    EXPECT_EQ(trimmedRight("  a "), "  a");
    EXPECT_EQ(trimmed("\ta\t"), "\ta\t"); // only blanks, as the classic Trim
    EXPECT_EQ(trimmed("   "), "");
    EXPECT_EQ(upperCased(" cis  "), " CIS  ");
    EXPECT_TRUE(
        equalsIgnoringCase("compuserve information manager", "Compuserve Information Manager"));
    EXPECT_FALSE(equalsIgnoringCase("abc", "abcd"));
    EXPECT_TRUE(startsWithIgnoringCase("TALLY.LG4", "tally"));
    // The explicit length 7 keeps the NUL and what follows in the string; without it the
    // constructor would stop at "abc".
    EXPECT_EQ(textBeforeNul(std::string("abc\0def", 7)), "abc");
    EXPECT_EQ(textBeforeNul("abc"), "abc");
}
