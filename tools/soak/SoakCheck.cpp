// SoakCheck: walking the log book connection by connection along the plan.
#include "tools/soak/SoakCheck.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace tollmark {

namespace {

// Renders an entry for the fault messages. Amounts are integers in ten-thousandths, so 12345
// prints as 1.2345 and no digit is lost.
std::string quoted(const SoakEntry &e)
{
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.4f", static_cast<double>(e.amount) / 10000);
    return "\"" + e.description + "\" " + amount;
}

// Takes the entries of one fee (basic or network) at `at`: `nonPrime` then `prime`, each at
// most once, at least one of them; their sum, or nothing when none is there.
std::optional<std::int64_t> takeFee(const std::vector<SoakEntry> &booked, std::size_t &at,
                                    const char *nonPrime, const char *prime)
{
    // Stays empty until an entry matches, so an entry booked with amount 0 still counts as
    // present.
    std::optional<std::int64_t> sum;
    // The order is fixed: if prime comes first, only it is taken and the non-prime entry stays at
    // `at`, where the caller's next comparison meets it.
    for (const char *description : {nonPrime, prime}) {
        if (at < booked.size() && booked[at].description == description) {
            sum = sum.value_or(0) + booked[at].amount;
            ++at;
        }
    }
    return sum;
}

} // namespace

// Walks `booked` with a single cursor that runs on across connections: surcharges first, then the
// two fees. The first mismatch returns at once, since later entries could no longer be assigned to
// a connection.
std::vector<std::string> checkSoak(const SoakPlan &plan, const std::vector<SoakEntry> &booked)
{
    std::vector<std::string> faults;
    std::size_t at = 0;
    for (std::size_t k = 0; k < plan.connections.size(); ++k) {
        const SoakConnection &c = plan.connections[k];
        const std::string where = "connection " + std::to_string(k + 1) + " (seconds " +
                                  std::to_string(std::llround(c.online)) + " to " +
                                  std::to_string(std::llround(c.offline)) + "): ";
        // Returns a copy of the list, so that `return fault(...)` both records the fault and ends
        // checkSoak.
        const auto fault = [&](const std::string &what) {
            faults.push_back(where + what);
            return faults;
        };
        for (const SoakEntry &expected : c.surcharges) {
            if (at >= booked.size())
                return fault("missing " + quoted(expected) + " and everything after it");
            // Surcharges get no leeway, because the plan charges by started minutes: a 45-second
            // stay gives 1.75, rounded to 2, and 2.5 seconds more or less still gives 2.
            if (booked[at] != expected)
                return fault("expected " + quoted(expected) + ", found " + quoted(booked[at]) +
                             " (record " + std::to_string(at + 1) + ")");
            ++at;
        }
        // A length in seconds, whereas `c.online` is the moment the connection begins.
        const double online = c.offline - c.online;
        // Rates are per hour, hence the 3600. For 20 seconds on line, the basic fee must fit 77.5
        // to 82.5 seconds, the network fee 17.5 seconds less 100 units (0.0100) to 23.5 seconds.
        struct Fee
        {
            const char *name;
            const char *nonPrime;
            const char *prime;
            double low;
            double high;
        } fees[] = {
            // The basic fee adds a minute, the network fee nothing that reaches a cent.
            {"basic fee", "Non-Prime Basic Charges", "Prime-Time Basic Charges",
             (online - SoakConnectionLeeway + 60) * SoakRates::Basic / 3600,
             (online + SoakConnectionLeeway + 60) * SoakRates::Basic / 3600},
            {"network fee", "Non-Prime Network Charges", "Prime-Time Network Charges",
             (online - SoakConnectionLeeway) * SoakRates::Network / 3600 - 100,
             (online + SoakConnectionLeeway + 1) * SoakRates::Network / 3600},
        };
        for (const Fee &fee : fees) {
            const std::size_t first = at;
            const std::optional<std::int64_t> sum = takeFee(booked, at, fee.nonPrime, fee.prime);
            if (!sum)
                return fault(std::string("no ") + fee.name +
                             (first < booked.size() ? ", found " + quoted(booked[first])
                                                    : std::string(" at the end")));
            if (const double amount = static_cast<double>(*sum);
                amount < fee.low || amount > fee.high) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "%s of %.4f does not fit %.0f seconds on line (%.4f to %.4f)",
                              fee.name, static_cast<double>(*sum) / 10000, online, fee.low / 10000,
                              fee.high / 10000);
                return fault(text);
            }
        }
    }
    // Reached only when every connection matched, so each leftover entry gets its own line.
    for (; at < booked.size(); ++at)
        faults.push_back("record " + std::to_string(at + 1) + " " + quoted(booked[at]) +
                         " was not made by the script");
    return faults;
}

} // namespace tollmark
