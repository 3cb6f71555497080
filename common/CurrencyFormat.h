// CurrencyFormat: the system's currency format, for showing amounts and reading them back.
#pragma once

#include "common/Currency.h"

#include <optional>
#include <string>
#include <string_view>

namespace tollmark {

// The monetary conventions of a locale, reduced to what the meter and log windows show:
// symbol and its place, decimal point, grouping of thousands, number of decimals and how a
// negative amount is written. format() and parse() are exact inverses for every amount whose
// decimals fit `fracDigits`; the log window's balance column depends on that.
struct CurrencyFormat
{
    enum class Negative
    {
        Parentheses,
        LeadingSign,
        SignAfterSymbol,
        TrailingSign
    };

    std::string symbol = "$";
    bool symbolFirst = true;   // "$1.00" rather than "1.00 $"
    bool spaceBetween = false; // a blank between symbol and number
    std::string decimalPoint = ".";
    std::string thousandsSep = ",";
    int groupSize = 3; // digits per group; 0 means no grouping
    int fracDigits = 2;
    Negative negative = Negative::Parentheses;

    // The US format the system falls back to where the locale gives none: $1,234.56 and ($1.00).
    static CurrencyFormat us();
    // The format of the process's LC_MONETARY locale (read with localeconv); the US format when
    // that locale has no currency symbol, as the C and POSIX locales have not.
    static CurrencyFormat fromLocale();
    // fromLocale() as read once, on first use, for the whole run.
    static const CurrencyFormat &system();

    // Rounds half away from zero to fracDigits decimals.
    std::string format(Currency amount) const;
    // Writes format(amount) at `out`, which has room for maxLength() bytes, and returns the end of
    // what it wrote: for the many amounts of a log book, without a text made for each.
    char *write(char *out, Currency amount) const;
    std::size_t maxLength() const;
    // What format(amount) reads back as with parse(), found without a text: the amount rounded
    // half away from zero to fracDigits decimals, or the amount itself where the rounded one lies
    // outside the currency range and its text reads as nothing.
    Currency readBack(Currency amount) const;
    // Reads what format() writes, and also a plain decimal number (with this format's decimal
    // point) with or without grouping, symbol or a leading minus. Blanks around are ignored.
    std::optional<Currency> parse(std::string_view text) const;
};

} // namespace tollmark
