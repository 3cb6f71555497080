// Lg4: the command line, finding the files, and printing and checking a log book.
#include "tools/lg4/Lg4.h"

#include "common/CurrencyFormat.h"
#include "logbook/LogBook.h"
#include "logbook/LogRecordCodec.h"
#include "platform/FileNames.h"
#include "platform/linux/LinuxPrograms.h"
#include "platform/linux/SystemClock.h"
#include "tools/lg4/Lg4Commands.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <optional>
#include <sstream>

namespace tollmark {

namespace {

constexpr const char *Usage =
    "usage: lg4 print [FILE]     print a log book as a table\n"
    "       lg4 check [FILE]     report the record count and every damaged record\n"
    "       lg4 export [--format csv|json] [--lines] [--from DATE] [--to DATE] [FILE...]\n"
    "                            every record as CSV or JSON (DATE: yyyy-mm-dd)\n"
    "       lg4 report [--by month|description|area] [--limit AMOUNT] [FILE...]\n"
    "                            totals per month, description or kind of charge, and the\n"
    "                            current month against the spending limit\n"
    "       lg4 chart [--by month|area] [--limit AMOUNT] [--output FILE.svg|FILE.png] [FILE...]\n"
    "                            the spending per month or kind of charge as bars, with the\n"
    "                            limit and the current month's estimate (SVG on standard output\n"
    "                            without --output)\n"
    "       lg4 --help           this text\n"
    "FILE is matched without regard to case; a bare name not in the current directory is looked\n"
    "for in the program directory, where the log books live. Without FILE: the current log book\n"
    "Tally.lg4 there. lg4 never changes a file.\n";

std::string stampText(const StampReading &reading, const std::string &text)
{
    return reading.fault == StampFault::None ? printable(text) : std::string("(bad)");
}

// What the file's last bytes are when its length is not a multiple of 70.
std::string fragmentNote(std::uint64_t length)
{
    std::uint64_t rest = length % LogRecordSize;
    if (rest == 0)
        return {};
    std::ostringstream s;
    s << "trailing fragment of " << rest << " bytes: ";
    std::int64_t n = recordCountFor(length);
    if (static_cast<std::uint64_t>(n) > length / LogRecordSize)
        s << "counted as record " << n << ", its missing " << LogRecordSize - rest
          << " bytes read as zeros";
    else
        s << "not a record, the next record appended overwrites it";
    return s.str();
}

std::string recordsText(std::int64_t n)
{
    return std::to_string(n) + (n == 1 ? " record" : " records");
}

// What is wrong with one record, as check tells it: each fault is handed to `report`. `running`
// is the total up to the record before; it is added to and goes empty once it leaves the range.
template <class Report>
void recordFaults(const DecodedLogRecord &d, std::optional<Currency> &running, Report &&report)
{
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

// Faults print names before it points to check for the rest.
constexpr int PrintedFaults = 10;

std::string faultsText(int faults)
{
    return std::to_string(faults) + (faults == 1 ? " fault" : " faults");
}

// The table of a sound log book. A file with faults (damaged records, a length that is not a
// whole number of records) is shown with its faults named on standard error, as check names them,
// and answers 1; one in which no record can be read at all is no log book, and no table of it is
// shown.
int print(const LogFileReader &log, std::ostream &out, std::ostream &err)
{
    const std::string name = printable(log.path().string());
    // First the faults, so that a file that is no log book gets no table.
    std::vector<std::string> faults;
    int faultCount = 0;
    std::int64_t sound = 0;
    std::optional<Currency> total = Currency();
    Status s = log.forEachBlock([&](std::int64_t first, std::string_view block) {
        for (std::size_t i = 0; i * LogRecordSize < block.size(); ++i) {
            DecodedLogRecord d = decodeLogRecord(block.substr(i * LogRecordSize, LogRecordSize));
            const int before = faultCount;
            recordFaults(d, total, [&](const std::string &what) {
                if (++faultCount <= PrintedFaults)
                    faults.push_back("record " +
                                     std::to_string(first + static_cast<std::int64_t>(i)) + ": " +
                                     what);
            });
            if (faultCount == before)
                ++sound;
        }
    });
    if (!s) {
        err << "lg4: " << printable(s.message()) << "\n";
        return 2;
    }
    if (std::string note = fragmentNote(log.length()); !note.empty()) {
        if (++faultCount <= PrintedFaults)
            faults.push_back(note);
    }
    auto tellFaults = [&](const std::string &what) {
        err << "lg4: " << name << ": " << what << ":\n";
        for (const std::string &fault : faults)
            err << "  " << fault << "\n";
        if (faultCount > PrintedFaults)
            err << "  and " << faultCount - PrintedFaults
                << (faultCount - PrintedFaults == 1 ? " more fault" : " more faults")
                << " (lg4 check names every one)\n";
    };
    if (log.count() > 0 && sound == 0) {
        tellFaults("not a log book: none of its " + recordsText(log.count()) + " can be read");
        return 1;
    }

    out << name << ": " << recordsText(log.count()) << ", "
        << (total ? "total " + CurrencyFormat::system().format(*total)
                  : std::string("total out of range"))
        << "\n";
    out << std::setw(6) << "No"
        << "  " << padded("Description", DescriptionLength) << "  " << padded("Day", 12) << "  "
        << padded("Time", 5) << "  " << std::setw(16) << "Amount"
        << "  " << std::setw(16) << "Total"
        << "\n";
    std::optional<Currency> running = Currency();
    s = log.forEachBlock([&](std::int64_t first, std::string_view block) {
        for (std::size_t i = 0; i * LogRecordSize < block.size(); ++i) {
            DecodedLogRecord d = decodeLogRecord(block.substr(i * LogRecordSize, LogRecordSize));
            if (running)
                running = running->plus(d.record.Amount);
            out << std::setw(6) << first + static_cast<std::int64_t>(i) << "  "
                << padded(printable(d.record.Description), DescriptionLength) << "  "
                << padded(stampText(d.day, d.record.Day), 12) << "  "
                << padded(stampText(d.time, d.record.Time), 5) << "  " << std::setw(16)
                << fourPlaces(d.record.Amount) << "  " << std::setw(16)
                << (running ? fourPlaces(*running) : std::string("out of range")) << "\n";
        }
    });
    if (!s) {
        err << "lg4: " << printable(s.message()) << "\n";
        return 2;
    }
    if (faultCount == 0)
        return 0;
    tellFaults("damaged, " + faultsText(faultCount));
    return 1;
}

int check(const LogFileReader &log, std::ostream &out, std::ostream &err)
{
    out << printable(log.path().string()) << ": " << recordsText(log.count()) << ", "
        << log.length() << " bytes\n";
    int faults = 0;
    std::optional<Currency> running = Currency();
    Status s = log.forEachBlock([&](std::int64_t first, std::string_view block) {
        for (std::size_t i = 0; i * LogRecordSize < block.size(); ++i) {
            DecodedLogRecord d = decodeLogRecord(block.substr(i * LogRecordSize, LogRecordSize));
            recordFaults(d, running, [&](const std::string &what) {
                out << "record " << first + static_cast<std::int64_t>(i) << ": " << what << "\n";
                ++faults;
            });
        }
    });
    if (!s) {
        err << "lg4: " << printable(s.message()) << "\n";
        return 2;
    }
    std::string note = fragmentNote(log.length());
    if (!note.empty()) {
        out << note << "\n";
        ++faults;
    }
    if (faults == 0)
        out << "no faults\n";
    else
        out << faultsText(faults) << "\n";
    return faults == 0 ? 0 : 1;
}

struct Command
{
    std::string_view name;
    std::vector<OptionRule> options;
    bool manyFiles;
    int (*run)(const CommandLine &, const Lg4Places &, std::ostream &, std::ostream &);
};

int runPrint(const CommandLine &line, const Lg4Places &places, std::ostream &out, std::ostream &err)
{
    Expected<LogFileReader> log = openLogFile(line.files.empty() ? "" : line.files[0], places);
    if (!log) {
        err << "lg4: " << printable(log.message()) << "\n";
        return 2;
    }
    return print(*log, out, err);
}

int runCheck(const CommandLine &line, const Lg4Places &places, std::ostream &out, std::ostream &err)
{
    Expected<LogFileReader> log = openLogFile(line.files.empty() ? "" : line.files[0], places);
    if (!log) {
        err << "lg4: " << printable(log.message()) << "\n";
        return 2;
    }
    return check(*log, out, err);
}

const std::vector<Command> &commands()
{
    static const std::vector<Command> all = {
        {"print", {}, false, runPrint},
        {"check", {}, false, runCheck},
        {"export",
         {{"--format", true}, {"--lines", false}, {"--from", true}, {"--to", true}},
         true,
         runExport},
        {"report", {{"--by", true}, {"--limit", true}}, true, runReport},
        {"chart", {{"--by", true}, {"--limit", true}, {"--output", true}}, true, runChart},
    };
    return all;
}

bool isHelp(const std::string &arg)
{
    return arg == "--help" || arg == "-h";
}

bool isOption(const std::string &arg)
{
    return arg.size() > 1 && arg[0] == '-';
}

} // namespace

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
            ++i;
            continue;
        }
        // One UTF-8 sequence: its length from the lead byte, continuation bytes checked, overlong
        // forms, surrogates and values past U+10FFFF refused.
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        std::uint32_t code = length == 4 ? c & 0x07u : length == 3 ? c & 0x0Fu : c & 0x1Fu;
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3Fu);
        }
        static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= smallest[length] && code <= 0x10FFFF &&
                !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        if (code >= 0x80 && code <= 0x9F) // the C1 controls
            out += '?';
        else
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::size_t width(std::string_view utf8)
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

