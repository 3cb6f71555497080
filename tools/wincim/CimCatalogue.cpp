// CimCatalogue: the table of GO words.
#include "tools/wincim/CimCatalogue.h"

#include "common/Text.h"

#include <iterator>

namespace tollmark {

namespace {

using K = CimDestination::Kind;

constexpr CimDestination Table[] = {
    {"BASIC", K::Connect, "", false},
    {"MAIL", K::Area, "Mail Center", false},
    {"QUOTES", K::Area, "Stock Quotes +", true},
    {"IQUEST", K::Area, "Research Library $", true},
    {"CB", K::Area, "CB Simulator", true},
    {"ENS", K::Area, "Executive News", true},
    // Titles at the edges of what an observer reads: 16 characters in all, ending in the marker;
    // both markers, "$" first; past 39 characters with the marker at the 39th, and past 39 with
    // the marker beyond them.
    {"GAMES", K::Area, "Games +", true},
    {"PREMIUM", K::Area, "Premium $ Quotes +", true},
    {"PROFILES", K::Area, "Company Profiles and Reports $ Plus Search", true},
    {"INVESTORS", K::Area, "Investors Forum and Company Analysis +", true},
    {"PCFORUM", K::Document, "PC Forum +", false},
    {"TERMINAL", K::Document, CimTerminalTitle, false},
};

} // namespace

std::optional<CimDestination> CimCatalogue::find(std::string_view word)
{
    const std::string wanted = trimmed(word);
    for (const CimDestination &d : Table)
        if (equalsIgnoringCase(d.word, wanted))
            return d;
    return std::nullopt;
}

const CimDestination *CimCatalogue::begin()
{
    return std::begin(Table);
}
const CimDestination *CimCatalogue::end()
{
    return std::end(Table);
}

} // namespace tollmark
