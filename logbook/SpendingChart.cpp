// SpendingChart: the bars, limit and estimate of a tally, and the tally of one log book file.
#include "logbook/SpendingChart.h"

#include "common/CurrencyFormat.h"
#include "logbook/LogBook.h"
#include "logbook/LogRecordCodec.h"

#include <cstdio>

namespace tollmark {

SpendingChart spendingChartOf(const SpendingTally &tally, const std::vector<SpendingRow> &rows,
                              SpendingGrouping grouping, Currency limit, const DateTime &now,
                              const std::string &books)
{
    SpendingChart chart;
    const bool byMonth = grouping == SpendingGrouping::Month;
    chart.title = byMonth ? "Spending per month" : "Spending per kind of charge";
    const SpendingGroup &total = tally.total();
    chart.subtitle = books + ": " + std::to_string(total.records) +
                     (total.records == 1 ? " record" : " records") + ", total " +
                     CurrencyFormat::system().format(Currency::fromRaw(total.amount));
    // Months are counted through from year 0, so neighbours differ by 1 even across a new year:
    // February 1996 is 1996 * 12 + 1 = 23953. SpendingRow::month holds the same number.
    const int currentMonth = now.year() * 12 + now.month() - 1;
    if (byMonth && !rows.empty()) {
        // Every month from the first to the last, so that the bars keep the pace of time.
        std::size_t next = 0;
        // The rows must come in ascending order of month, because `next` moves on just when its
        // row's month is reached. A month without a row keeps the bar's defaults.
        for (int month = rows.front().month; month <= rows.back().month; ++month) {
            SpendingChart::Bar bar;
            char name[16];
            // The month number is taken apart again: 23953 / 12 = 1996 and 23953 % 12 + 1 = 2 give
            // "1996-02".
            std::snprintf(name, sizeof name, "%04d-%02d", month / 12, month % 12 + 1);
            bar.label = name;
            if (next < rows.size() && rows[next].month == month) {
                bar.amount = Currency::fromRaw(rows[next].group.amount);
                bar.records = rows[next].group.records;
                ++next;
            }
            // The size before the push_back is the index this bar is about to get.
            if (month == currentMonth)
                chart.currentBar = chart.bars.size();
            chart.bars.push_back(bar);
        }
    } else {
        for (const SpendingRow &row : rows)
            chart.bars.push_back(
                {row.name, Currency::fromRaw(row.group.amount), row.group.records});
    }
    if (limit.raw() > 0)
        chart.limit = limit;
    if (tally.thisMonth().records > 0) {
        // The tally may give no estimate when its sums do not fit; the label is set regardless, so
        // readers have to test `estimate`.
        chart.estimate = tally.estimate(now.day());
        chart.estimateLabel = "estimate for " + monthName(now.year(), now.month());
    }
    return chart;
}

Expected<SpendingTally> tallyLogFile(const std::filesystem::path &file, SpendingGrouping grouping,
                                     const DateTime &now)
{
    Expected<LogFileReader> log = LogFileReader::open(file);
    if (!log)
        return log.status();
    SpendingTally tally(grouping, now.year(), now.month());
    const Status read = log->forEachBlock([&](std::int64_t, std::string_view block) {
        for (std::size_t at = 0; at < block.size(); at += LogRecordSize) {
            const LogRecordView v = viewLogRecord(block.substr(at, LogRecordSize));
            // A stamp with a fault, or one that names no real date, is passed on without a date,
            // which puts the amount among those left out.
            tally.add(v.description, v.amount,
                      v.day.fault == StampFault::None ? dateOfDayStamp(v.dayText) : std::nullopt);
        }
    });
    // A read that fails midway discards what was tallied so far, so no partial total is returned.
    if (!read)
        return read;
    return tally;
}

} // namespace tollmark
