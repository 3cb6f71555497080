// CurrencyFormat: locale currency conventions, formatting and reading back.
#include "common/CurrencyFormat.h"

#include <algorithm>
#include <array>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tollmark {

namespace {

// Both loops stop where b meets e, so a text of nothing but blanks gives an empty string. The byte
// 0xA0 counts as a blank beside space and tab.
std::string trimBlanks(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\xA0'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\xA0'))
        --e;
    return std::string(s.substr(b, e - b));
}

// An empty p counts as not found, so a format with an empty symbol takes nothing off and reports
// nothing. A text shorter than p compares unequal and stays as it is.
bool consumePrefix(std::string &s, std::string_view p)
{
    if (p.empty() || s.compare(0, p.size(), p) != 0)
        return false;
    s.erase(0, p.size());
    return true;
}

bool consumeSuffix(std::string &s, std::string_view p)
{
    // The size test must come before the compare: with a text shorter than p the unsigned
    // subtraction would wrap, and compare throws for a start beyond the end.
    if (p.empty() || s.size() < p.size() || s.compare(s.size() - p.size(), p.size(), p) != 0)
        return false;
    s.erase(s.size() - p.size());
    return true;
}

} // namespace

CurrencyFormat CurrencyFormat::us()
{
    return CurrencyFormat{};
}

// Reduces the C library's lconv to the fields kept here. Numeric fields that a locale leaves unset
// hold CHAR_MAX, so the tests against 1 read them as "no", and the range checks below replace them
// with a default.
CurrencyFormat CurrencyFormat::fromLocale()
{
    const std::lconv *lc = std::localeconv();
    if (!lc || !lc->currency_symbol || !*lc->currency_symbol)
        return us();
    CurrencyFormat f;
    f.symbol = lc->currency_symbol;
    f.symbolFirst = lc->p_cs_precedes == 1;
    f.spaceBetween = lc->p_sep_by_space == 1;
    f.decimalPoint =
        (lc->mon_decimal_point && *lc->mon_decimal_point) ? lc->mon_decimal_point : ".";
    f.thousandsSep = lc->mon_thousands_sep ? lc->mon_thousands_sep : "";
    // Just the first byte of mon_grouping counts, so every group gets that one size. Zero,
    // negative values and CHAR_MAX mean no grouping.
    f.groupSize = (lc->mon_grouping && *lc->mon_grouping > 0 && *lc->mon_grouping != CHAR_MAX)
                      ? *lc->mon_grouping
                      : 0;
    if (f.thousandsSep.empty())
        f.groupSize = 0;
    // Currency holds four decimals, so a larger count has nothing to show; it falls back to 2, as
    // does the CHAR_MAX of an unset field.
    f.fracDigits = (lc->frac_digits >= 0 && lc->frac_digits <= 4) ? lc->frac_digits : 2;
    // Positions 1 and 3 and an unset field all end in the default, a minus in front of everything.
    switch (lc->n_sign_posn) {
    case 0:
        f.negative = Negative::Parentheses;
        break;
    case 2:
        f.negative = Negative::TrailingSign;
        break;
    case 4:
        f.negative = Negative::SignAfterSymbol;
        break;
    default:
        f.negative = Negative::LeadingSign;
        break;
    }
    // A decimal point equal to the grouping separator could not be read back.
    if (f.decimalPoint == f.thousandsSep)
        f.groupSize = 0;
    return f;
}

const CurrencyFormat &CurrencyFormat::system()
{
    // A later change of the process's locale has no effect here, so the locale must be set before
    // the first call.
    static const CurrencyFormat format = fromLocale();
    return format;
}

std::size_t CurrencyFormat::maxLength() const
{
    // Sign or parentheses, symbol, a sign beside it and a blank; 20 digits with 19 separators; the
    // decimal point and at most 4 decimals.
    return 4 + symbol.size() + 20 + 19 * thousandsSep.size() + decimalPoint.size() + 4;
}

std::string CurrencyFormat::format(Currency amount) const
{
    char onStack[128];
    std::string onHeap;
    char *text = onStack;
    // The US format needs 4 + 1 + 20 + 19 + 1 + 4 = 49 bytes, well within the stack buffer; only
    // long symbols or separators take the heap. maxLength() has to stay an upper bound of what
    // write() puts out, because write() checks no end.
    if (maxLength() > sizeof onStack) {
        onHeap.resize(maxLength());
        text = onHeap.data();
    }
    return std::string(text, write(text, amount));
}

