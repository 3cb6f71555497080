// LogBook: one log book file of 70-byte records: count, read, write, append, total and removal.
#pragma once

#include "common/Currency.h"
#include "common/Expected.h"
#include "common/LogRecord.h"
#include "common/Status.h"
#include "logbook/LogRecordCodec.h"
#include "platform/RegularFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

// The current log book, in the program's own directory.
inline constexpr const char *CurrentLogName = "Tally.lg4";
// The scratch file a removal builds the new log in, beside the log.
inline constexpr const char *ScratchFileName = "temp.inf";

// The number of records in a log book file of `length` bytes: length / 70 to the nearest whole
// number, an exact half going to the even neighbour (35 bytes hold 0 records, 105 bytes 2, 175
// bytes 2, 245 bytes 4), as every real-to-integer conversion of the system rounds. A trailing
// fragment that is counted reads with its missing bytes as zeros; one that is not is overwritten
// by the next record appended. Count, append position, totals and the lg4 tool all use this.
std::int64_t recordCountFor(std::uintmax_t length);

// An existing log book file opened for reading only: nothing is created or changed. Only a regular
// file is taken (a FIFO, a device or a folder is refused with a message naming the file).
class LogFileReader
{
public:
    static Expected<LogFileReader> open(const std::filesystem::path &resolved);

    const std::filesystem::path &path() const { return m_file.path(); }
    // The length when it was opened, and the records it holds.
    std::uint64_t length() const { return m_length; }
    std::int64_t count() const { return recordCountFor(m_length); }

    // Reads the file once from the start, in blocks of whole records, and hands each block to
    // `visit` with the number of its first record (from 1); a counted fragment at the end comes
    // padded with zeros. A file that changes meanwhile is read as far as it went when opened or
    // as far as it goes now, whichever is less. Stops at the first failure.
    Status forEachBlock(
        const std::function<void(std::int64_t first, std::string_view records)> &visit) const;
    // Reads up to `records` records from record `first` (from 1) into `buffer` (room for that
    // many) as forEachBlock reads them, and answers how many it holds: fewer only at the end.
    // Safe to call from several threads at once.
    Expected<std::size_t> readRecords(std::int64_t first, std::size_t records, char *buffer) const;
    // The 70 bytes of record k, 1 <= k <= count(); bytes missing at the end read as zeros.
    Expected<LogRecordBytes> recordBytes(std::int64_t k) const;

private:
    LogFileReader(RegularFile file, std::uint64_t length);
    RegularFile m_file;
    std::uint64_t m_length;
};

// A log book named as the system spells it ("Tally.lg4", "TALLY.LG4", an archive's path). The name
// is matched without regard to case, a relative one inside `folder` (the program's own directory),
// each time an operation runs. Every spelling of the current log is taken as "Tally.lg4", so every
// use finds the same file however it names it (the one spelled exactly so when several match), and
// a new current log is made under that name. Every operation opens the file, creates it empty when
// it is absent, and closes it before it returns; failures come back as a Status naming the file and
// the reason, and leave the stored records as they were. Only a regular file is used as a log book:
// anything else the name leads to (a FIFO, a device, a folder) is refused with a message.
//
// Records are numbered from 1; the file holds recordCountFor(its length) of them.
class LogBook
{
public:
    LogBook(std::filesystem::path folder, std::string name);

    // Where the name leads now.
    std::filesystem::path path() const;

    static std::int64_t recordCountFor(std::uintmax_t length)
    {
        return tollmark::recordCountFor(length);
    }

    // The file for reading, for readers that go through its records where they lie: created empty
    // first when it is absent.
    Expected<LogFileReader> openReading() const;
    // The number of records.
    Expected<std::int64_t> count() const;
    // Record k, 1 <= k <= count.
    Expected<DecodedLogRecord> read(std::int64_t k) const;
    // Every record in order, read in one pass.
    Expected<std::vector<DecodedLogRecord>> readAll() const;
    // Writes record k, 1 <= k <= count + 1; count + 1 extends the file by one record.
    Status write(std::int64_t k, const LogRecord &record) const;
    // Writes the record as record count + 1. When the write fails, the file is cut back to its
    // former length, so no partial record is left behind to be counted later.
    Status append(const LogRecord &record) const;
    // The sum of all amounts, in checked currency arithmetic: a sum beyond the currency range is
    // a failure that says so.
    Expected<Currency> total() const;
    // The exact sum of all amounts and where it lies against the currency range: `beyond` is 0
    // within it (`sum` is the sum), 1 above it and -1 below it (`sum` is that end of the range).
    struct Sum
    {
        Currency sum;
        int beyond = 0;
    };
    Expected<Sum> sumAmounts() const;
    // Removes record k; the records after it move up by one. A k that is not a record removes
    // nothing. The new log is built in "temp.inf" beside the log (made anew, exclusively and never
    // through a link, whatever had that name removed first), flushed to disk and renamed over the
    // log, so a crash at any moment leaves either the old or the new log whole.
    Status remove(std::int64_t k) const;

private:
    std::filesystem::path m_folder;
    std::string m_name;
};

} // namespace tollmark
