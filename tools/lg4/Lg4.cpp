// Lg4: the command line, finding the files, and printing and checking a log book.
#include "tools/lg4/Lg4.h"

#include "common/CurrencyFormat.h"
#include "common/Text.h"
#include "logbook/LogBook.h"
#include "logbook/LogRecordCodec.h"
#include "logbook/Windows1252.h"
#include "platform/FileNames.h"
#include "platform/linux/LinuxPrograms.h"
#include "platform/linux/SystemClock.h"
#include "tools/lg4/Lg4Commands.h"
#include "tools/lg4/Lg4Output.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iomanip>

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

// What the stamps of a readable record fail in, as check names it; each fault goes to `report`.
// `running` is the total up to the record before; it is added to.
template <class Report>
void recordFaults(const LogRecordView &v, RunningTotal &running, Report &&report)
{
    if (v.day.fault != StampFault::None)
        report("day stamp: " + describeStampFault(v.day));
    else if (!isDayStamp(v.dayText))
        report("day stamp \"" + printable(fromWindows1252(v.dayText)) +
               "\" is not of the form ddd-mm/dd/yy");
    if (v.time.fault != StampFault::None)
        report("time stamp: " + describeStampFault(v.time));
    else if (!isTimeStamp(v.timeText))
        report("time stamp \"" + printable(fromWindows1252(v.timeText)) +
               "\" is not of the form hh:mm");
    if (!running.lost) {
        running.add(v.amount);
        if (running.lost)
            report("the total of the amounts up to here is beyond the currency range");
    }
}

// Faults print names before it points to check for the rest.
constexpr int PrintedFaults = 10;

std::string faultsText(int faults)
{
    return std::to_string(faults) + (faults == 1 ? " fault" : " faults");
}

// Records a thread reads and looks at, or formats, at once.
constexpr std::size_t RecordsAPiece = 8192;

// Reads the whole file in pieces on every processor and hands each piece's fault lines, as check
// writes them, to `take(lines, faults, sound)` in order, with the number of faults and of sound
// records in the piece; `starts` are where the pieces start (see makePieces).
Status scanFile(const LogFileReader &log, std::vector<PieceStart> &starts,
                const std::function<void(std::string_view, int, std::int64_t)> &take)
{
    std::vector<std::pair<int, std::int64_t>> found(
        static_cast<std::size_t>(log.count() / RecordsAPiece + 1));
    // A damaged record has two faults at most, each line well under 160 bytes.
    return makePieces(
        log, RecordsAPiece, 2 * 160, starts, {},
        [&](std::size_t piece, std::int64_t first, std::string_view records, const PieceStart &from,
            char *text) {
            RunningTotal running = from.total;
            int faults = 0;
            std::int64_t sound = 0;
            for (std::size_t at = 0; at < records.size(); at += LogRecordSize) {
                const std::int64_t number = first + static_cast<std::int64_t>(at / LogRecordSize);
                const int before = faults;
                recordFaults(viewLogRecord(records.substr(at, LogRecordSize)), running,
                             [&](const std::string &what) {
                                 text = put(text, "record " + std::to_string(number) + ": " + what +
                                                      "\n");
                                 ++faults;
                             });
                sound += faults == before;
            }
            found[piece] = {faults, sound};
            return text;
        },
        [&](std::size_t piece, std::string_view text) {
            take(text, found[piece].first, found[piece].second);
        });
}

// Text as a terminal may show it, at `p`, padded with blanks to `columns` characters. The plain
// printable ASCII that nearly every stamp and description is goes over as it is.
template <std::size_t Columns> char *putShown(char *p, std::string_view windows1252)
{
    if (windows1252.size() == Columns && plainAscii(windows1252.data(), Columns))
        return put<Columns>(p, windows1252);
    return put(p, padded(printable(fromWindows1252(windows1252)), Columns));
}

// `text` right-aligned in `columns` characters, or wider when it is longer.
template <std::size_t Columns> char *putRight(char *p, std::string_view text)
{
    if (text.size() >= Columns)
        return put(p, text);
    std::memset(p, ' ', Columns);
    std::memcpy(p + Columns - text.size(), text.data(), text.size());
    return p + Columns;
}

// One line of print's table; at most RowBytes bytes. `running` is the total with this record.
constexpr std::size_t RowBytes = 6 * DescriptionLength + 120;
char *putRow(char *p, std::int64_t number, const LogRecordView &v, const RunningTotal &running)
{
    char text[32];
    p = putRight<6>(p, std::string_view(text, std::to_chars(text, text + 32, number).ptr));
    p = putShown<DescriptionLength>(put<2>(p, "  "), v.description);
    p = putShown<12>(put<2>(p, "  "), v.day.fault == StampFault::None ? v.dayText : "(bad)");
    p = putShown<5>(put<2>(p, "  "), v.time.fault == StampFault::None ? v.timeText : "(bad)");
    p = putRight<16>(put<2>(p, "  "), std::string_view(text, putFourPlaces(text, v.amount)));
    p = put<2>(p, "  ");
    p = running.lost ? putRight<16>(p, "out of range")
                     : putRight<16>(p, std::string_view(text, putFourPlaces(text, running.raw)));
    *p++ = '\n';
    return p;
}