namespace {

// A magnitude in ten-thousandths rounded, half away from zero, to `Decimals` decimals and split
// into its whole part and its decimals. With the decimals known when compiled, the divisions
// become multiplications: the grid and the export show two amounts for every record.
template <int Decimals>
void splitRounded(std::uint64_t magnitude, std::uint64_t &whole, std::uint64_t &frac)
{
    constexpr std::uint64_t divisor =
        std::array<std::uint64_t, 5>{10000, 1000, 100, 10, 1}[Decimals];
    constexpr std::uint64_t scale = 10000 / divisor;
    std::uint64_t q = magnitude / divisor;
    // Rounding before the split lets a carry run into the whole part. With two decimals 9.9960 is
    // 99960: q is 999, the rest 60 is at least half of 100, so q becomes 1000, which gives whole
    // 10 and frac 0.
    if (divisor > 1 && (magnitude % divisor) * 2 >= divisor)
        ++q;
    whole = q / scale;
    frac = q % scale;
}

// Symbols and separators are a few bytes: copied in place, without a call.
char *put(char *out, std::string_view text)
{
    for (char c : text)
        *out++ = c;
    return out;
}

} // namespace

char *CurrencyFormat::write(char *out, Currency amount) const
{
    // fracDigits is a public field that can be set to anything; the clamp keeps the index inside
    // the table of five functions below.
    const int decimals = std::clamp(fracDigits, 0, 4);
    const std::int64_t raw = amount.raw();
    // Negating as unsigned also works for the smallest 64-bit amount, whose magnitude 2^63 does
    // not fit a signed number.
    const std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    constexpr void (*split[])(std::uint64_t, std::uint64_t &, std::uint64_t &) = {
        splitRounded<0>, splitRounded<1>, splitRounded<2>, splitRounded<3>, splitRounded<4>};
    std::uint64_t whole = 0, frac = 0;
    split[decimals](magnitude, whole, frac);

    // Uses up whole and frac by dividing them down to zero, so it can run just once for an amount,
    // and whatever depends on them must be worked out before.
    const auto putNumber = [&] {
        char digits[20]; // the whole part: the most a 64-bit number has
        std::size_t count = 0;
        // Digits fill the buffer from its right end; testing after the first digit makes an amount
        // below one unit show "0".
        do
            digits[sizeof digits - ++count] = static_cast<char>('0' + whole % 10);
        while ((whole /= 10) > 0);
        const char *first = digits + sizeof digits - count;
        // Without grouping the group is the whole number, so lead becomes count and the loop below
        // does not run. With groups of 3, 1234567 has count 7 and lead 1, giving "1,234,567";
        // 123456 leaves lead 0, which is raised to 3 so that no separator comes first.
        const std::size_t group = groupSize > 0 ? static_cast<std::size_t>(groupSize) : count;
        std::size_t lead = count % group;
        if (lead == 0)
            lead = group;
        out = put(out, std::string_view(first, lead));
        for (std::size_t at = lead; at < count; at += group) {
            out = put(out, thousandsSep);
            out = put(out, std::string_view(first + at, group));
        }
        if (decimals > 0) {
            out = put(out, decimalPoint);
            // Steps over the decimals first and fills them backwards. The loop runs for each
            // decimal even when frac is already 0, so frac 5 with two decimals gives "05".
            out += decimals;
            for (int i = 1; i <= decimals; ++i, frac /= 10)
                out[-i] = static_cast<char>('0' + frac % 10);
        }
    };

    // An amount that rounds to zero shows no sign: -0.0040 with two decimals is "$0.00" in the US
    // format, not "($0.00)". This must be settled before putNumber clears whole and frac.
    const bool negativeShown = raw < 0 && (whole != 0 || frac != 0);
    const bool signBySymbol = negativeShown && negative == Negative::SignAfterSymbol;
    if (negativeShown && negative == Negative::Parentheses)
        *out++ = '(';
    else if (negativeShown && negative == Negative::LeadingSign)
        *out++ = '-';
    if (symbolFirst) {
        out = put(out, symbol);
        if (signBySymbol)
            *out++ = '-';
        if (spaceBetween)
            *out++ = ' ';
        putNumber();
    } else {
        putNumber();
        if (spaceBetween)
            *out++ = ' ';
        if (signBySymbol)
            *out++ = '-';
        out = put(out, symbol);
    }
    if (negativeShown && negative == Negative::Parentheses)
        *out++ = ')';
    else if (negativeShown && negative == Negative::TrailingSign)
        *out++ = '-';
    return out;
}

