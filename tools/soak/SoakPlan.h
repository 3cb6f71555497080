// SoakPlan: the simulated client's script for a long run, and what the log book must hold after it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tollmark {

// One entry of the log book as the soak compares it: the description without the record's
// padding and the amount in ten-thousandths.
struct SoakEntry
{
    std::string description;
    std::int64_t amount = 0;
    friend bool operator==(const SoakEntry &, const SoakEntry &) = default;
};

// One connection of the script, from its GO BASIC to its disconnect.
struct SoakConnection
{
    double online = 0;  // seconds since the client started: on line
    double offline = 0; // and off line again
    // The stays that cost a surcharge, in the order the script makes them, each with the amount
    // its started minutes cost.
    std::vector<SoakEntry> surcharges;
    std::vector<std::string> places; // every GO word visited, in order
};

// The rates the run's settings hold, per hour. Prime and non-prime rates are the same, so what a
// connection costs does not depend on the time of day it falls into.
struct SoakRates
{
    static constexpr std::int64_t Extended = 48000; // 4.80: 0.08 a minute
    static constexpr std::int64_t Premium = 120000; // 12.00: 0.20
    static constexpr std::int64_t CB = 60000;       // 6.00: 0.10
    static constexpr std::int64_t News = 90000;     // 9.00: 0.15
    static constexpr std::int64_t Basic = 60000;    // 6.00
    static constexpr std::int64_t Network = 24000;  // 2.40
    // The rate keys of "Tollmark.Ini", CRLF lines.
    static std::string settings();
};

// The script loops through every place of the client's catalogue, connection after connection,
// until `seconds` have passed, and then ends the client. Stays last 15, 45 or 100 seconds in turn
// (1, 2 and 3 started minutes, each far from the seconds where the count changes), so the amount
// of every stay is known exactly. Every place of the catalogue comes in each round: the "+", "$",
// CB and news areas, areas whose markers lie beyond what the meter reads and areas that cost
// nothing, one area reached straight from another, a forum marked "+", the terminal window and a
// terminal dialog; every other round writes the ribbon in capitals, and one stay in each round is
// spent minimised.
struct SoakPlan
{
    std::string script; // the client's script format
    std::vector<SoakConnection> connections;
    double end = 0;                    // the client's exit, seconds since it started
    std::map<std::string, int> visits; // GO word: how often
};

// How the script spends its time: a steady run as above, or a brisk one for a short pass, whose
// stays all last 12 seconds (one started minute) and whose connections each make one item of the
// round, so that a minute and a half holds three connections and as many kinds of stay.
enum class SoakPace
{
    Steady,
    Brisk,
};

SoakPlan planSoak(double seconds, SoakPace pace = SoakPace::Steady);

// The GO words of the client's catalogue that the plan has no expectation for; empty when the
// plan covers the whole catalogue.
std::vector<std::string> unplannedCatalogueWords();

} // namespace tollmark
