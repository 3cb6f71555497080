// Lg4: the command line, finding the files, and printing and checking a log book.
#include "tools/lg4/Lg4.h"

#include "common/CurrencyFormat.h"
#include "logbook/LogBook.h"
#include "logbook/LogRecordCodec.h"
#include "logbook/Windows1252.h"
#include "platform/FileNames.h"
#include "platform/linux/LinuxPrograms.h"
#include "platform/linux/SystemClock.h"
#include "tools/lg4/Lg4Commands.h"
#include "tools/lg4/Lg4Output.h"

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

// What the stamps of a readable record fail in, as check names it; each fault goes to `report`.
// `running` is the total up to the record before; it is added to. Answers whether the record is
// sound.
template <class Report>
bool recordFaults(const LogRecordView &v, RunningTotal &running, Report &&report)
{
    bool sound = true;
    if (v.day.fault != StampFault::None)
        report("day stamp: " + describeStampFault(v.day)), sound = false;
    else if (!isDayStamp(v.dayText))
        report("day stamp \"" + printable(fromWindows1252(v.dayText)) +
               "\" is not of the form ddd-mm/dd/yy"),
            sound = false;
    if (v.time.fault != StampFault::None)
        report("time stamp: " + describeStampFault(v.time)), sound = false;
    else if (!isTimeStamp(v.timeText))
        report("time stamp \"" + printable(fromWindows1252(v.timeText)) +
               "\" is not of the form hh:mm"),
            sound = false;
    if (!running.lost) {
        running.add(v.amount);
        if (running.lost)
            report("the total of the amounts up to here is beyond the currency range"),
                sound = false;
    }
    return sound;
}

// Faults print names before it points to check for the rest.
constexpr int PrintedFaults = 10;

std::string faultsText(int faults)
{
    return std::to_string(faults) + (faults == 1 ? " fault" : " faults");
}

// Records a thread reads and looks at, or formats, at once.
constexpr std::size_t RecordsAPiece = 8192;

std::size_t piecesOf(const LogFileReader &log, std::size_t records = RecordsAPiece)
{
    return static_cast<std::size_t>((log.count() + static_cast<std::int64_t>(records) - 1) /
                                    static_cast<std::int64_t>(records));
}

std::int64_t firstOf(std::size_t piece, std::size_t records = RecordsAPiece)
{
    return static_cast<std::int64_t>(piece * records) + 1;
}

// What a piece of a file holds, found on a thread of its own: the lines naming its faults, as
// check writes them, how many there are and how many records are sound, and the sum of its
// amounts with the least and the most the sum reaches on the way (so that the reader can tell
// whether the running total leaves the range inside it). Lines about the running total are only
// written when `running` is given: only the reader, in order, knows where the total stands.
struct PieceScan
{
    int faults = 0;
    std::int64_t sound = 0;
    __int128 sum = 0, least = 0, most = 0;
};

char *scanPiece(const LogFileReader &log, std::size_t piece, char *buffer, char *text,
                PieceScan &scan, RunningTotal *running, Status &failure)
{
    const std::int64_t first = firstOf(piece);
    Expected<std::size_t> got = log.readRecords(first, RecordsAPiece, buffer);
    if (!got)
        failure = got.status();
    const std::size_t records = got ? *got : 0;
    RunningTotal none{0, true};
    for (std::size_t r = 0; r < records; ++r) {
        const LogRecordView v =
            viewLogRecord(std::string_view(buffer + r * LogRecordSize, LogRecordSize));
        scan.sum += v.amount;
        scan.least = std::min(scan.least, scan.sum);
        scan.most = std::max(scan.most, scan.sum);
        const bool sound = recordFaults(v, running ? *running : none, [&](const std::string &what) {
            text =
                Sink::put(text, "record " + std::to_string(first + static_cast<std::int64_t>(r)) +
                                    ": " + what + "\n");
            ++scan.faults;
        });
        scan.sound += sound;
    }
    return text;
}

