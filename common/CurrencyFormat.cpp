// CurrencyFormat: locale currency conventions, formatting and reading back.
#include "common/CurrencyFormat.h"

#include <climits>
#include <clocale>
#include <cstdint>

namespace tollmark {

namespace {

std::string trimBlanks(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\xA0'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\xA0'))
        --e;
    return std::string(s.substr(b, e - b));
}

bool consumePrefix(std::string &s, std::string_view p)
{
    if (p.empty() || s.compare(0, p.size(), p) != 0)
        return false;
    s.erase(0, p.size());
    return true;
}

bool consumeSuffix(std::string &s, std::string_view p)
{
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
    f.groupSize = (lc->mon_grouping && *lc->mon_grouping > 0 && *lc->mon_grouping != CHAR_MAX)
                      ? *lc->mon_grouping
                      : 0;
    if (f.thousandsSep.empty())
        f.groupSize = 0;
    f.fracDigits = (lc->frac_digits >= 0 && lc->frac_digits <= 4) ? lc->frac_digits : 2;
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
    static const CurrencyFormat format = fromLocale();
    return format;
}

std::string CurrencyFormat::format(Currency amount) const
{
    std::int64_t raw = amount.raw();
    std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    std::uint64_t divisor = 1;
    for (int i = fracDigits; i < 4; ++i)
        divisor *= 10;
    std::uint64_t q = magnitude / divisor;
    if (divisor > 1 && (magnitude % divisor) * 2 >= divisor)
        ++q;
    std::uint64_t scale = 1;
    for (int i = 0; i < fracDigits; ++i)
        scale *= 10;
    std::string whole = std::to_string(q / scale);
    if (groupSize > 0) {
        std::string grouped;
        int count = 0;
        for (auto it = whole.rbegin(); it != whole.rend(); ++it) {
            if (count == groupSize) {
                grouped.insert(0, thousandsSep);
                count = 0;
            }
            grouped.insert(grouped.begin(), *it);
            ++count;
        }
        whole = grouped;
    }
    std::string number = whole;
    if (fracDigits > 0) {
        std::string frac = std::to_string(q % scale);
        frac.insert(0, static_cast<std::size_t>(fracDigits) - frac.size(), '0');
        number += decimalPoint + frac;
    }
    bool negativeShown = raw < 0 && q != 0;
    std::string sep = spaceBetween ? " " : "";
    std::string sym = symbol;
    if (negativeShown && negative == Negative::SignAfterSymbol)
        sym = symbolFirst ? sym + "-" : "-" + sym;
    std::string text = symbolFirst ? sym + sep + number : number + sep + sym;
    if (!negativeShown)
        return text;
    switch (negative) {
    case Negative::Parentheses:
        return "(" + text + ")";
    case Negative::LeadingSign:
        return "-" + text;
    case Negative::TrailingSign:
        return text + "-";
    case Negative::SignAfterSymbol:
        return text;
    }
    return text;
}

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
    if (consumePrefix(s, "-") || consumeSuffix(s, "-")) { // sign next to the symbol
        if (negativeSeen)
            return std::nullopt;
        negativeSeen = true;
        s = trimBlanks(s);
    }
    // Translate to the plain form: grouping separators only between digits of the whole part.
    std::string plain;
    std::size_t point = decimalPoint.empty() ? std::string::npos : s.find(decimalPoint);
    std::string wholePart = s.substr(0, point);
    std::string fracPart = point == std::string::npos ? "" : s.substr(point + decimalPoint.size());
    if (groupSize > 0 && !thousandsSep.empty() &&
        wholePart.find(thousandsSep) != std::string::npos) {
        // Every group after the first must have exactly groupSize digits.
        std::size_t pos = 0, first = wholePart.find(thousandsSep);
        if (first == 0 || first > static_cast<std::size_t>(groupSize))
            return std::nullopt;
        std::string digits = wholePart.substr(0, first);
        pos = first;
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
    for (char c : wholePart + fracPart)
        if (c < '0' || c > '9')
            return std::nullopt;
    plain = wholePart;
    if (point != std::string::npos)
        plain += "." + fracPart;
    auto value = Currency::parse(plain);
    if (!value)
        return std::nullopt;
    if (negativeSeen)
        return Currency().minus(*value);
    return value;
}

} // namespace tollmark
