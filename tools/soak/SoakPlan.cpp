// SoakPlan: rounds through the client's catalogue, cut into connections, with what each stay costs.
#include "tools/soak/SoakPlan.h"

#include "tools/wincim/CimCatalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace tollmark {

namespace {

// Where the script goes, and what the meter books for a stay there (nothing when the description
// is empty). Written down from the client's catalogue and the meter's rules, not taken from
// either: the soak checks the two against each other.
struct Place
{
    const char *word;
    const char *description;
    std::int64_t rate;
};

constexpr std::array<Place, 12> Places = {{
    {"BASIC", "", 0}, // connects: every connection begins with it
    {"QUOTES", "Stock Quotes +", SoakRates::Extended},
    {"IQUEST", "Research Library $", SoakRates::Premium},
    {"CB", "CB Simulator", SoakRates::CB},
    {"ENS", "Executive News Service", SoakRates::News},
    {"GAMES", "Games +", SoakRates::Extended},
    {"PREMIUM", "Premium $ Quotes +", SoakRates::Extended}, // "+" wins over "$"
    // The meter reads 39 characters of the title: the "$" is the last of them.
    {"PROFILES", "Company Profiles and Reports $", SoakRates::Premium},
    {"INVESTORS", "", 0}, // its "+" lies beyond the 39 characters
    {"MAIL", "", 0},      // a Leave button, but basic services
    {"PCFORUM", "PC Forum +", SoakRates::Extended},
    {"TERMINAL", "", 0}, // metered by hand, and nobody presses Start
}};

const Place &place(const std::string &word)
{
    return *std::find_if(Places.begin(), Places.end(),
                         [&](const Place &p) { return word == p.word; });
}

constexpr double ConnectDelay = 1; // the client's default
constexpr double Gap = 3;          // between two stays, and before the disconnect
constexpr std::array<double, 3> SteadyStays = {15, 45, 100};
// Long enough for the items that act during a stay (the ENS stay minimises at 5 s and restores at
// 10 s), far from the 30 seconds where the count of started minutes changes.
constexpr std::array<double, 1> BriskStays = {12};

std::string seconds(double at)
{
    return std::to_string(std::llround(at));
}

// Started minutes of a stay of `stay` seconds: 1 + stay / 60, to the nearest whole number.
std::int64_t startedMinutes(double stay)
{
    return std::llround(1 + stay / 60);
}

// One item of a round: how long it lasts, given the stays it takes in turn, and the script lines
// and expectations it makes from `at` on.
struct Item
{
    int stays; // stays it takes
    std::function<double(const std::vector<double> &stays)> length;
    std::function<void(double at, const std::vector<double> &stays,
                       const std::function<void(double, const std::string &)> &line,
                       const std::function<void(const std::string &word, double stay)> &visit)>
        play;
};

std::vector<Item> round()
{
    using Line = std::function<void(double, const std::string &)>;
    using Visit = std::function<void(const std::string &, double)>;
    const auto one = [](const std::vector<double> &d) { return d[0]; };
    const auto area = [one](const char *word) {
        return Item{
            1, one,
            [word](double at, const std::vector<double> &d, const Line &line, const Visit &visit) {
                line(at, std::string("go ") + word);
                line(at + d[0], "leave");
                visit(word, d[0]);
            }};
    };
    return {
        area("CB"),
        // Minimised for a while, which hides the meter window.
        {1, one,
         [](double at, const std::vector<double> &d, const Line &line, const Visit &visit) {
             line(at, "go ENS");
             line(at + 5, "minimize");
             line(at + 10, "restore");
             line(at + d[0], "leave");
             visit("ENS", d[0]);
         }},
        // Straight from one area to the next: the first ends at once, the second begins after
        // the connect delay.
        {2, [](const std::vector<double> &d) { return d[0] + ConnectDelay + d[1]; },
         [](double at, const std::vector<double> &d, const Line &line, const Visit &visit) {
             line(at, "go QUOTES");
             line(at + d[0], "go IQUEST");
             line(at + d[0] + ConnectDelay + d[1], "leave");
             visit("QUOTES", d[0]);
             visit("IQUEST", d[1]);
         }},
        area("GAMES"),
        area("PREMIUM"),
        area("PROFILES"),
        area("INVESTORS"),
        // A terminal dialog inside an area: the meter grows its buttons until the dialog goes.
        {1, [](const std::vector<double> &d) { return d[0] + 3; },
         [](double at, const std::vector<double> &d, const Line &line, const Visit &visit) {
             line(at, "go MAIL");
             line(at + 2, "dialog Terminal Settings");
             line(at + 2 + d[0], "close-dialog Terminal Settings");
             line(at + 3 + d[0], "leave");
             visit("MAIL", d[0]);
         }},
        {1, one,
         [](double at, const std::vector<double> &d, const Line &line, const Visit &visit) {
             line(at, "go PCFORUM");
             line(at + d[0], "close PC Forum +");
             visit("PCFORUM", d[0]);
         }},
        {1, one,
         [](double at, const std::vector<double> &d, const Line &line, const Visit &visit) {
             line(at, "go TERMINAL");
             line(at + d[0], "close Terminal Emulation");
             visit("TERMINAL", d[0]);
         }},
    };
}

constexpr int SteadyItemsPerConnection = 4;
constexpr int BriskItemsPerConnection = 1;

} // namespace

