// LogBook: the log book file operations, on regular files only.
#include "logbook/LogBook.h"

#include "common/Text.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tollmark {

namespace {

Status failure(const std::filesystem::path &p, const std::string &reason)
{
    return Status::failure(p.string() + ": " + reason);
}

// Records read at once: 70 KB stays in the cache and off the page-fault path.
constexpr std::size_t BlockRecords = 1024;

} // namespace

std::int64_t recordCountFor(std::uintmax_t length)
{
    std::uintmax_t whole = length / LogRecordSize, rest = length % LogRecordSize;
    constexpr std::uintmax_t half = LogRecordSize / 2;
    if (rest > half || (rest == half && whole % 2 == 1))
        ++whole;
    return static_cast<std::int64_t>(whole);
}

LogFileReader::LogFileReader(RegularFile file, std::uint64_t length)
    : m_file(std::move(file)), m_length(length)
{
}

Expected<LogFileReader> LogFileReader::open(const std::filesystem::path &resolved)
{
    Expected<RegularFile> file = RegularFile::open(resolved, RegularFile::Access::Read);
    if (!file)
        return file.status();
    Expected<std::uint64_t> length = file->size();
    if (!length)
        return length.status();
    return LogFileReader(std::move(*file), *length);
}

Status LogFileReader::forEachBlock(
    const std::function<void(std::int64_t first, std::string_view records)> &visit) const
{
    std::string block(BlockRecords * LogRecordSize, '\0');
    for (std::int64_t first = 1; first <= count();
         first += static_cast<std::int64_t>(BlockRecords)) {
        Expected<std::size_t> records = readRecords(first, BlockRecords, block.data());
        if (!records)
            return records.status();
        if (*records > 0)
            visit(first, std::string_view(block.data(), *records * LogRecordSize));
        if (*records < BlockRecords)
            break;
    }
    return Status::success();
}

Expected<std::size_t> LogFileReader::readRecords(std::int64_t first, std::size_t records,
                                                 char *buffer) const
{
    const std::int64_t n = count();
    if (first < 1 || first > n)
        return std::size_t(0);
    const std::size_t wanted =
        std::min<std::size_t>(records, static_cast<std::size_t>(n - first + 1));
    const std::size_t want = wanted * LogRecordSize;
    const std::uint64_t at = static_cast<std::uint64_t>(first - 1) * LogRecordSize;
    Expected<std::size_t> got = m_file.readAt(at, buffer, want);
    if (!got)
        return got.status();
    // Short only at the end: a counted fragment, completed with zeros, or a file cut short
    // since it was opened, which ends here.
    std::size_t whole = wanted;
    if (*got < want)
        whole = static_cast<std::size_t>(std::clamp<std::int64_t>(
            recordCountFor(at + *got) - (first - 1), 0, static_cast<std::int64_t>(wanted)));
    std::fill(buffer + std::min(*got, want), buffer + want, '\0');
    return whole;
}

Expected<LogRecordBytes> LogFileReader::recordBytes(std::int64_t k) const
{
    LogRecordBytes bytes{};
    if (k < 1 || k > count())
        return failure(path(), "there is no record " + std::to_string(k) + " (the file holds " +
                                   std::to_string(count()) + ")");
    Expected<std::size_t> got = m_file.readAt(static_cast<std::uint64_t>(k - 1) * LogRecordSize,
                                              bytes.data(), bytes.size());
    if (!got)
        return got.status();
    return bytes;
}

LogBook::LogBook(std::filesystem::path folder, std::string name)
    : m_folder(std::move(folder)),
      m_name(equalsIgnoringCase(name, CurrentLogName) ? std::string(CurrentLogName)
                                                      : std::move(name))
{
}

std::filesystem::path LogBook::path() const
{
    return resolveFileName(m_folder, m_name);
}

Expected<LogFileReader> LogBook::openReading() const
{
    const std::filesystem::path p = path();
    Expected<std::optional<RegularFile>> present =
        RegularFile::openIfPresent(p, RegularFile::Access::Read);
    if (!present)
        return present.status();
    if (!*present) {
        Expected<RegularFile> created = RegularFile::openOrCreate(p);
        if (!created)
            return created.status();
    }
    return LogFileReader::open(p);
}

Expected<std::int64_t> LogBook::count() const
{
    Expected<LogFileReader> reader = openReading();
    if (!reader)
        return reader.status();
    return reader->count();
}

Expected<DecodedLogRecord> LogBook::read(std::int64_t k) const
{
    Expected<LogFileReader> reader = openReading();
    if (!reader)
        return reader.status();
    Expected<LogRecordBytes> bytes = reader->recordBytes(k);
    if (!bytes)
        return bytes.status();
    return decodeLogRecord(std::string_view(bytes->data(), bytes->size()));
}