std::string fourPlaces(Currency amount)
{
    char text[32];
    return std::string(text, putFourPlaces(text, amount.raw()));
}

std::filesystem::path findLogFile(const std::string &name, const Lg4Places &places)
{
    if (name.empty())
        return resolveFileName(places.programDirectory, CurrentLogName);
    std::filesystem::path here = resolveFileName(places.currentDirectory, name);
    const bool bare = name.find_first_of("\\/") == std::string::npos;
    std::error_code ec;
    if (!bare ||
        std::filesystem::symlink_status(here, ec).type() != std::filesystem::file_type::not_found)
        return here;
    std::filesystem::path there = resolveFileName(places.programDirectory, name);
    if (std::filesystem::symlink_status(there, ec).type() != std::filesystem::file_type::not_found)
        return there;
    return here;
}

Expected<LogFileReader> openLogFile(const std::string &name, const Lg4Places &places)
{
    const std::filesystem::path path = findLogFile(name, places);
    Expected<LogFileReader> log = LogFileReader::open(path);
    const bool bare = !name.empty() && name.find_first_of("\\/") == std::string::npos;
    if (std::error_code ec; !log && bare && !std::filesystem::exists(path, ec))
        return Status::failure(name + ": No such file or directory (looked in " +
                               places.currentDirectory.string() + " and in the program directory " +
                               places.programDirectory.string() + ")");
    return log;
}