// Reads the whole file piece by piece on every processor and hands each piece's fault lines and
// figures to `take` in order, with the running total before the piece (lost for good once it left
// the range). A piece in which the total leaves the range is looked at again in order, so that the
// line about it stands among the others. `total` is the running total at the end.
template <class Take> Status scanFile(const LogFileReader &log, RunningTotal &total, Take &&take)
{
    // A damaged record has two faults at most, each line well under 160 bytes.
    constexpr std::size_t Text = RecordsAPiece * 2 * 160;
    std::vector<PieceScan> scans(piecesOf(log));
    std::vector<Status> failures(scans.size(), Status::success());
    RunningTotal running;
    Piecework work;
    std::string again;
    work.run(
        scans.size(), RecordsAPiece * LogRecordSize + Text,
        [&](std::size_t piece, char *buffer) {
            return scanPiece(log, piece, buffer, buffer + RecordsAPiece * LogRecordSize,
                             scans[piece], nullptr, failures[piece]);
        },
        [&](std::size_t piece, std::string_view text) {
            text.remove_prefix(RecordsAPiece * LogRecordSize);
            PieceScan &scan = scans[piece];
            const RunningTotal before = running;
            RunningTotal after = running;
            after.add(scan.sum, scan.least, scan.most);
            if (after.lost && !running.lost) {
                {
                    // The total leaves the range in here: this piece once more, in order.
                    again.resize(RecordsAPiece * LogRecordSize + Text);
                    scan = PieceScan();
                    char *end = scanPiece(log, piece, again.data(),
                                          again.data() + RecordsAPiece * LogRecordSize, scan,
                                          &running, failures[piece]);
                    text = std::string_view(
                        again.data() + RecordsAPiece * LogRecordSize,
                        static_cast<std::size_t>(
                            end - again.data() -
                            static_cast<std::ptrdiff_t>(RecordsAPiece * LogRecordSize)));
                }
            } else {
                running = after;
            }
            take(scan, text, before);
        });
    total = running;
    for (const Status &f : failures)
        if (!f)
            return f;
    return Status::success();
}

// Text as a terminal may show it, at `p`, padded with blanks to `columns` characters. The plain
// printable ASCII that nearly every stamp and description is goes over as it is, in copies of a
// size the compiler knows.
template <std::size_t Columns> char *putShown(char *p, std::string_view windows1252)
{
    if (windows1252.size() == Columns && printableAscii<Columns>(windows1252.data())) {
        std::memcpy(p, windows1252.data(), Columns);
        return p + Columns;
    }
    return Sink::put(p, padded(printable(fromWindows1252(windows1252)), Columns));
}

// `text` (at most 24 bytes) right-aligned in `Columns` characters, or wider when it is longer.
template <std::size_t Columns> char *putRight(char *p, std::string_view text)
{
    std::memset(p, ' ', Columns);
    if (text.size() >= Columns)
        return Sink::put(p, text);
    std::memcpy(p + Columns - text.size(), text.data(), text.size());
    return p + Columns;
}

// The decimal digits of `value` written leftwards so that they end at `end`; answers where they
// begin.
char *putDigitsLeft(char *end, std::uint64_t value)
{
    for (; value >= 100; value /= 100)
        putTwoDigits(end -= 2, static_cast<unsigned>(value % 100));
    if (value >= 10)
        return putTwoDigits(end -= 2, static_cast<unsigned>(value)) - 2;
    *--end = static_cast<char>('0' + value);
    return end;
}

// A number right-aligned in `Columns` characters, or wider when it is longer; `raw` in
// ten-thousandths with `places` 4, a count with 0.
template <std::size_t Columns> char *putNumberRight(char *p, std::int64_t raw, bool places)
{
    const std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    char text[32];
    char *end = text + sizeof text, *q = end;
    std::uint64_t whole = magnitude;
    if (places) {
        whole = magnitude / Currency::Scale;
        const unsigned fraction = static_cast<unsigned>(magnitude % Currency::Scale);
        putTwoDigits(q -= 2, fraction % 100);
        putTwoDigits(q -= 2, fraction / 100);
        *--q = '.';
    }
    q = putDigitsLeft(q, whole);
    if (raw < 0)
        *--q = '-';
    return putRight<Columns>(p, std::string_view(q, static_cast<std::size_t>(end - q)));
}

