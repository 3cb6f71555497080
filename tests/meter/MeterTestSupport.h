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
    std::vector<DecodedLogRecord> records;
    EXPECT_TRUE(LogBook(folder, CurrentLogName).readAll(records).ok());
    std::vector<Booked> out;
    for (const DecodedLogRecord &r : records)
        out.push_back({trimmedRight(r.record.Description), r.record.Amount.raw()});
    return out;
}

} // namespace tollmark
