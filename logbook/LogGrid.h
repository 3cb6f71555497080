// LogGrid: what the log window's grid shows of a log book, and the text its "Copy" puts out.
#pragma once

#include "common/CurrencyFormat.h"
#include "common/Expected.h"
#include "logbook/LogBook.h"
#include "logbook/LogRecordCodec.h"
#include "logbook/ShownLog.h"
#include "platform/Context.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

// The six columns: "#", "FORUM", "Day", "Time", "Amount", "Balance".
inline constexpr int LogGridColumns = 6;
inline constexpr std::array<const char *, LogGridColumns> LogGridTitles = {
    "#", "FORUM", "Day", "Time", "Amount", "Balance"};
// Each column's share of the grid's width; together 0.95.
inline constexpr std::array<double, LogGridColumns> LogGridWidthShares = {0.05, 0.4, 0.18,
                                                                          0.1,  0.1, 0.12};
// The grid always offers this many record rows, however short the log.
inline constexpr int LogGridMinimumRows = 20;

struct LogGridContent
{
    using Row = std::array<std::string, LogGridColumns>;

    // The records as read, 70 bytes each in the file's order: the cells are made from them when
    // they are shown. Record k's number, Description (all 30 characters), Day, Time, amount and
    // balance in the currency format are cell(k - 1, 0) to cell(k - 1, 5).
    std::string bytes;
    // The balance after each record, as far as it stays within the currency range: past it the
    // balance cells are empty.
    std::vector<Currency> balances;
    CurrencyFormat format;
    // "Save Logs" and "Delete Logs": only for the current log with at least one record.
    bool archiveButtons = false;
    // A log book of more records than the grid may hold is not read at all: how many it holds;
    // 0 when its records are in `bytes`.
    std::int64_t refusedRecords = 0;

    std::int64_t records() const { return static_cast<std::int64_t>(bytes.size() / LogRecordSize); }
    // The text of record `index` + 1 in column `column`.
    std::string cell(std::size_t index, int column) const;
    // The row of record `index` + 1.
    Row row(std::size_t index) const;
    // Record rows of the grid, title row not counted: max(records, 20).
    std::int64_t recordRows() const;
};

// Lays out the grid's content one record after another. The balance column adds up the amounts
// as they are shown: each balance is the previous balance text read back plus the amount text
// read back, so it agrees with what the user sees in the column even where the stored amounts
// carry more decimals. Past the currency range the balance cells stay empty.
class LogGridLayout
{
public:
    LogGridLayout(const CurrencyFormat &format, std::size_t records);
    // Records of 70 bytes each.
    void add(std::string_view records);
    LogGridContent take(bool currentLog);

private:
    LogGridContent m_content;
    std::optional<Currency> m_balance = Currency();
};

// Reads the log book `shown` names (relative names in the program's directory; an absent file is
// created empty, as every opening of a log book does) and lays out the grid's content. A book of
// more than `maxRecords` records is counted and not read (refusedRecords), so its size costs no
// memory. A failure names the file and the reason.
Expected<LogGridContent>
ReadLogGrid(const Context &context, const ShownLog &shown,
            const CurrencyFormat &format = CurrencyFormat::system(),
            std::int64_t maxRecords = std::numeric_limits<std::int64_t>::max());

// A log book's grid content from its records, as ReadLogGrid lays it out.
LogGridContent LayOutLogGrid(std::vector<LogRecord> records, bool currentLog,
                             const CurrencyFormat &format);

// The text "Copy" puts on the clipboard for the selected cells. `numbers` holds the column-0 text
// of each selected row and `cells` the selected cells of each row. The first line holds one tab
// for every selected column; every row follows as its number, a tab and its cells joined by tabs.
// Lines are joined by CR LF, and there is none after the last.
std::string LogCopyText(const std::vector<std::string> &numbers,
                        const std::vector<std::vector<std::string>> &cells, int selectedColumns);

} // namespace tollmark