Currency CurrencyFormat::readBack(Currency amount) const
{
    constexpr std::array<std::uint64_t, 5> divisors{10000, 1000, 100, 10, 1};
    const std::uint64_t divisor = divisors[static_cast<std::size_t>(std::clamp(fracDigits, 0, 4))];
    const std::int64_t raw = amount.raw();
    const std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    // The same rounding as splitRounded. The two must change together, or this result would differ
    // from what parse() makes of the written text.
    std::uint64_t q = magnitude / divisor;
    if ((magnitude % divisor) * 2 >= divisor && divisor > 1)
        ++q;
    // The text's number is read as a magnitude first: one beyond the largest amount reads as
    // nothing, whatever its sign.
    if (q > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / divisor)
        return amount;
    // The check above keeps q * divisor within the signed range, so neither the cast nor the
    // negation can overflow.
    const auto rounded = static_cast<std::int64_t>(q * divisor);
    return Currency::fromRaw(raw < 0 ? -rounded : rounded);
}

// Peels the text from the outside in: parentheses, a minus at either end, the symbol, then a minus
// that stood beside the symbol. Each may mark the amount negative, but a second mark fails, so
// "(-5)" reads as nothing. What remains is ungrouped and handed to Currency::parse.
std::optional<Currency> CurrencyFormat::parse(std::string_view input) const
{
    std::string s = trimBlanks(input);
    bool negativeSeen = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        negativeSeen = true;
        s = trimBlanks(std::string_view(s).substr(1, s.size() - 2));
    }
    if (consumePrefix(s, "-")) {
        if (negativeSeen)
            return std::nullopt;
        negativeSeen = true;
    }
    if (consumeSuffix(s, "-")) {
        if (negativeSeen)
            return std::nullopt;
        negativeSeen = true;
    }
    s = trimBlanks(s);
    if (consumePrefix(s, symbol) || consumeSuffix(s, symbol))
        s = trimBlanks(s);
    // In "$-5.00" the minus reaches the front only once the symbol is gone, so the earlier checks
    // could not see it.
    if (consumePrefix(s, "-") || consumeSuffix(s, "-")) { // sign next to the symbol
        if (negativeSeen)
            return std::nullopt;
        negativeSeen = true;
        s = trimBlanks(s);
    }
    // Translate to the plain form: grouping separators only between digits of the whole part.
    std::string plain;
    // Without a decimal point the whole text is the whole part. A second point stays in fracPart
    // and fails the digit check below.
    std::size_t point = decimalPoint.empty() ? std::string::npos : s.find(decimalPoint);
    std::string wholePart = s.substr(0, point);
    std::string fracPart = point == std::string::npos ? "" : s.substr(point + decimalPoint.size());
    if (groupSize > 0 && !thousandsSep.empty() &&
        wholePart.find(thousandsSep) != std::string::npos) {
        // Every group after the first must have exactly groupSize digits.
        std::size_t pos = 0, first = wholePart.find(thousandsSep);
        // The first group has 1 to groupSize digits: ",234" and "1234,567" both fail.
        if (first == 0 || first > static_cast<std::size_t>(groupSize))
            return std::nullopt;
        std::string digits = wholePart.substr(0, first);
        pos = first;
        // Each round takes the digits between one separator and the next, or the end: "1,234,567"
        // collects "1", "234", "567", while "1,23" fails on its short group.
        while (pos != std::string::npos) {
            std::size_t next = wholePart.find(thousandsSep, pos + thousandsSep.size());
            std::string group = wholePart.substr(
                pos + thousandsSep.size(),
                next == std::string::npos ? std::string::npos : next - pos - thousandsSep.size());
            if (group.size() != static_cast<std::size_t>(groupSize))
                return std::nullopt;
            digits += group;
            pos = next;
        }
        wholePart = digits;
    }
    // Currency::parse accepts a sign and blanks of its own, so without this check "-+5" would pass
    // as -5.
    for (char c : wholePart + fracPart)
        if (c < '0' || c > '9')
            return std::nullopt;
    plain = wholePart;
    if (point != std::string::npos)
        plain += "." + fracPart;
    auto value = Currency::parse(plain);
    if (!value)
        return std::nullopt;
    // The value was read without a sign, so it is at most the largest amount and subtracting it
    // from zero cannot overflow.
    if (negativeSeen)
        return Currency().minus(*value);
    return value;
}

} // namespace tollmark
