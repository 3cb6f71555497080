// Tests of Currency: conversions, parsing, checked arithmetic and its texts.
#include "common/Currency.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tollmark;

namespace {
// Checks Currency, which holds an amount as a signed 64-bit count of ten-thousandths, so 2.5 is
// raw 25000. Doubles, text and whole units go in through fromReal, parse and units, and the tests
// compare the raw count that comes out. The raw helper builds amounts from a count directly, which
// lets the arithmetic tests start at the very ends of the range. Conversions and arithmetic that
// can fail give a result that tests false, so the tables use -> only on inputs that must succeed.
Currency raw(std::int64_t r)
{
    return Currency::fromRaw(r);
}
} // namespace

TEST(Currency, FromRealRoundsHalfToEven)
{
    struct Case
    {
        double in;
        std::int64_t raw;
    };
    // Ties show the rule: 0.00015 is 1.5 ten-thousandths and 0.00025 is 2.5, and both go to the
    // even 2, while 0.00005 is 0.5 and goes to 0.
    for (Case c : {Case{0.15, 1500},
                   {2.5, 25000},
                   {0.00005, 0},
                   {0.00015, 2},
                   {0.00025, 2},
                   {-0.00015, -2},
                   {3.1, 31000},
                   {12.34567, 123457},
                   {1.006, 10060},
                   {-5, -50000}})
        EXPECT_EQ(Currency::fromReal(c.in)->raw(), c.raw) << c.in;
    EXPECT_FALSE(Currency::fromReal(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(Currency::fromReal(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(Currency::fromReal(1e300));
    EXPECT_FALSE(Currency::fromReal(1e15)); // 1e19 ten-thousandths do not fit
    // 9e14 makes 9e18 ten-thousandths, just under the 64-bit limit of about 9.22e18.
    EXPECT_TRUE(Currency::fromReal(9e14));
}

TEST(Currency, RoundHalfEvenToIntegers)
{
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(-2.5), -2);
    EXPECT_EQ(roundHalfEven(100.5), 100);
    EXPECT_EQ(roundHalfEven(100.6), 101);
    EXPECT_FALSE(roundHalfEven(1e30));
    EXPECT_FALSE(roundHalfEven(std::numeric_limits<double>::quiet_NaN()));
}

TEST(Currency, ParsesPlainDecimalsOnly)
{
    struct Ok
    {
        const char *text;
        std::int64_t raw;
    };
    // Digits beyond the fifth decimal still count: 0.00025 is an exact tie and gives 2, but
    // 0.000250001 lies above the tie and gives 3.
    for (Ok c : {Ok{"0.15", 1500},
                 {"12", 120000},
                 {"-5", -50000},
                 {"  8.95 ", 89500},
                 {"\t10\t", 100000},
                 {"+3", 30000},
                 {".5", 5000},
                 {"5.", 50000},
                 {"0", 0},
                 {"-0", 0},
                 {"12.347", 123470},
                 {"0.00005", 0},
                 {"0.00015", 2},
                 {"0.000151", 2},
                 {"0.00025", 2},
                 {"0.000250001", 3},
                 {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
                 {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min()}})
        EXPECT_EQ(Currency::parse(c.text)->raw(), c.raw) << c.text;
    // The range is not symmetric: 922337203685477.5808 is one ten-thousandth too large, though the
    // same digits with a minus sign are accepted above.
    for (const char *bad :
         {"", "  ", "abc", "1e3", "1,000", "$5", "5$", "1.2.3", "--5", "+-5", "- 5", "5 5", ".",
          "-", "0x10", "922337203685477.5808", "1000000000000000", "12abc"})
        EXPECT_FALSE(Currency::parse(bad)) << bad;
}

TEST(Currency, CheckedArithmeticFailsInsteadOfWrapping)
{
    Currency max = raw(std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(max.plus(raw(1)));
    EXPECT_FALSE(raw(std::numeric_limits<std::int64_t>::min()).minus(raw(1)));
    EXPECT_FALSE(max.times(2));
    EXPECT_EQ(raw(25000).plus(raw(10060))->raw(), 35060);
    EXPECT_EQ(raw(48000).times(3)->raw(), 144000);
    EXPECT_EQ(Currency::units(12)->raw(), 120000);
    // The argument itself fits in 64 bits; it is the scaling by 10000 that would exceed the range
    // about tenfold.
    EXPECT_FALSE(Currency::units(std::numeric_limits<std::int64_t>::max() / 1000));
}

TEST(Currency, PlainTextHasNoTrailingZerosAndReadsBack)
{
    struct Case
    {
        std::int64_t raw;
        const char *text;
    };
    // The minimum is listed because its magnitude has no positive 64-bit counterpart, so the text
    // cannot be made by negating the count.
    for (Case c : {Case{89500, "8.95"},
                   {100000, "10"},
                   {0, "0"},
                   {55000, "5.5"},
                   {-50000, "-5"},
                   {1, "0.0001"},
                   {-1, "-0.0001"},
                   {123470, "12.347"},
                   {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"}}) {
        EXPECT_EQ(raw(c.raw).toPlainText(), c.text);
        EXPECT_EQ(Currency::parse(c.text)->raw(), c.raw);
    }
}

TEST(Currency, Pattern00RoundsHalvesAwayFromZero)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    // Halves differ here from the conversions: 0.125 gives 00.13, where half-to-even would give
    // 00.12. A negative amount that rounds to zero loses its sign, and two integer digits are a
    // minimum, not a limit.
    for (Case c : {Case{"5", "05.00"},
                   {"12.5", "12.50"},
                   {"123.456", "123.46"},
                   {"-1", "-01.00"},
                   {"0.125", "00.13"},
                   {"-0.125", "-00.13"},
                   {"0", "00.00"},
                   {"0.004", "00.00"},
                   {"-0.004", "00.00"},
                   {"0.005", "00.01"},
                   {"99.995", "100.00"},
                   {"1234567", "1234567.00"}})
        EXPECT_EQ(Currency::parse(c.in)->toPattern00(), c.out) << c.in;
}
