// LogGrid: the grid's rows with their running balance, and the copied text.
#include "logbook/LogGrid.h"

#include "logbook/LogRecordCodec.h"
#include "logbook/Windows1252.h"

#include <algorithm>

namespace tollmark {

std::int64_t LogGridContent::recordRows() const
{
    return std::max<std::int64_t>(records(), LogGridMinimumRows);
}

LogGridContent::Row LogGridContent::row(std::size_t index) const
{
    Row r;
    std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(index * LogGridColumns), LogGridColumns,
                r.begin());
    return r;
}

LogGridLayout::LogGridLayout(const CurrencyFormat &format, std::size_t records) : m_format(format)
{
    m_content.cells.reserve(records * LogGridColumns);
}

void LogGridLayout::add(std::string description, std::string day, std::string time, Currency amount)
{
    std::vector<std::string> &cells = m_content.cells;
    cells.push_back(std::to_string(cells.size() / LogGridColumns + 1));
    cells.push_back(std::move(description));
    cells.push_back(std::move(day));
    cells.push_back(std::move(time));
    std::string shownAmount = m_format.format(amount);
    // The shown amount read back; format and parse are inverses, so this is the amount rounded
    // to the shown decimals.
    const Currency shown = m_format.parse(shownAmount).value_or(amount);
    cells.push_back(std::move(shownAmount));
    // The previous balance is what its text reads too: the sum of shown amounts has no more
    // decimals than the format shows, so its text reads back as exactly that sum.
    if (m_balance)
        m_balance = m_balance->plus(shown);
    cells.push_back(m_balance ? m_format.format(*m_balance) : std::string());
}

LogGridContent LogGridLayout::take(bool currentLog)
{
    m_content.archiveButtons = currentLog && m_content.records() > 0;
    return std::move(m_content);
}

LogGridContent LayOutLogGrid(std::vector<LogRecord> records, bool currentLog,
                             const CurrencyFormat &format)
{
    LogGridLayout layout(format, records.size());
    for (LogRecord &r : records)
        layout.add(std::move(r.Description), std::move(r.Day), std::move(r.Time), r.Amount);
    return layout.take(currentLog);
}

Expected<LogGridContent> ReadLogGrid(const Context &context, const ShownLog &shown,
                                     const CurrencyFormat &format, std::int64_t maxRecords)
{
    Expected<LogFileReader> log = shown.book(context).openReading();
    if (!log)
        return log.status();
    const bool currentLog = shown.isCurrent();
    if (log->count() > maxRecords) {
        // The count comes from the file's length alone: nothing of a book this size is read.
        LogGridContent refused;
        refused.refusedRecords = log->count();
        // It can still be archived or deleted, which is what a user does with a book too big.
        refused.archiveButtons = currentLog;
        return refused;
    }
    LogGridLayout layout(format, static_cast<std::size_t>(log->count()));
    // Each record is read where it lies in its block: only the grid's own cells are made.
    const Status s = log->forEachBlock([&](std::int64_t, std::string_view block) {
        for (std::size_t at = 0; at < block.size(); at += LogRecordSize) {
            const LogRecordView r = viewLogRecord(block.substr(at, LogRecordSize));
            layout.add(fromWindows1252(r.description), fromWindows1252(r.dayText),
                       fromWindows1252(r.timeText), Currency::fromRaw(r.amount));
        }
    });
    if (!s)
        return s;
    return layout.take(currentLog);
}

std::string LogCopyText(const std::vector<std::string> &numbers,
                        const std::vector<std::vector<std::string>> &cells, int selectedColumns)
{
    std::string text(static_cast<std::size_t>(std::max(selectedColumns, 0)), '\t');
    text += "\r\n";
    for (std::size_t r = 0; r < cells.size(); ++r) {
        if (r > 0)
            text += "\r\n";
        text += r < numbers.size() ? numbers[r] : std::string();
        text += '\t';
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            if (c > 0)
                text += '\t';
            text += cells[r][c];
        }
    }
    return text;
}

} // namespace tollmark
