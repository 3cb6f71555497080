// SpendingChart: what a chart of the spending shows: bars per month or per kind of charge, the
// spending limit and the current month's estimate, worked out from a tally.
#pragma once

#include "common/Currency.h"
#include "common/DateTime.h"
#include "common/Expected.h"
#include "logbook/SpendingTally.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tollmark {

struct SpendingChart
{
    struct Bar
    {
        std::string label; // "1996-01", or the kind's name
        Currency amount;
        std::int64_t records = 0;
    };
    std::string title;    // "Spending per month", "Spending per kind of charge"
    std::string subtitle; // the books shown
    std::vector<Bar> bars;
    // The bar of the current month, where the chart is by month and the month has one.
    std::optional<std::size_t> currentBar;
    // Nothing where no limit is set.
    std::optional<Currency> limit;
    // The current month's end at the pace so far: where the month has records.
    std::optional<Currency> estimate;
    std::string estimateLabel; // "estimate for February 1996"
};

// The chart of a tally by month or by kind of charge, its rows as the tally gives them. By month,
// the months between the first and the last one with records are shown too (an empty month is a
// bar of 0). The estimate is the tally's on the day `now`, where the current month has records; a
// limit of 0 or less is none. The subtitle names `books` with the number of records and their
// total in the system's currency format.
SpendingChart spendingChartOf(const SpendingTally &tally, const std::vector<SpendingRow> &rows,
                              SpendingGrouping grouping, Currency limit, const DateTime &now,
                              const std::string &books);

// Tallies one log book file by month or by kind (records without a readable date are left out).
// The file is only read; a missing one fails, naming it.
Expected<SpendingTally> tallyLogFile(const std::filesystem::path &file, SpendingGrouping grouping,
                                     const DateTime &now);

} // namespace tollmark