Expected<CommandLine> parseCommandLine(const std::vector<std::string> &args,
                                       const std::vector<OptionRule> &rules)
{
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (optionsEnded || !isOption(arg)) {
            line.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionRule *rule = nullptr;
        for (const OptionRule &s : rules)
            if (s.name == name)
                rule = &s;
        if (!rule)
            return Status::failure("unknown option '" + printable(arg) + "'");
        if (!rule->takesValue) {
            if (equals != std::string::npos)
                return Status::failure("option '" + name + "' takes no value");
            line.options[name] = "";
            continue;
        }
        if (equals != std::string::npos) {
            line.options[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            line.options[name] = args[++i];
        } else {
            return Status::failure("option '" + name + "' needs a value");
        }
    }
    return line;
}

Lg4Places lg4PlacesOfThisProcess()
{
    Lg4Places places;
    std::error_code ec;
    places.currentDirectory = std::filesystem::current_path(ec);
    places.programDirectory = LinuxPrograms::defaultProgramDirectory();
    places.windowsDirectory = LinuxPrograms::defaultWindowsDirectory();
    places.now = SystemClock().Now();
    return places;
}

int runLg4(const std::vector<std::string> &args, const Lg4Places &places, std::ostream &out,
           std::ostream &err)
{
    if (args.empty()) {
        err << Usage;
        return 2;
    }
    for (const std::string &arg : args) {
        if (arg == "--")
            break;
        if (isHelp(arg)) {
            out << Usage;
            return 0;
        }
    }
    const std::string &name = args[0];
    const Command *command = nullptr;
    for (const Command &c : commands())
        if (c.name == name)
            command = &c;
    if (!command) {
        err << "lg4: " << (isOption(name) ? "unknown option '" : "unknown command '")
            << printable(name) << "' (lg4 --help shows the usage)\n";
        return 2;
    }
    Expected<CommandLine> line =
        parseCommandLine(std::vector<std::string>(args.begin() + 1, args.end()), command->options);
    if (!line) {
        err << "lg4: " << line.message() << " (lg4 --help shows the usage)\n";
        return 2;
    }
    if (!command->manyFiles && line->files.size() > 1) {
        err << "lg4: " << command->name << " takes one file (lg4 --help shows the usage)\n";
        return 2;
    }
    const int status = command->run(*line, places, out, err);
    // What the command wrote must have arrived (a full disk, a closed pipe): a table or an export
    // cut short is no success.
    // The buffer is asked directly, so that a stream already marked bad still names the reason.
    errno = 0;
    const bool flushed = out.rdbuf() && out.rdbuf()->pubsync() == 0;
    if (!flushed || !out) {
        const int reason = errno;
        err << "lg4: the output could not be written"
            << (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()) << "\n";
        return 2;
    }
    return status;
}

} // namespace tollmark
