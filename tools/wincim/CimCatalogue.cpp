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
