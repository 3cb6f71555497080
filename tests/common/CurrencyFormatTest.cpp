// Tests of CurrencyFormat: the US fallback, other conventions, and reading its own texts back.
#include "common/CurrencyFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

using namespace tollmark;

namespace {

// The fields not set here keep their defaults, which give groups of three and two decimals: raw
// 12345000 is written as "1.234,50 €". Point and comma trade places with the US format, so a
// parser that assumed US marks would misread these texts.
CurrencyFormat german()
{
    CurrencyFormat f;
    f.symbol = "€";
    f.symbolFirst = false;
    f.spaceBetween = true;
    f.decimalPoint = ",";
    f.thousandsSep = ".";
    f.negative = CurrencyFormat::Negative::LeadingSign;
    return f;
}

} // namespace

TEST(CurrencyFormat, UsFormat)
{
    CurrencyFormat us = CurrencyFormat::us();
    struct Case
    {
        std::int64_t raw;
        const char *text;
    };
    // Raw amounts count ten-thousandths, so 10060 is 1.006 and rounds to $1.01, and 999950 is
    // 99.995, whose carry runs through to $100.00. The sign follows the rounded value: -40 is
    // -0.004, which shows as $0.00 without parentheses.
    for (Case c : {Case{12345000, "$1,234.50"},
                   {-12345000, "($1,234.50)"},
                   {2400, "$0.24"},
                   {125000, "$12.50"},
                   {10060, "$1.01"},
                   {35060, "$3.51"},
                   {0, "$0.00"},
                   {-10000, "($1.00)"},
                   {-40, "$0.00"},
                   {12345678900000, "$1,234,567,890.00"},
                   {999950, "$100.00"}})
        EXPECT_EQ(us.format(Currency::fromRaw(c.raw)), c.text) << c.raw;
}

TEST(CurrencyFormat, RoundTripsItsOwnTexts)
{
    for (const CurrencyFormat &f : {CurrencyFormat::us(), german()}) {
        // Each amount is a multiple of 100, that is whole cents, so two decimals lose nothing and
        // the exact raw value must return. Dividing the maximum by 100 and multiplying again drops
        // its last two digits for the same reason.
        for (std::int64_t r : std::initializer_list<std::int64_t>{
                 0, 100, -100, 12345000, -12345000, 999999900, 10000000000, -5 * 10000,
                 std::numeric_limits<std::int64_t>::max() / 100 * 100}) {
            std::string text = f.format(Currency::fromRaw(r));
            auto back = f.parse(text);
            ASSERT_TRUE(back) << text;
            EXPECT_EQ(back->raw(), r) << text;
        }
    }
}

TEST(CurrencyFormat, OtherConventions)
{
    CurrencyFormat de = german();
    EXPECT_EQ(de.format(Currency::fromRaw(12345000)), "1.234,50 €");
    EXPECT_EQ(de.format(Currency::fromRaw(-12345000)), "-1.234,50 €");
    EXPECT_EQ(de.parse("1.234,50 €")->raw(), 12345000);
    // Parsing keeps digits beyond the two that are written: 12,347 gives 123470, not the rounded
    // 123500. The comma is the decimal mark here, while in the US format it separates groups.
    EXPECT_EQ(de.parse("12,347")->raw(), 123470);
}

TEST(CurrencyFormat, ReadsPlainNumbersAndRejectsGarbage)
{
    CurrencyFormat us = CurrencyFormat::us();
    EXPECT_EQ(us.parse("1.01")->raw(), 10100);
    EXPECT_EQ(us.parse(" -2.5 ")->raw(), -25000);
    EXPECT_EQ(us.parse("1,234")->raw(), 12340000);
    // A leading minus is accepted although this format writes negatives in parentheses.
    EXPECT_EQ(us.parse("-$3.00")->raw(), -30000);
    // Among these are groups of the wrong length (two digits in "$1,23.00", four in "1,2345"),
    // unbalanced or doubled parentheses, a repeated symbol, and two negative marks at once in
    // "(-$1.00)".
    for (const char *bad : {"", "$", "abc", "$1,23.00", "1,2345", "(($1.00))", "($1.00", "$1.00$",
                            "--1", "1.2.3", "(-$1.00)"})
        EXPECT_FALSE(us.parse(bad)) << bad;
}

