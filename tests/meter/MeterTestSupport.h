// MeterTestSupport: reading back what the meter booked, for the meter's tests.
#pragma once

#include "common/Text.h"
#include "logbook/LogBook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tollmark {

// One booked entry as a test compares it: the description without the record's padding and the
// amount in ten-thousandths.
struct Booked
{
    std::string description;
    std::int64_t amount = 0;
    friend bool operator==(const Booked &, const Booked &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Booked &b)
    {
        return out << '"' << b.description << "\" " << b.amount;
    }
};

// The entries of "Tally.lg4" in `folder`, in order.
inline std::vector<Booked> bookedIn(const std::filesystem::path &folder)
{
    const Expected<std::vector<DecodedLogRecord>> records =
        LogBook(folder, CurrentLogName).readAll();
    EXPECT_TRUE(records.ok()) << records.message();
    std::vector<Booked> out;
    for (const DecodedLogRecord &r : records.valueOr({}))
        out.push_back({trimmedRight(r.record.Description), r.record.Amount.raw()});
    return out;
}

// The connection entries that follow the surcharges: basic before network, non-prime before prime
// within each; their amounts summed by kind.
struct ConnectionEntries
{
    bool inOrder = true;
    std::int64_t basic = 0;
    std::int64_t network = 0;
};

inline ConnectionEntries connectionEntries(const std::vector<Booked> &entries, std::size_t from)
{
    const std::vector<std::string> order = {"Non-Prime Basic Charges", "Prime-Time Basic Charges",
                                            "Non-Prime Network Charges",
                                            "Prime-Time Network Charges"};
    ConnectionEntries c;
    std::size_t next = 0;
    for (std::size_t i = from; i < entries.size(); ++i) {
        std::size_t k = next;
        while (k < order.size() && order[k] != entries[i].description)
            ++k;
        if (k == order.size()) {
            c.inOrder = false;
            break;
        }
        next = k + 1;
        (k < 2 ? c.basic : c.network) += entries[i].amount;
    }
    return c;
}

} // namespace tollmark