Expected<std::vector<DecodedLogRecord>> LogBook::readAll() const
{
    Expected<LogFileReader> reader = openReading();
    if (!reader)
        return reader.status();
    std::vector<DecodedLogRecord> all;
    all.reserve(static_cast<std::size_t>(reader->count()));
    Status s = reader->forEachBlock([&](std::int64_t, std::string_view block) {
        for (std::size_t at = 0; at < block.size(); at += LogRecordSize)
            all.push_back(decodeLogRecord(block.substr(at, LogRecordSize)));
    });
    if (!s)
        return s;
    return all;
}

Status LogBook::write(std::int64_t k, const LogRecord &record) const
{
    Expected<RegularFile> file = RegularFile::openOrCreate(path());
    if (!file)
        return file.status();
    Expected<std::uint64_t> length = file->size();
    if (!length)
        return length.status();
    const std::int64_t n = recordCountFor(*length);
    if (k < 1 || k > n + 1)
        return failure(file->path(), "record " + std::to_string(k) +
                                         " cannot be written (the file holds " + std::to_string(n) +
                                         ")");
    const LogRecordBytes bytes = encodeLogRecord(record);
    Status s = file->writeAt(static_cast<std::uint64_t>(k - 1) * LogRecordSize, bytes.data(),
                             bytes.size());
    if (!s) {
        // A write cut short (a full disk) must not leave a fragment that a later count would take
        // for a record; records that were already there are untouched either way.
        Expected<std::uint64_t> now = file->size();
        if (now && *now > *length)
            (void)file->resize(*length); // the failure of the write is what the caller hears
        return s;
    }
    return Status::success();
}

Status LogBook::append(const LogRecord &record) const
{
    const Expected<std::int64_t> n = count();
    if (!n)
        return n.status();
    return write(*n + 1, record);
}

Expected<LogBook::Sum> LogBook::sumAmounts() const
{
    Expected<LogFileReader> reader = openReading();
    if (!reader)
        return reader.status();
    // 128 bits hold the sum of any number of records a file can have exactly, whatever their
    // order: only the whole sum is held against the range. The hot loop of every limit check.
    __int128 running = 0;
    Status s = reader->forEachBlock([&](std::int64_t, std::string_view block) {
        for (std::size_t at = 0; at < block.size(); at += LogRecordSize)
            running += decodeLogAmount(block.substr(at, LogRecordSize));
    });
    if (!s)
        return s;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    if (running > most)
        return Sum{Currency::fromRaw(most), 1};
    if (running < least)
        return Sum{Currency::fromRaw(least), -1};
    return Sum{Currency::fromRaw(static_cast<std::int64_t>(running)), 0};
}

Expected<Currency> LogBook::total() const
{
    Expected<Sum> exact = sumAmounts();
    if (!exact)
        return exact.status();
    if (exact->beyond != 0)
        return failure(path(), "the amounts add up to more than the currency range holds");
    return exact->sum;
}

Status LogBook::remove(std::int64_t k) const
{
    Expected<LogFileReader> reader = openReading();
    if (!reader)
        return reader.status();
    const std::int64_t n = reader->count();
    if (k < 1 || k > n)
        return Status::success();
    // A log book that is a link is replaced where the link leads, so the link stays.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(reader->path(), ec);
    if (ec)
        p = reader->path();

    // The new log: records 1 to k - 1 and k + 1 to N, each a whole 70 bytes (a counted fragment
    // at the end is completed with zeros, a short one dropped), streamed block by block, so a book
    // of any size is rewritten without being held in memory.
    const ContentWriter content = [&](const std::function<Status(std::string_view)> &write) {
        std::int64_t kept = 0;
        Status written = Status::success();
        auto put = [&](std::string_view bytes) {
            if (written && !bytes.empty()) {
                written = write(bytes);
                kept += static_cast<std::int64_t>(bytes.size() / LogRecordSize);
            }
        };
        Status read = reader->forEachBlock([&](std::int64_t first, std::string_view block) {
            const std::int64_t last =
                first + static_cast<std::int64_t>(block.size() / LogRecordSize);
            if (k < first || k >= last) {
                put(block);
                return;
            }
            const std::size_t cut = static_cast<std::size_t>(k - first) * LogRecordSize;
            put(block.substr(0, cut));
            put(block.substr(cut + LogRecordSize));
        });
        if (!read)
            return read;
        if (!written)
            return written;
        if (kept != n - 1)
            return failure(p, "the file changed while the record was removed");
        return Status::success();
    };

    // The scratch file lies beside the log, so the final rename never crosses file systems. It
    // is made anew and never through a link: a link planted under its name cannot redirect the
    // write, nor make the log a link.
    const std::filesystem::path scratch = resolveFileName(p.parent_path(), ScratchFileName);
    const auto perms = std::filesystem::status(p, ec).permissions();
    Status s = writeScratchFile(scratch, content, ec ? 0600u : static_cast<unsigned>(perms));
    if (!s)
        return s;
    s = moveFileOver(scratch, p);
    if (!s) {
        std::filesystem::remove(scratch, ec);
        return s;
    }
    return Status::success();
}

} // namespace tollmark
