// LogBook: one log book file of 70-byte records: count, read, write, append, total and removal.
#pragma once

#include "common/Currency.h"
#include "common/LogRecord.h"
#include "common/Status.h"
#include "logbook/LogRecordCodec.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tollmark {

// The current log book, in the program's own directory.
inline constexpr const char *CurrentLogName = "Tally.lg4";
// The scratch file a removal builds the new log in, beside the log.
inline constexpr const char *ScratchFileName = "temp.inf";

// A log book named as the system spells it ("Tally.lg4", "TALLY.LG4", an archive's path). The name
// is matched without regard to case, a relative one inside `folder` (the program's own directory),
// each time an operation runs. Every operation opens the file, creates it empty when it is absent,
// and closes it before it returns; failures come back as a Status naming the file and the reason,
// and leave the stored records as they were.
//
// Records are numbered from 1. The file holds length / 70 records, rounded to the nearest whole
// number: a trailing fragment of 35 bytes or more counts as a record (its missing bytes read as
// zeros), a shorter one does not and is overwritten by the next append.
class LogBook
{
public:
    LogBook(std::filesystem::path folder, std::string name);

    // Where the name leads now.
    std::filesystem::path path() const;

    static std::int64_t recordCountFor(std::uintmax_t length)
    {
        return static_cast<std::int64_t>((length + LogRecordSize / 2) / LogRecordSize);
    }

    Status count(std::int64_t &records) const;
    // Record k, 1 <= k <= count.
    Status read(std::int64_t k, DecodedLogRecord &record) const;
    // Every record in order, read in one pass.
    Status readAll(std::vector<DecodedLogRecord> &records) const;
    // Writes record k, 1 <= k <= count + 1; count + 1 extends the file by one record.
    Status write(std::int64_t k, const LogRecord &record) const;
    // Writes the record as record count + 1. When the write fails, the file is cut back to its
    // former length, so no partial record is left behind to be counted later.
    Status append(const LogRecord &record) const;
    // The sum of all amounts, in checked currency arithmetic.
    Status total(Currency &sum) const;
    // Removes record k; the records after it move up by one. A k that is not a record removes
    // nothing. The new log is built in "temp.inf" beside the log, flushed to disk and renamed over
    // the log, so a crash at any moment leaves either the old or the new log whole.
    Status remove(std::int64_t k) const;

    // For tests: runs once the scratch file is written and flushed, just before it replaces the
    // log. Returning false stops the removal there, as a crash at that moment would.
    std::function<bool()> beforeReplace;

private:
    // Resolves the name, creates the file empty when it is absent, and gives its length.
    Status open(std::filesystem::path &resolved, std::uintmax_t &length) const;
    Status openReading(std::filesystem::path &resolved, std::uintmax_t &length,
                       std::ifstream &file) const;
    Status load(std::filesystem::path &resolved, std::string &content) const;

    std::filesystem::path m_folder;
    std::string m_name;
};

} // namespace tollmark
