// LogBook: the log book file operations on the standard library's file streams.
#include "logbook/LogBook.h"

#include "platform/AtomicFile.h"
#include "platform/FileNames.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

namespace tollmark {

namespace {

// The reason of the last failed stream operation; the streams leave it in errno.
std::string lastReason()
{
    int err = errno;
    return err != 0 ? std::string(std::strerror(err)) : std::string("Input/output error");
}

Status failure(const std::filesystem::path &p, const std::string &reason)
{
    return Status::failure(p.string() + ": " + reason);
}

std::string_view recordAt(const std::string &content, std::int64_t index)
{
    std::size_t from = static_cast<std::size_t>(index) * LogRecordSize;
    if (from >= content.size())
        return {};
    return std::string_view(content).substr(from, LogRecordSize);
}

// Writes `size` bytes and pushes them to the file; returns the reason of a failure, empty on
// success.
std::string writeThrough(std::ostream &out, const char *data, std::size_t size)
{
    out.write(data, static_cast<std::streamsize>(size));
    out.flush();
    return out ? std::string() : lastReason();
}

// The length through a stream, which works for every kind of file the name may lead to.
Status lengthOf(const std::filesystem::path &p, std::uintmax_t &length)
{
    errno = 0;
    std::ifstream file(p, std::ios::binary | std::ios::ate);
    std::streamoff end = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    if (end < 0)
        return failure(p, lastReason());
    length = static_cast<std::uintmax_t>(end);
    return Status::success();
}

} // namespace

LogBook::LogBook(std::filesystem::path folder, std::string name)
    : m_folder(std::move(folder)), m_name(std::move(name))
{
}

std::filesystem::path LogBook::path() const
{
    return resolveFileName(m_folder, m_name);
}

Status LogBook::open(std::filesystem::path &resolved, std::uintmax_t &length) const
{
    resolved = path();
    std::error_code ec;
    if (std::filesystem::is_directory(resolved, ec))
        return failure(resolved, std::make_error_code(std::errc::is_a_directory).message());
    if (!std::filesystem::exists(resolved, ec)) {
        errno = 0;
        std::ofstream create(resolved, std::ios::binary | std::ios::app);
        if (!create)
            return failure(resolved, lastReason());
    }
    return lengthOf(resolved, length);
}

Status LogBook::openReading(std::filesystem::path &resolved, std::uintmax_t &length,
                            std::ifstream &file) const
{
    Status s = open(resolved, length);
    if (!s)
        return s;
    errno = 0;
    file.open(resolved, std::ios::binary);
    return file ? Status::success() : failure(resolved, lastReason());
}

Status LogBook::load(std::filesystem::path &resolved, std::string &content) const
{
    std::uintmax_t length = 0;
    std::ifstream file;
    Status s = openReading(resolved, length, file);
    if (!s)
        return s;
    // One read into a buffer of the file's size; a file that changes meanwhile is read as far as
    // it goes.
    content.assign(static_cast<std::size_t>(length), '\0');
    file.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (file.bad())
        return failure(resolved, lastReason());
    content.resize(static_cast<std::size_t>(file.gcount()));
    return Status::success();
}

Status LogBook::count(std::int64_t &records) const
{
    std::filesystem::path p;
    std::uintmax_t length = 0;
    Status s = open(p, length);
    if (!s)
        return s;
    records = recordCountFor(length);
    return Status::success();
}

Status LogBook::read(std::int64_t k, DecodedLogRecord &record) const
{
    std::filesystem::path p;
    std::uintmax_t length = 0;
    std::ifstream file;
    Status s = openReading(p, length, file);
    if (!s)
        return s;
    std::int64_t n = recordCountFor(length);
    if (k < 1 || k > n)
        return failure(p, "there is no record " + std::to_string(k) + " (the file holds " +
                              std::to_string(n) + ")");
    LogRecordBytes bytes{};
    file.seekg(static_cast<std::streamoff>(k - 1) * static_cast<std::streamoff>(LogRecordSize));
    file.read(bytes.data(), LogRecordSize);
    // The last record may be a fragment: what is missing reads as zeros.
    if (file.bad())
        return failure(p, lastReason());
    record = decodeLogRecord(std::string_view(bytes.data(), bytes.size()));
    return Status::success();
}

Status LogBook::readAll(std::vector<DecodedLogRecord> &records) const
{
    std::filesystem::path p;
    std::string content;
    Status s = load(p, content);
    if (!s)
        return s;
    std::int64_t n = recordCountFor(content.size());
    records.clear();
    records.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        records.push_back(decodeLogRecord(recordAt(content, i)));
    return Status::success();
}

Status LogBook::write(std::int64_t k, const LogRecord &record) const
{
    std::filesystem::path p;
    std::uintmax_t length = 0;
    Status s = open(p, length);
    if (!s)
        return s;
    std::int64_t n = recordCountFor(length);
    if (k < 1 || k > n + 1)
        return failure(p, "record " + std::to_string(k) + " cannot be written (the file holds " +
                              std::to_string(n) + ")");

    LogRecordBytes bytes = encodeLogRecord(record);
    errno = 0;
    std::fstream file(p, std::ios::binary | std::ios::in | std::ios::out);
    std::string reason;
    if (file) {
        file.seekp(static_cast<std::streamoff>(k - 1) * static_cast<std::streamoff>(LogRecordSize));
        reason = writeThrough(file, bytes.data(), bytes.size());
        file.close();
        if (reason.empty() && file.fail())
            reason = lastReason();
    } else {
        reason = lastReason();
    }
    if (!reason.empty()) {
        // A write cut short (a full disk) must not leave a fragment that a later count would take
        // for a record; records that were already there are untouched either way.
        std::error_code ec;
        std::uintmax_t now = std::filesystem::file_size(p, ec);
        if (!ec && now > length)
            std::filesystem::resize_file(p, length, ec);
        return failure(p, reason);
    }
    return Status::success();
}

Status LogBook::append(const LogRecord &record) const
{
    std::int64_t n = 0;
    Status s = count(n);
    if (!s)
        return s;
    return write(n + 1, record);
}

Status LogBook::total(Currency &sum) const
{
    std::filesystem::path p;
    std::uintmax_t length = 0;
    std::ifstream file;
    Status s = openReading(p, length, file);
    if (!s)
        return s;

    // Read in large blocks of whole records; a fragment at the end is padded with zeros. The sum
    // is kept in plain integers with an overflow test, the hot loop of every limit check.
    constexpr std::size_t BlockRecords =
        1024; // 70 KB: stays in the cache and off the page-fault path
    std::string block(BlockRecords * LogRecordSize, '\0');
    std::int64_t running = 0;
    for (;;) {
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        std::size_t got = static_cast<std::size_t>(file.gcount());
        if (file.bad())
            return failure(p, lastReason());
        std::size_t records = got / LogRecordSize;
        // Only the last block can end in a fragment.
        if (got % LogRecordSize >= LogRecordSize / 2)
            ++records;
        std::string_view data(block.data(), got);
        for (std::size_t i = 0; i < records; ++i) {
            std::int64_t amount = decodeLogAmount(data.substr(i * LogRecordSize));
            if ((amount > 0 && running > std::numeric_limits<std::int64_t>::max() - amount) ||
                (amount < 0 && running < std::numeric_limits<std::int64_t>::min() - amount))
                return failure(p, "the amounts add up to more than the currency range holds");
            running += amount;
        }
        if (got < block.size())
            break;
    }
    sum = Currency::fromRaw(running);
    return Status::success();
}

Status LogBook::remove(std::int64_t k) const
{
    std::filesystem::path p;
    std::string content;
    Status s = load(p, content);
    if (!s)
        return s;
    std::int64_t n = recordCountFor(content.size());
    if (k < 1 || k > n)
        return Status::success();

    // The new log: records 1 to k - 1 and k + 1 to N, each a whole 70 bytes (a counted fragment
    // at the end is completed with zeros, a short one dropped).
    std::string &result = content;
    result.resize(static_cast<std::size_t>(n) * LogRecordSize, '\0');
    result.erase(static_cast<std::size_t>(k - 1) * LogRecordSize, LogRecordSize);

    // The scratch file lies beside the log, so the final rename never crosses file systems.
    std::filesystem::path scratch = resolveFileName(p.parent_path(), ScratchFileName);
    std::error_code ec;
    if (std::filesystem::is_directory(scratch, ec))
        return failure(scratch, std::make_error_code(std::errc::is_a_directory).message());
    {
        errno = 0;
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        if (!out)
            return failure(scratch, lastReason());
        std::string reason = writeThrough(out, result.data(), result.size());
        out.close();
        if (reason.empty() && out.fail())
            reason = lastReason();
        if (!reason.empty()) {
            std::filesystem::remove(scratch, ec);
            return failure(scratch, reason);
        }
    }
    s = flushFileToDisk(scratch);
    if (!s) {
        std::filesystem::remove(scratch, ec);
        return s;
    }
    if (beforeReplace && !beforeReplace())
        return failure(p, "the removal was stopped before the new log replaced the old one");

    // The new log keeps the old one's permissions.
    auto perms = std::filesystem::status(p, ec).permissions();
    if (!ec)
        std::filesystem::permissions(scratch, perms, ec);
    s = moveFileOver(scratch, p);
    if (!s) {
        std::filesystem::remove(scratch, ec);
        return s;
    }
    return Status::success();
}

} // namespace tollmark
