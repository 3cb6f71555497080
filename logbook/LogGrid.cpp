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

std::string LogGridContent::cell(std::size_t index, int column) const
{
    const LogRecordView r =
        viewLogRecord(std::string_view(bytes).substr(index * LogRecordSize, LogRecordSize));
    switch (column) {
    case 0:
        return std::to_string(index + 1);
    case 1:
        return fromWindows1252(r.description);
    case 2:
        return fromWindows1252(r.dayText);
    case 3:
        return fromWindows1252(r.timeText);
    case 4:
        return format.format(Currency::fromRaw(r.amount));
    case 5:
        return index < balances.size() ? format.format(balances[index]) : std::string();
    default:
        return {};
    }
}

LogGridContent::Row LogGridContent::row(std::size_t index) const
{
    Row r;
    for (int c = 0; c < LogGridColumns; ++c)
        r[static_cast<std::size_t>(c)] = cell(index, c);
    return r;
}

LogGridLayout::LogGridLayout(const CurrencyFormat &format, std::size_t records)
{
    m_content.format = format;
    m_content.bytes.reserve(records * LogRecordSize);
    m_content.balances.reserve(records);
}

void LogGridLayout::add(std::string_view records)
{
    m_content.bytes.append(records);
    for (std::size_t at = 0; m_balance && at + LogRecordSize <= records.size();
         at += LogRecordSize) {
        // The shown amount read back (the amount rounded to the shown decimals) and the previous
        // balance as its text reads: the sum of shown amounts has no more decimals than the
        // format shows, so it reads back as exactly that sum.
        const std::int64_t raw = viewLogRecord(records.substr(at, LogRecordSize)).amount;
        m_balance = m_balance->plus(m_content.format.readBack(Currency::fromRaw(raw)));
        if (m_balance)
            m_content.balances.push_back(*m_balance);
    }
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
    for (const LogRecord &r : records) {
        const LogRecordBytes bytes = encodeLogRecord(r);
        layout.add(std::string_view(bytes.data(), bytes.size()));
    }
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
    // The records are kept as read; only the balance is worked out now.
    const Status s =
        log->forEachBlock([&layout](std::int64_t, std::string_view block) { layout.add(block); });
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
