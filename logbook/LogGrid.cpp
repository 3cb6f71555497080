// LogGrid: the grid's rows with their running balance, and the copied text.
#include "logbook/LogGrid.h"

#include "common/Text.h"

#include <algorithm>

namespace tollmark {

LogBook ShownLog(const Context &context)
{
    const std::string &logFile = context.shared.LogFile;
    return LogBook(context.programs.ProgramDirectory(),
                   equalsIgnoringCase(logFile, CurrentLogName) ? CurrentLogName : logFile);
}

std::int64_t LogGridContent::recordRows() const
{
    return std::max<std::int64_t>(records(), LogGridMinimumRows);
}

LogGridContent LayOutLogGrid(std::vector<LogRecord> records, bool currentLog,
                             const CurrencyFormat &format)
{
    LogGridContent content;
    content.archiveButtons = currentLog && !records.empty();
    content.rows.reserve(records.size());
    std::optional<Currency> balance = Currency();
    for (std::size_t i = 0; i < records.size(); ++i) {
        LogRecord &r = records[i];
        LogGridContent::Row row;
        row[0] = std::to_string(i + 1);
        row[1] = std::move(r.Description);
        row[2] = std::move(r.Day);
        row[3] = std::move(r.Time);
        row[4] = format.format(r.Amount);
        // The shown amount read back; format and parse are inverses, so this is the amount
        // rounded to the shown decimals.
        const Currency shown = format.parse(row[4]).value_or(r.Amount);
        // The previous balance is what its text reads too: the sum of shown amounts has no more
        // decimals than the format shows, so its text reads back as exactly that sum.
        if (balance)
            balance = balance->plus(shown);
        // Past the currency range the balance cannot be shown; the cells stay empty.
        row[5] = balance ? format.format(*balance) : std::string();
        content.rows.push_back(std::move(row));
    }
    return content;
}

Expected<LogGridContent> ReadLogGrid(const Context &context, const CurrencyFormat &format)
{
    std::vector<DecodedLogRecord> decoded;
    Status s = ShownLog(context).readAll(decoded);
    if (!s)
        return s;
    std::vector<LogRecord> records;
    records.reserve(decoded.size());
    for (DecodedLogRecord &d : decoded)
        records.push_back(std::move(d.record));
    return LayOutLogGrid(std::move(records), context.shared.LogFile == ShownCurrentLog, format);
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
