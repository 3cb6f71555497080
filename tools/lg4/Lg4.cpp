// Lg4: printing a log book as a table and checking it for damage.
#include "tools/lg4/Lg4.h"

#include "logbook/LogBook.h"
#include "logbook/LogRecordCodec.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"

#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <sstream>

namespace tollmark {

namespace {

constexpr const char *Usage =
    "usage: lg4 print FILE   print the log book as a table\n"
    "       lg4 check FILE   report the record count and every damaged record\n";

// Text from a file shown on a terminal: control characters (which could move the cursor or
// change the terminal's state) become "?".
std::string printable(const std::string &utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else if (c == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            out += '?'; // U+0080 to U+009F
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Characters in UTF-8 text, for padding columns.
std::size_t width(const std::string &utf8)
{
    std::size_t n = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string padded(const std::string &utf8, std::size_t columns)
{
    std::size_t w = width(utf8);
    return w >= columns ? utf8 : utf8 + std::string(columns - w, ' ');
}

std::string stampText(const StampReading &reading, const std::string &text)
{
    return reading.fault == StampFault::None ? printable(text) : std::string("(bad)");
}

struct LoadedLog
{
    std::filesystem::path path;
    std::string content;
};

std::optional<LoadedLog> load(const std::string &name, std::ostream &err)
{
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    LoadedLog log{resolveFileName(here, name), {}};
    if (std::filesystem::is_directory(log.path, ec)) {
        err << "lg4: " << log.path.string() << ": Is a directory\n";
        return std::nullopt;
    }
    Expected<std::string> bytes = readWholeFile(log.path);
    if (!bytes) {
        err << "lg4: " << bytes.message() << "\n";
        return std::nullopt;
    }
    log.content = std::move(*bytes);
    return log;
}

std::string_view recordAt(const std::string &content, std::int64_t index)
{
    std::size_t from = static_cast<std::size_t>(index) * LogRecordSize;
    return from >= content.size() ? std::string_view()
                                  : std::string_view(content).substr(from, LogRecordSize);
}

// What the file's last bytes are when its length is not a multiple of 70.
std::string fragmentNote(const std::string &content)
{
    std::size_t rest = content.size() % LogRecordSize;
    if (rest == 0)
        return {};
    std::ostringstream s;
    s << "trailing fragment of " << rest << " bytes: ";
    if (rest >= LogRecordSize / 2)
        s << "counted as record " << LogBook::recordCountFor(content.size()) << ", its missing "
          << LogRecordSize - rest << " bytes read as zeros";
    else
        s << "not a record, the next record appended overwrites it";
    return s.str();
}

int print(const LoadedLog &log, std::ostream &out)
{
    std::int64_t n = LogBook::recordCountFor(log.content.size());
    out << log.path.string() << ": " << n << (n == 1 ? " record\n" : " records\n");
    out << std::setw(6) << "No"
        << "  " << padded("Description", DescriptionLength) << "  " << padded("Day", 12) << "  "
        << padded("Time", 5) << "  " << std::setw(16) << "Amount"
        << "  " << std::setw(16) << "Total"
        << "\n";
    std::optional<Currency> running = Currency();
    for (std::int64_t i = 0; i < n; ++i) {
        DecodedLogRecord d = decodeLogRecord(recordAt(log.content, i));
        if (running)
            running = running->plus(d.record.Amount);
        out << std::setw(6) << i + 1 << "  "
            << padded(printable(d.record.Description), DescriptionLength) << "  "
            << padded(stampText(d.day, d.record.Day), 12) << "  "
            << padded(stampText(d.time, d.record.Time), 5) << "  " << std::setw(16)
            << fourPlaces(d.record.Amount) << "  " << std::setw(16)
            << (running ? fourPlaces(*running) : std::string("out of range")) << "\n";
    }
    std::string note = fragmentNote(log.content);
    if (!note.empty())
        out << note << "\n";
    return 0;
}

int check(const LoadedLog &log, std::ostream &out)
{
    std::int64_t n = LogBook::recordCountFor(log.content.size());
    out << log.path.string() << ": " << n << (n == 1 ? " record, " : " records, ")
        << log.content.size() << " bytes\n";
    int faults = 0;
    std::optional<Currency> running = Currency();
    for (std::int64_t i = 0; i < n; ++i) {
        DecodedLogRecord d = decodeLogRecord(recordAt(log.content, i));
        auto report = [&](const std::string &what) {
            out << "record " << i + 1 << ": " << what << "\n";
            ++faults;
        };
        if (d.day.fault != StampFault::None)
            report("day stamp: " + describeStampFault(d.day));
        else if (!isDayStamp(d.record.Day))
            report("day stamp \"" + printable(d.record.Day) + "\" is not of the form ddd-mm/dd/yy");
        if (d.time.fault != StampFault::None)
            report("time stamp: " + describeStampFault(d.time));
        else if (!isTimeStamp(d.record.Time))
            report("time stamp \"" + printable(d.record.Time) + "\" is not of the form hh:mm");
        if (running) {
            running = running->plus(d.record.Amount);
            if (!running)
                report("the total of the amounts up to here is beyond the currency range");
        }
    }
    std::string note = fragmentNote(log.content);
    if (!note.empty()) {
        out << note << "\n";
        ++faults;
    }
    if (faults == 0)
        out << "no faults\n";
    else
        out << faults << (faults == 1 ? " fault\n" : " faults\n");
    return faults == 0 ? 0 : 1;
}

} // namespace

std::string fourPlaces(Currency amount)
{
    std::int64_t raw = amount.raw();
    std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    std::string fraction = std::to_string(magnitude % Currency::Scale);
    fraction.insert(0, 4 - fraction.size(), '0');
    return (raw < 0 ? "-" : "") + std::to_string(magnitude / Currency::Scale) + "." + fraction;
}

int runLg4(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        out << Usage;
        return 0;
    }
    if (args.size() != 2 || (args[0] != "print" && args[0] != "check")) {
        err << Usage;
        return 2;
    }
    std::optional<LoadedLog> log = load(args[1], err);
    if (!log)
        return 2;
    return args[0] == "print" ? print(*log, out) : check(*log, out);
}

} // namespace tollmark