TEST(CurrencyFormat, CLocaleFallsBackToUs)
{
    // Pins the monetary category, so the result does not depend on a locale set earlier in the
    // process. The C locale defines no currency conventions of its own.
    std::setlocale(LC_MONETARY, "C");
    CurrencyFormat f = CurrencyFormat::fromLocale();
    EXPECT_EQ(f.format(Currency::fromRaw(12345000)), "$1,234.50");
    EXPECT_EQ(f.format(Currency::fromRaw(-12345000)), "($1,234.50)");
}

TEST(CurrencyFormat, EveryConventionFromTheSmallestToTheLargestAmount)
{
    using N = CurrencyFormat::Negative;
    const auto format = [](const char *symbol, bool first, bool space, const char *point,
                           const char *separator, int group, int decimals, N negative) {
        CurrencyFormat f;
        f.symbol = symbol;
        f.symbolFirst = first;
        f.spaceBetween = space;
        f.decimalPoint = point;
        f.thousandsSep = separator;
        f.groupSize = group;
        f.fracDigits = decimals;
        f.negative = negative;
        return f;
    };
    struct Case
    {
        CurrencyFormat format;
        const char *texts[4]; // -1234.5678, 1234.5678, 0.0005, the least amount there is
    } cases[] = {
        // A separator of several bytes (U+202F), the symbol after the number.
        {format("€", false, true, ",", "\u202F", 3, 2, N::LeadingSign),
         {"-1\u202F234,57 €", "1\u202F234,57 €", "0,00 €",
          "-922\u202F337\u202F203\u202F685\u202F477,58 €"}},
        {format("€", true, true, ",", ".", 3, 2, N::SignAfterSymbol),
         {"€- 1.234,57", "€ 1.234,57", "€ 0,00", "€- 922.337.203.685.477,58"}},
        {format("kr", false, true, ",", ".", 3, 0, N::TrailingSign),
         {"1.235 kr-", "1.235 kr", "0 kr", "922.337.203.685.478 kr-"}},
        {format("Rs", true, false, ".", ",", 2, 3, N::LeadingSign),
         {"-Rs12,34.568", "Rs12,34.568", "Rs0.001", "-Rs9,22,33,72,03,68,54,77.581"}},
        {CurrencyFormat::us(), {"($1,234.57)", "$1,234.57", "$0.00", "($922,337,203,685,477.58)"}},
    };
    // Raw 5 is 0.0005: it vanishes at two decimals but rounds up to 0.001 at three. The minimum
    // has no positive counterpart in 64 bits, so its digits cannot come from simply negating it.
    const std::int64_t amounts[] = {-12345678, 12345678, 5,
                                    std::numeric_limits<std::int64_t>::min()};
    for (const Case &c : cases) {
        for (std::size_t i = 0; i < 4; ++i) {
            const Currency amount = Currency::fromRaw(amounts[i]);
            EXPECT_EQ(c.format.format(amount), c.texts[i]);
            // maxLength must cover the bytes of the text, not its characters: U+202F alone takes
            // three in UTF-8. The minimum amount puts this bound to the test with its fifteen
            // whole digits.
            std::string buffer(c.format.maxLength(), '\0');
            char *end = c.format.write(buffer.data(), amount);
            // The text ends at the returned pointer, so the unused rest of the buffer stays out of
            // the comparison.
            EXPECT_EQ(std::string(buffer.data(), end), c.texts[i]);
        }
    }
}

TEST(CurrencyFormat, ReadBackIsWhatTheTextReadsAs)
{
    CurrencyFormat whole = CurrencyFormat::us();
    whole.fracDigits = 0;
    CurrencyFormat four = german();
    four.fracDigits = 4;
    CurrencyFormat three = CurrencyFormat::us();
    three.fracDigits = 3;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    // The small values sit on either side of rounding steps: 49 becomes 0.00 and 50 becomes 0.01
    // at two decimals, as 4999 and 5000 become 0 and 1 without decimals.
    const std::int64_t amounts[] = {
        0,    5,    -5,    49,   50,        -50,        10060, -10060,    12345678,   -12345678,
        4999, 5000, -5000, most, most - 49, most - 100, -most, -most - 1, most - 5000};
    for (const CurrencyFormat &f : {CurrencyFormat::us(), german(), whole, three, four})
        for (std::int64_t raw : amounts) {
            const Currency amount = Currency::fromRaw(raw);
            // Near the limits the rounded text can exceed the range: the maximum ends in 477.5807,
            // which without decimals rounds to 478. Where parse gives no value, readBack must
            // return the amount unchanged.
            EXPECT_EQ(f.readBack(amount), f.parse(f.format(amount)).value_or(amount))
                << raw << " as " << f.format(amount);
        }
}