// The table of a sound log book. A file with faults (damaged records, a length that is not a
// whole number of records) is shown with its faults named on standard error, as check names them,
// and answers 1; one in which no record can be read at all is no log book, and no table of it is
// shown. The faults and the total are found first, in one reading; the table is made in a second,
// its lines on every processor.
int print(const LogFileReader &log, std::ostream &out, std::ostream &err)
{
    const std::string name = printable(log.path().string());
    std::vector<std::string> faults;
    int faultCount = 0;
    std::int64_t sound = 0;
    std::vector<PieceStart> starts(1);
    Status s = scanFile(log, starts, [&](std::string_view lines, int found, std::int64_t good) {
        for (std::size_t at = 0; at < lines.size() && faults.size() < PrintedFaults;) {
            const std::size_t end = lines.find('\n', at);
            faults.emplace_back(lines.substr(at, end - at));
            at = end + 1;
        }
        faultCount += found;
        sound += good;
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

    const RunningTotal &total = starts.back().total;
    out << name << ": " << recordsText(log.count()) << ", "
        << (total.lost ? std::string("total out of range")
                       : "total " + CurrencyFormat::system().format(Currency::fromRaw(total.raw)))
        << "\n"
        << std::setw(6) << "No"
        << "  " << padded("Description", DescriptionLength) << "  " << padded("Day", 12) << "  "
        << padded("Time", 5) << "  " << std::setw(16) << "Amount"
        << "  " << std::setw(16) << "Total"
        << "\n";
    // The lines, on every processor: each piece from the running total before it.
    Status made = makePieces(
        log, RecordsAPiece, RowBytes, starts, {},
        [&](std::size_t, std::int64_t first, std::string_view records, const PieceStart &from,
            char *q) {
            RunningTotal sum = from.total;
            for (std::size_t at = 0; at < records.size(); at += LogRecordSize) {
                const LogRecordView v = viewLogRecord(records.substr(at, LogRecordSize));
                sum.add(v.amount);
                q = putRow(q, first + static_cast<std::int64_t>(at / LogRecordSize), v, sum);
            }
            return q;
        },
        [&](std::size_t, std::string_view text) { out.write(text.data(), std::ssize(text)); });
    if (!made) {
        err << "lg4: " << printable(made.message()) << "\n";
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
    std::vector<PieceStart> starts(1);
    Status s = scanFile(log, starts, [&](std::string_view lines, int found, std::int64_t) {
        out.write(lines.data(), std::ssize(lines));
        faults += found;
    });
    if (!s) {
        err << "lg4: " << printable(s.message()) << "\n";
        return 2;
    }
    if (std::string note = fragmentNote(log.length()); !note.empty()) {
        out << note << "\n";
        ++faults;
    }
    out << (faults == 0 ? std::string("no faults") : faultsText(faults)) << "\n";
    return faults == 0 ? 0 : 1;
}

struct Command
{
    std::string_view name;
    std::vector<OptionRule> options;
    bool manyFiles;
    int (*run)(const CommandLine &, const Lg4Places &, std::ostream &, std::ostream &);
};

// print and check: on the one file named, or the current log book.
template <int (*Run)(const LogFileReader &, std::ostream &, std::ostream &)>
int onOneFile(const CommandLine &line, const Lg4Places &places, std::ostream &out,
              std::ostream &err)
{
    Expected<LogFileReader> log = openLogFile(line.files.empty() ? "" : line.files[0], places);
    if (!log) {
        err << "lg4: " << printable(log.message()) << "\n";
        return 2;
    }
    return Run(*log, out, err);
}

const std::vector<Command> &commands()
{
    static const std::vector<Command> all = {
        {"print", {}, false, onOneFile<print>},
        {"check", {}, false, onOneFile<check>},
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

// What the last bytes are when the length is not a multiple of 70.
std::string fragmentNote(std::uint64_t length)
{
    const std::uint64_t rest = length % LogRecordSize;
    const std::int64_t n = recordCountFor(length);
    if (rest == 0)
        return {};
    return "trailing fragment of " + std::to_string(rest) + " bytes: " +
           (static_cast<std::uint64_t>(n) > length / LogRecordSize
                ? "counted as record " + std::to_string(n) + ", its missing " +
                      std::to_string(LogRecordSize - rest) + " bytes read as zeros"
                : "not a record, the next record appended overwrites it");
}

std::string recordsText(std::int64_t n)
{
    return std::to_string(n) + (n == 1 ? " record" : " records");
}

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : utf8SequenceAt(text, i, c);
        // Not UTF-8: one "?" for the byte. The C0 and C1 controls and DEL: one for the character.
        if (length == 1 && c >= 0x20 && c < 0x7F)
            out += text[i];
        else
            out += length > 0 && c > 0x9F ? text.substr(i, length) : "?";
        i += std::max<std::size_t>(length, 1);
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
