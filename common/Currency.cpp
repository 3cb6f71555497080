// Currency: checked arithmetic, conversions and the plain and "00.00" texts.
#include "common/Currency.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tollmark {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Magnitude as text with exactly `decimals` decimals, rounded half away from zero from the
// ten-thousandths; returns the digits and whether anything but zeros remained.
std::string fixedDecimals(std::uint64_t magnitude, int decimals, bool &nonZero)
{
    std::uint64_t divisor = 1;
    for (int i = decimals; i < 4; ++i)
        divisor *= 10;
    std::uint64_t q = magnitude / divisor;
    std::uint64_t r = magnitude % divisor;
    if (divisor > 1 && r * 2 >= divisor)
        ++q;
    nonZero = q != 0;
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    std::string whole = std::to_string(q / scale);
    if (decimals == 0)
        return whole;
    std::string frac = std::to_string(q % scale);
    frac.insert(0, static_cast<std::size_t>(decimals) - frac.size(), '0');
    return whole + "." + frac;
}

} // namespace

std::optional<Currency> Currency::units(std::int64_t whole)
{
    return Currency(Scale).times(whole);
}

std::optional<Currency> Currency::fromReal(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Round the real number as its shortest decimal text reads, so that a value the user sees as
    // an exact half (0.00005) is a half, not whatever its binary approximation happens to be.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        return std::nullopt;
    return parse(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

std::optional<std::int64_t> roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    double r = std::nearbyint(value);
    if (r < -9.2233720368547758e18 || r >= 9.2233720368547758e18)
        return std::nullopt;
    return static_cast<std::int64_t>(r);
}

std::optional<Currency> Currency::parse(std::string_view text)
{
    std::size_t i = 0, n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    while (n > i && isBlank(text[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as an unsigned magnitude in ten-thousandths, with one guard digit and a sticky
    // flag for the digits past it, so the fourth decimal rounds half to even exactly.
    std::uint64_t magnitude = 0;
    int decimals = 0;
    bool seenPoint = false, anyDigit = false;
    int guard = -1;
    bool sticky = false;
    constexpr std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    for (; i < n; ++i) {
        char c = text[i];
        if (c == '.') {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        anyDigit = true;
        int d = c - '0';
        if (seenPoint && decimals >= 4) {
            if (guard < 0)
                guard = d;
            else if (d != 0)
                sticky = true;
            continue;
        }
        if (magnitude > (limit - static_cast<std::uint64_t>(d)) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(d);
        if (seenPoint)
            ++decimals;
    }
    if (!anyDigit)
        return std::nullopt;
    for (; decimals < 4; ++decimals) {
        if (magnitude > limit / 10)
            return std::nullopt;
        magnitude *= 10;
    }
    if (guard > 5 || (guard == 5 && (sticky || (magnitude & 1))))
        ++magnitude;
    if (magnitude > limit || (!negative && magnitude == limit))
        return std::nullopt;
    if (negative)
        return Currency(magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                           : -static_cast<std::int64_t>(magnitude));
    return Currency(static_cast<std::int64_t>(magnitude));
}

std::optional<Currency> Currency::plus(Currency other) const
{
    std::int64_t r;
    if (__builtin_add_overflow(m_raw, other.m_raw, &r))
        return std::nullopt;
    return Currency(r);
}

std::optional<Currency> Currency::minus(Currency other) const
{
    std::int64_t r;
    if (__builtin_sub_overflow(m_raw, other.m_raw, &r))
        return std::nullopt;
    return Currency(r);
}

std::optional<Currency> Currency::times(std::int64_t factor) const
{
    std::int64_t r;
    if (__builtin_mul_overflow(m_raw, factor, &r))
        return std::nullopt;
    return Currency(r);
}

std::string Currency::toPlainText() const
{
    std::uint64_t magnitude =
        m_raw < 0 ? 0 - static_cast<std::uint64_t>(m_raw) : static_cast<std::uint64_t>(m_raw);
    std::string text = std::to_string(magnitude / Scale);
    std::uint64_t frac = magnitude % Scale;
    if (frac != 0) {
        std::string digits = std::to_string(frac);
        digits.insert(0, 4 - digits.size(), '0');
        while (digits.back() == '0')
            digits.pop_back();
        text += "." + digits;
    }
    return m_raw < 0 ? "-" + text : text;
}

std::string Currency::toPattern00() const
{
    std::uint64_t magnitude =
        m_raw < 0 ? 0 - static_cast<std::uint64_t>(m_raw) : static_cast<std::uint64_t>(m_raw);
    bool nonZero = false;
    std::string text = fixedDecimals(magnitude, 2, nonZero);
    if (text.size() < 5) // "d.dd" needs a second integer digit
        text.insert(0, 5 - text.size(), '0');
    return (m_raw < 0 && nonZero) ? "-" + text : text;
}

} // namespace tollmark
