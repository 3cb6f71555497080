// Currency: money as a signed 64-bit count of ten-thousandths of the currency unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tollmark {

// Every rate, limit, fee and log amount is a Currency. Arithmetic is checked: an operation whose
// result does not fit answers std::nullopt instead of wrapping, and the caller decides what the
// failure means for it (a skipped setting, a refused entry, a full gauge).
class Currency
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t raw) { return Currency(raw); }
    // Whole units, for literals in code and tests: Currency::units(12) is 12.0000.
    static std::optional<Currency> units(std::int64_t whole);
    // Nearest ten-thousandth, halves to the even neighbour; NaN, infinities and values beyond the
    // range fail.
    static std::optional<Currency> fromReal(double value);

    // A plain decimal number: optional blanks, an optional sign, digits with at most one '.',
    // optional blanks ("12", "0.15", " -5 ", ".5", "5."). Digits past the fourth decimal round half
    // to even. Anything else (empty text, letters, exponents, grouping, currency signs) fails.
    static std::optional<Currency> parse(std::string_view text);

    constexpr std::int64_t raw() const { return m_raw; }
    double toReal() const { return static_cast<double>(m_raw) / Scale; }
    constexpr bool isZero() const { return m_raw == 0; }

    std::optional<Currency> plus(Currency other) const;
    std::optional<Currency> minus(Currency other) const;
    std::optional<Currency> times(std::int64_t factor) const;

    // Plain decimal text: no currency sign, no grouping, no trailing zeros ("8.95", "10", "0",
    // "5.5", "-0.0001"). parse() reads it back exactly.
    std::string toPlainText() const;
    // The "00.00" pattern: at least two integer digits and exactly two decimals, halves rounded
    // away from zero ("05.00", "-01.00", "00.13", "123.46"). A value that rounds to zero has no
    // sign.
    std::string toPattern00() const;

    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    constexpr explicit Currency(std::int64_t raw) : m_raw(raw) {}
    std::int64_t m_raw = 0;
};

// Rounds a real number to the nearest integer with halves to the even neighbour (2.5 gives 2,
// 3.5 gives 4); fails for NaN, infinities and values outside the 64-bit range.
std::optional<std::int64_t> roundHalfEven(double value);

} // namespace tollmark