std::string SoakRates::settings()
{
    const auto amount = [](std::int64_t units) {
        return std::to_string(units / 10000) + "." + std::to_string(units / 100 % 100 / 10) +
               std::to_string(units / 100 % 10);
    };
    return "Extended-Rate=" + amount(Extended) + "\r\nPremium-Rate=" + amount(Premium) +
           "\r\nCB-Rate=" + amount(CB) + "\r\nNews-Rate=" + amount(News) +
           "\r\nBasic-Prime=" + amount(Basic) + "\r\nBasic-off=" + amount(Basic) +
           "\r\nNetwork-Prime=" + amount(Network) + "\r\nNetwork-off=" + amount(Network) + "\r\n";
}

SoakPlan planSoak(double length, SoakPace pace)
{
    const bool brisk = pace == SoakPace::Brisk;
    const std::vector<double> stays =
        brisk ? std::vector<double>(BriskStays.begin(), BriskStays.end())
              : std::vector<double>(SteadyStays.begin(), SteadyStays.end());
    const int itemsPerConnection = brisk ? BriskItemsPerConnection : SteadyItemsPerConnection;
    SoakPlan plan;
    const std::vector<Item> items = round();
    const auto line = [&plan](double at, const std::string &action) {
        plan.script += seconds(at) + " " + action + "\n";
    };
    std::size_t next = 0;   // item of the round
    std::size_t stay = 0;   // stays taken so far
    std::size_t rounds = 0; // rounds begun
    double at = 1;          // the client has its windows up by then
    const auto staysOf = [&](const Item &item) {
        std::vector<double> d;
        for (int k = 0; k < item.stays; ++k)
            d.push_back(stays[(stay + k) % stays.size()]);
        return d;
    };
    // Whether the next item fits into a connection that reaches it at `from`.
    const auto fits = [&](double from) {
        return from + items[next].length(staysOf(items[next])) + Gap <= length;
    };
    while (fits(at + Gap)) {
        SoakConnection connection;
        line(at, "go BASIC");
        connection.online = at + ConnectDelay;
        connection.places.push_back("BASIC");
        ++plan.visits["BASIC"];
        at += Gap;
        for (int n = 0; n < itemsPerConnection && fits(at); ++n) {
            const Item &item = items[next];
            const std::vector<double> d = staysOf(item);
            if (next == 0) // a round begins: every other one with the ribbon in capitals
                line(at, rounds++ % 2 ? "ribbon-case upper" : "ribbon-case normal");
            item.play(at, d, line, [&](const std::string &word, double s) {
                const Place &p = place(word);
                if (*p.description)
                    connection.surcharges.push_back(
                        {p.description, startedMinutes(s) * p.rate / 60});
                connection.places.push_back(word);
                ++plan.visits[word];
            });
            at += item.length(d) + Gap;
            stay += d.size();
            next = (next + 1) % items.size();
        }
        line(at, "disconnect");
        connection.offline = at;
        plan.connections.push_back(connection);
        at += 5;
    }
    plan.end = at;
    line(at, "exit");
    return plan;
}

std::vector<std::string> unplannedCatalogueWords()
{
    std::vector<std::string> missing;
    for (const CimDestination *d = CimCatalogue::begin(); d != CimCatalogue::end(); ++d) {
        const std::string word(d->word);
        if (std::none_of(Places.begin(), Places.end(),
                         [&](const Place &p) { return word == p.word; }))
            missing.push_back(word);
    }
    return missing;
}

} // namespace tollmark