// One line of print's table; at most RowBytes bytes. `running` is the total with this record.
constexpr std::size_t RowBytes = 6 * DescriptionLength + 120;
char *putRow(char *p, std::int64_t number, const LogRecordView &v, const RunningTotal &running)
{
    p = putNumberRight<6>(p, number, false);
    p = Sink::put<2>(p, "  ");
    p = putShown<DescriptionLength>(p, v.description);
    p = Sink::put<2>(p, "  ");
    p = putShown<12>(p, v.day.fault == StampFault::None ? v.dayText : "(bad)");
    p = Sink::put<2>(p, "  ");
    p = putShown<5>(p, v.time.fault == StampFault::None ? v.timeText : "(bad)");
    p = Sink::put<2>(p, "  ");
    p = putNumberRight<16>(p, v.amount, true);
    p = Sink::put<2>(p, "  ");
    p = running.lost ? putRight<16>(p, "out of range") : putNumberRight<16>(p, running.raw, true);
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
    std::vector<RunningTotal> starts; // the running total before each piece
    RunningTotal total;
    Status s = scanFile(
        log, total, [&](const PieceScan &scan, std::string_view lines, const RunningTotal &before) {
            starts.push_back(before);
            for (std::size_t at = 0; at < lines.size() && faults.size() < PrintedFaults;) {
                const std::size_t end = lines.find('\n', at);
                faults.emplace_back(lines.substr(at, end - at));
                at = end + 1;
            }
            faultCount += scan.faults;
            sound += scan.sound;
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

    Sink sink(out);
    sink.write(name + ": " + recordsText(log.count()) + ", " +
               (total.lost
                    ? std::string("total out of range")
                    : "total " + CurrencyFormat::system().format(Currency::fromRaw(total.raw))) +
               "\n");
    char *p = sink.room(RowBytes);
    p = putRight<6>(p, "No");
    p = Sink::put(p, "  " + padded("Description", DescriptionLength) + "  " + padded("Day", 12) +
                         "  " + padded("Time", 5) + "  ");
    p = putRight<16>(p, "Amount");
    p = Sink::put<2>(p, "  ");
    p = putRight<16>(p, "Total");
    *p++ = '\n';
    sink.commit(p);
    // The lines, on every processor: each piece from the running total before it.
    Status made = makePieces(
        log, RecordsAPiece, RowBytes,
        [&](std::size_t piece, std::int64_t first, std::string_view records, char *q) {
            RunningTotal sum = starts[piece];
            for (std::size_t at = 0; at < records.size(); at += LogRecordSize) {
                const LogRecordView v = viewLogRecord(records.substr(at, LogRecordSize));
                sum.add(v.amount);
                q = putRow(q, first + static_cast<std::int64_t>(at / LogRecordSize), v, sum);
            }
            return q;
        },
        [&](std::size_t, std::string_view text) { sink.write(text); });
    sink.flush();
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
    Sink sink(out);
    sink.write(printable(log.path().string()) + ": " + recordsText(log.count()) + ", " +
               std::to_string(log.length()) + " bytes\n");
    int faults = 0;
    RunningTotal total;
    Status s = scanFile(log, total,
                        [&](const PieceScan &scan, std::string_view lines, const RunningTotal &) {
                            sink.write(lines);
                            faults += scan.faults;
                        });
    if (!s) {
        sink.flush();
        err << "lg4: " << printable(s.message()) << "\n";
        return 2;
    }
    std::string note = fragmentNote(log.length());
    if (!note.empty()) {
        sink.write(note + "\n");
        ++faults;
    }
    sink.write(faults == 0 ? std::string("no faults\n") : faultsText(faults) + "\n");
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

Status makePieces(const LogFileReader &log, std::size_t records, std::size_t bytes,
                  const MakeText &make,
                  const std::function<void(std::size_t, std::string_view)> &take)
{
    const std::size_t pieces = piecesOf(log, records);
    std::vector<Status> failures(pieces, Status::success());
    Status failure = Status::success();
    Piecework work;
    work.run(
        pieces, records * (LogRecordSize + bytes),
        [&](std::size_t piece, char *buffer) {
            const std::int64_t first = firstOf(piece, records);
            Expected<std::size_t> got = log.readRecords(first, records, buffer);
            char *text = buffer + records * LogRecordSize;
            if (!got)
                failures[piece] = got.status();
            return make(piece, first, std::string_view(buffer, got ? *got * LogRecordSize : 0),
                        text);
        },
        [&](std::size_t piece, std::string_view text) {
            if (failure && !failures[piece])
                failure = failures[piece];
            if (failure)
                take(piece, text.substr(records * LogRecordSize));
        });
    return failure;
}

// What the last bytes are when the length is not a multiple of 70.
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
