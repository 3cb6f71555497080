// Lg4Reports: "lg4 export" (CSV and JSON) and "lg4 report" (totals and the month-end estimate).
//
// Both read each file once and work on the records where they lie in what was read (LogRecordView):
// a log book of a million records is exported or totalled without a memory allocation per record.
// The export makes its text in pieces on every processor.
#include "common/CurrencyFormat.h"
#include "logbook/LogRecordCodec.h"
#include "logbook/Windows1252.h"
#include "platform/AtomicFile.h"
#include "platform/linux/LinuxProfile.h"
#include "settings/SettingsTable.h"
#include "tools/lg4/Lg4Commands.h"
#include "tools/lg4/Lg4Output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iomanip>
#include <map>
#include <sstream>

namespace tollmark {

namespace {

int twoDigits(std::string_view text, std::size_t at)
{
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// "yyyy-mm-dd" from the command line.
std::optional<CivilDate> parseIsoDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    CivilDate d{twoDigits(text, 0) * 100 + twoDigits(text, 2), twoDigits(text, 5),
                twoDigits(text, 8)};
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month))
        return std::nullopt;
    return d;
}

// What the stamps of a record say, and why they say nothing when they cannot be read.
struct Stamps
{
    std::optional<CivilDate> date; // nothing when the day stamp cannot be read
    bool timeReadable = false;
    bool readable() const { return date && timeReadable; }
};

char *putIsoDate(char *p, const CivilDate &d)
{
    p = putTwoDigits(p, static_cast<unsigned>(d.year / 100));
    p = putTwoDigits(p, static_cast<unsigned>(d.year % 100));
    *p++ = '-';
    p = putTwoDigits(p, static_cast<unsigned>(d.month));
    *p++ = '-';
    return putTwoDigits(p, static_cast<unsigned>(d.day));
}

// The dates of day stamps, read in record order. Neighbouring records were mostly booked on the
// same day, so the last stamp is kept with its date.
class DayStamps
{
public:
    std::optional<CivilDate> dateOf(std::string_view dayText)
    {
        if (dayText.size() != sizeof m_stamp)
            return std::nullopt;
        if (std::memcmp(dayText.data(), m_stamp, sizeof m_stamp) != 0) {
            std::memcpy(m_stamp, dayText.data(), sizeof m_stamp);
            m_date = dateOfDayStamp(dayText);
        }
        return m_date;
    }

private:
    char m_stamp[12] = {}; // twelve zero bytes, which hold no date
    std::optional<CivilDate> m_date;
};

Stamps stampsOf(const LogRecordView &v, DayStamps &days)
{
    Stamps s;
    if (v.day.fault == StampFault::None)
        s.date = days.dateOf(v.dayText);
    s.timeReadable = v.time.fault == StampFault::None && isTimeStamp(v.timeText);
    return s;
}

// The fault in words, for the message and the export's flag; only made for a faulty record.
std::string stampError(const LogRecordView &v, const Stamps &s)
{
    std::string error;
    if (v.day.fault != StampFault::None)
        error = "day stamp: " + describeStampFault(v.day);
    else if (!s.date)
        error = "day stamp \"" + printable(fromWindows1252(v.dayText)) +
                "\" is not a date of the form ddd-mm/dd/yy";
    if (!s.timeReadable) {
        error += error.empty() ? "" : "; ";
        if (v.time.fault != StampFault::None)
            error += "time stamp: " + describeStampFault(v.time);
        else
            error += "time stamp \"" + printable(fromWindows1252(v.timeText)) +
                     "\" is not of the form hh:mm";
    }
    return error;
}

// Text without its trailing blanks: a description (still in Windows-1252) mostly ends in a run of
// them.
std::string_view withoutTrailingBlanks(std::string_view d)
{
    std::size_t n = d.size();
    while (n >= 8 && std::memcmp(d.data() + n - 8, "        ", 8) == 0)
        n -= 8;
    while (n > 0 && d[n - 1] == ' ')
        --n;
    return d.substr(0, n);
}

// A file that holds bytes but not one record whose stamps can be read (a photo or a text file named
// by mistake) is no log book. A log book is seldom damaged at its start, so for a real one the
// search ends at its first record.
Status judgeLogBook(const LogFileReader &log, const std::string &file)
{
    const std::int64_t count = log.count();
    if (count == 0 && log.length() > 0)
        return Status::failure(file + ": not a log book: its " + std::to_string(log.length()) +
                               (log.length() == 1 ? " byte holds" : " bytes hold") + " no record");
    constexpr std::size_t Chunk = 1024;
    std::vector<char> buffer(Chunk * LogRecordSize);
    DayStamps days;
    for (std::int64_t first = 1; first <= count;) {
        Expected<std::size_t> got = log.readRecords(first, Chunk, buffer.data());
        if (!got)
            return got.status();
        if (*got == 0)
            break;
        for (std::size_t i = 0; i < *got; ++i)
            if (stampsOf(viewLogRecord({buffer.data() + i * LogRecordSize, LogRecordSize}), days)
                    .readable())
                return Status::success();
        first += static_cast<std::int64_t>(*got);
    }
    if (count == 0)
        return Status::success(); // an empty log book
    return Status::failure(file + ": not a log book: none of its " + recordsText(count) +
                           " can be read");
}

// The files named on the command line (none: the current log book) in the order given, every one
// opened and judged before any is read, so that a file that cannot be opened or is no log book
// ends the run with its message before anything is made of the others.
Expected<std::vector<LogFileReader>> openLogBooks(const CommandLine &line, const Lg4Places &places)
{
    std::vector<std::string> names = line.files;
    if (names.empty())
        names.push_back("");
    std::vector<LogFileReader> logs;
    for (const std::string &name : names) {
        Expected<LogFileReader> log = openLogFile(name, places);
        if (!log)
            return log.status();
        if (Status s = judgeLogBook(*log, printable(log->path().string())); !s)
            return s;
        logs.push_back(std::move(*log));
    }
    return logs;
}

// A trailing fragment that is no record, named on `err`.
void tellFragment(const LogFileReader &log, const std::string &file, std::ostream &err)
{
    if (static_cast<std::uint64_t>(log.count()) * LogRecordSize < log.length())
        err << "lg4: " << file << ": " << fragmentNote(log.length()) << "\n";
}

int failed(const Status &s, std::ostream &err)
{
    err << "lg4: " << printable(s.message()) << "\n";
    return 2;
}

// What each Windows-1252 byte of a description becomes in the two formats. CSV (RFC 4180) has no
// escape for control characters, so those other than tab and line ends become "?" (the system's
// own records hold none); a quote is doubled, which only happens inside a quoted field. JSON
// escapes quotes, backslashes and every control character, visibly.
struct Translation
{
    char bytes[256][8];
    unsigned char length[256];
    bool special[256];        // CSV: makes a field need quotes
    unsigned char escaped[2]; // the two printable ASCII characters the format writes otherwise
    void set(int b, std::string_view text)
    {
        text.copy(bytes[b], text.size());
        length[b] = static_cast<unsigned char>(text.size());
    }
};

// True for the C0 and C1 control characters and DEL, as a byte of the code page gives them.
bool isControl(int byte)
{
    std::string_view utf8 = utf8OfWindows1252(static_cast<unsigned char>(byte));
    return byte < 0x20 || byte == 0x7F ||
           (utf8.size() == 2 && utf8[0] == '\xC2' && static_cast<unsigned char>(utf8[1]) < 0xA0);
}

// The tables of CSV and JSON.
const std::array<Translation, 2> Translations = [] {
    std::array<Translation, 2> t{};
    t[0].escaped[0] = t[1].escaped[0] = '"';
    t[0].escaped[1] = ',';
    t[1].escaped[1] = '\\';
    for (int b = 0; b < 256; ++b) {
        std::string_view utf8 = utf8OfWindows1252(static_cast<unsigned char>(b));
        t[0].special[b] = b == ',' || b == '"' || b == '\r' || b == '\n';
        t[0].set(b, b == '"'                                              ? "\"\""
                    : isControl(b) && b != '\t' && b != '\r' && b != '\n' ? "?"
                                                                          : utf8);
        char escape[8] = {'\\', static_cast<char>(b)};
        if (b == '"' || b == '\\')
            t[1].set(b, std::string_view(escape, 2));
        else if (b == '\n' || b == '\r' || b == '\t')
            t[1].set(b, b == '\n' ? "\\n" : b == '\r' ? "\\r" : "\\t");
        else if (isControl(b)) {
            const unsigned code =
                utf8.size() == 2 ? static_cast<unsigned char>(utf8[1]) : static_cast<unsigned>(b);
            const int n = std::snprintf(escape, sizeof escape, "\\u%04x", code);
            t[1].set(b, std::string_view(escape, static_cast<std::size_t>(n)));
        } else
            t[1].set(b, utf8);
    }
    return t;
}();

// A record's description without its trailing blanks, as a field: in JSON always in quotes, in CSV
// only when it holds a comma, a quote or a line end. Almost every description is plain ASCII that
// stands for itself and goes over whole, at once; otherwise each byte's entry is copied whole, 8
// bytes at once, and the place moved on by its length (at most 6 bytes out for each byte in, and 8
// bytes of room past the end written over). The text is made first and moved over for the opening
// quote of CSV only when one is needed.
char *putDescription(char *p, const LogRecordView &v, bool json)
{
    const Translation &table = Translations[json];
    const std::string_view d = withoutTrailingBlanks(v.description);
    char *end = p + json;
    bool special = false;
    if (plainAscii(v.description.data(), DescriptionLength, table.escaped[0], table.escaped[1])) {
        std::memcpy(end, v.description.data(), DescriptionLength);
        end += d.size();
    } else {
        for (char c : d) {
            const unsigned char b = static_cast<unsigned char>(c);
            std::memcpy(end, table.bytes[b], sizeof table.bytes[b]);
            end += table.length[b];
            special |= table.special[b];
        }
    }
    if (!json && !special)
        return end;
    if (!json)
        std::memmove(p + 1, p, static_cast<std::size_t>(end++ - p));
    *p = '"';
    *end = '"';
    return end + 1;
}

// UTF-8 text (a file name, a message) as a field: the same rules, by character.
std::string textField(std::string_view utf8, bool json)
{
    std::string field;
    for (char c : utf8) {
        // JSON: bytes of multi-byte characters pass as they are; ASCII goes through the table.
        if (const auto b = static_cast<unsigned char>(c); json && b < 0x80)
            field.append(Translations[1].bytes[b], Translations[1].length[b]);
        else
            field += !json && c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    const bool quoted = json || utf8.find_first_of(",\"\r\n") != std::string_view::npos;
    return quoted ? "\"" + field + "\"" : std::string(utf8);
}

// What a row of the export is made of.
struct Row
{
    std::string_view file; // as a field
    std::int64_t number;
    const LogRecordView &v;
    const Stamps &stamps;
    const RunningTotal &running;
    std::string_view error; // the stamps' fault as a field; empty when they are sound
};

// The fields of a row, in the same order in both formats: JSON names each one and writes null
// where CSV leaves a field empty, and puts its texts in quotes.
template <bool Json> char *putRow(char *p, const Row &r)
{
    static constexpr std::string_view Names[2][9] = {
        {"", ",", ",", ",", ",", ",", ",", ",", ","},
        {"{\"file\":", ",\"number\":", ",\"description\":", ",\"amount\":", ",\"date\":",
         ",\"time\":", ",\"weekday\":", ",\"total\":", ",\"stamp_error\":"}};
    auto field = [&](int f, bool given, std::string_view text, bool quoted) {
        p = put(p, Names[Json][f]);
        if (!given)
            return void(p = put(p, Json ? "null" : ""));
        if (Json && quoted)
            *p++ = '"';
        p = put(p, text);
        if (Json && quoted)
            *p++ = '"';
    };
    field(0, true, r.file, false);
    p = std::to_chars(put(p, Names[Json][1]), p + 32, r.number).ptr;
    p = putDescription(put(p, Names[Json][2]), r.v, Json);
    p = putFourPlaces(put(p, Names[Json][3]), r.v.amount);
    char iso[10] = {};
    if (r.stamps.date)
        putIsoDate(iso, *r.stamps.date);
    field(4, r.stamps.date.has_value(), std::string_view(iso, sizeof iso), true);
    field(5, r.stamps.timeReadable, r.v.timeText, true);                 // hh:mm
    field(6, r.stamps.date.has_value(), r.v.dayText.substr(0, 3), true); // the day name
    p = put(p, Names[Json][7]);
    p = r.running.lost ? put(p, Json ? "null" : "") : putFourPlaces(p, r.running.raw);
    field(8, !r.error.empty(), r.error, false);
    return put(p, Json ? "}" : "\r\n");
}

enum class Format
{
    Csv,
    Json,
    JsonLines
};

} // namespace

int runExport(const CommandLine &line, const Lg4Places &places, std::ostream &out,
              std::ostream &err)
{
    Format format = Format::Csv;
    if (auto f = line.options.find("--format"); f != line.options.end()) {
        if (f->second == "json")
            format = Format::Json;
        else if (f->second != "csv")
            return failed(
                Status::failure("--format must be csv or json, not '" + printable(f->second) + "'"),
                err);
    }
    if (line.options.count("--lines")) {
        if (format != Format::Json)
            return failed(Status::failure("--lines goes with --format json"), err);
        format = Format::JsonLines;
    }
    int from = 0, to = 99999999;
    for (auto [option, date] : {std::pair{"--from", &from}, std::pair{"--to", &to}}) {
        auto o = line.options.find(option);
        if (o == line.options.end())
            continue;
        std::optional<CivilDate> d = parseIsoDate(o->second);
        if (!d)
            return failed(Status::failure(std::string(option) +
                                          " must be a date yyyy-mm-dd, not '" +
                                          printable(o->second) + "'"),
                          err);
        *date = d->key();
    }
    // A record without a readable date is never dropped: it is exported flagged.
    auto counts = [&](const Stamps &s) {
        return !s.date || (s.date->key() >= from && s.date->key() <= to);
    };

    Expected<std::vector<LogFileReader>> logs = openLogBooks(line, places);
    if (!logs)
        return failed(logs.status(), err);
    const bool json = format != Format::Csv;
    out << (json ? format == Format::Json ? "[" : ""
                 : "file,number,description,amount,date,time,weekday,total,stamp_error\r\n");
    std::vector<PieceStart> starts(1); // of a file's pieces, last that of the next file
    bool written = false;              // a record
    Status s = Status::success();
    for (const LogFileReader &log : *logs) {
        const std::string file = printable(log.path().string());
        const std::string fileField = textField(file, json);
        // A record's text at most: the fields, the description (6 bytes for each of its own at
        // most), the stamps' fault (its texts from the 70 bytes, each byte as up to 3 and written
        // twice over at most), and the format's own text.
        const std::size_t bytes =
            fileField.size() + 6 * DescriptionLength + 2 * (3 * LogRecordSize + 160) + 320;
        const std::size_t records =
            std::clamp<std::size_t>((std::size_t(1) << 24) / (LogRecordSize + bytes), 16, 8192);
        std::vector<std::string> notes( // each piece's lines for `err`
            static_cast<std::size_t>(log.count() / static_cast<std::int64_t>(records) + 1));
        starts = {starts.back()};
        s = makePieces(
            log, records, bytes, starts,
            [&](const LogRecordView &v) {
                thread_local DayStamps days;
                return counts(stampsOf(v, days));
            },
            [&](std::size_t piece, std::int64_t firstNumber, std::string_view block,
                const PieceStart &begin, char *p) {
                RunningTotal running = begin.total;
                bool first = begin.counted == 0;
                std::string &note = notes[piece];
                DayStamps days;
                for (std::size_t at = 0; at < block.size(); at += LogRecordSize) {
                    const LogRecordView v = viewLogRecord(block.substr(at, LogRecordSize));
                    const std::int64_t number =
                        firstNumber + static_cast<std::int64_t>(at / LogRecordSize);
                    const Stamps stamps = stampsOf(v, days);
                    if (!counts(stamps))
                        continue;
                    std::string errorField;
                    if (!stamps.readable()) {
                        const std::string error = stampError(v, stamps);
                        note += "lg4: " + file + ": record " + std::to_string(number) + ": " +
                                error + "; exported without " +
                                (stamps.date ? "its time" : "a date") + "\n";
                        errorField = textField(error, json);
                    }
                    if (!running.lost) {
                        running.add(v.amount);
                        if (running.lost)
                            note += "lg4: " + file + ": record " + std::to_string(number) +
                                    ": the running total is beyond the currency range; it is "
                                    "left empty from here\n";
                    }
                    if (format == Format::Json)
                        p = put(p, first ? "\n" : ",\n");
                    first = false;
                    const Row row{fileField, number, v, stamps, running, errorField};
                    p = json ? putRow<true>(p, row) : putRow<false>(p, row);
                    if (format == Format::JsonLines)
                        *p++ = '\n';
                }
                return p;
            },
            [&](std::size_t piece, std::string_view text) {
                out.write(text.data(), std::ssize(text));
                written = written || !text.empty();
                err << notes[piece];
                notes[piece] = std::string();
            });
        if (!s)
            break;
        tellFragment(log, file, err);
    }
    if (format == Format::Json)
        out << (written ? "\n]\n" : "]\n");
    if (!s)
        return failed(s, err);
    return 0;
}

namespace {

// A description's 30 bytes as the report shows them: without trailing blanks, in UTF-8.
std::string descriptionText(std::string_view bytes)
{
    return printable(fromWindows1252(withoutTrailingBlanks(bytes)));
}

// The spending limit as the settings give it: "Meter-Limit" in section "Startup" of
// "Tollmark.Ini", found where the program finds it (the Windows directory, matched without regard
// to case) and read as the program reads it (a value of up to 54 characters). The meter has no
// limit where the amount is 0, missing or not an amount; `why` then says which, and it tells when
// the file could not be read at all.
SpendingLimit meterLimitOfSettings(const Lg4Places &places)
{
    const SettingDefinition *definition = findSetting("Meter-Limit");
    LinuxProfile profile([&] { return places.windowsDirectory.string(); });
    const std::filesystem::path path = profile.pathOf(SettingsFileName);
    Expected<std::optional<std::string>> content = readFileIfPresent(path);
    if (!content)
        return {Currency(), printable(content.message()), true};
    if (!*content)
        return {Currency(), "no " + std::string(SettingsFileName) + " in " +
                                printable(places.windowsDirectory.string())};
    char buffer[55] = {};
    profile.GetPrivateProfileString(StartupSection, definition->key, "", buffer, sizeof buffer,
                                    SettingsFileName);
    const std::string value = buffer;
    if (value.empty())
        return {Currency(), std::string(definition->key) + " not set"};
    std::optional<Currency> limit = parseAmountSetting(value);
    if (!limit)
        return {Currency(),
                std::string(definition->key) + " \"" + printable(value) + "\" is not an amount"};
    if (limit->raw() <= 0)
        return {Currency(), std::string(definition->key) + " is " + limit->toPlainText()};
    return {*limit, std::string()};
}

} // namespace

Expected<SpendingOfFiles> tallySpending(const CommandLine &line, const Lg4Places &places,
                                        std::string_view command,
                                        const std::vector<std::string_view> &groupings,
                                        std::ostream &err)
{
    std::string by = "month";
    if (auto b = line.options.find("--by"); b != line.options.end()) {
        by = b->second;
        if (std::find(groupings.begin(), groupings.end(), by) == groupings.end()) {
            std::string names;
            for (std::size_t i = 0; i < groupings.size(); ++i)
                names += (i == 0                      ? ""
                          : i + 1 == groupings.size() ? " or "
                                                      : ", ") +
                         std::string(groupings[i]);
            return Status::failure("--by must be " + names + ", not '" + printable(by) + "'");
        }
    }
    SpendingLimit limit;
    if (auto l = line.options.find("--limit"); l != line.options.end()) {
        // A plain number ("12.50") first, as the usage says, then the user's currency format.
        std::optional<Currency> given = Currency::parse(l->second);
        if (!given)
            given = CurrencyFormat::system().parse(l->second);
        if (!given || given->raw() < 0)
            return Status::failure("--limit must be an amount of 0 or more, not '" +
                                   printable(l->second) + "'");
        limit.limit = *given;
        if (given->isZero())
            limit.why = "--limit 0";
    } else {
        limit = meterLimitOfSettings(places);
    }

    const SpendingGrouping grouping = by == "month"         ? SpendingGrouping::Month
                                      : by == "description" ? SpendingGrouping::Description
                                                            : SpendingGrouping::Kind;
    SpendingOfFiles spending{
        by, SpendingTally(grouping, places.now.year(), places.now.month()), {}, limit, {}};
    SpendingTally &tally = spending.tally;
    Expected<std::vector<LogFileReader>> logs = openLogBooks(line, places);
    if (!logs)
        return logs.status();
    DayStamps dayStamps;
    for (const LogFileReader &log : *logs) {
        const std::string file = printable(log.path().string());
        spending.files.push_back(file);
        Status s = log.forEachBlock([&](std::int64_t first, std::string_view block) {
            for (std::size_t at = 0; at < block.size(); at += LogRecordSize) {
                const LogRecordView v = viewLogRecord(block.substr(at, LogRecordSize));
                const Stamps stamps = stampsOf(v, dayStamps);
                if (!stamps.date)
                    err << "lg4: " + file + ": record " +
                               std::to_string(first +
                                              static_cast<std::int64_t>(at / LogRecordSize)) +
                               ": " + stampError(v, stamps) + "; left out of the " +
                               std::string(command) + "\n";
                tally.add(v.description, v.amount, stamps.date);
            }
        });
        if (!s)
            return s;
        tellFragment(log, file, err);
    }

    if (grouping == SpendingGrouping::Description) {
        std::map<std::string, SpendingGroup> named; // by the text shown
        for (const auto &[bytes, group] : tally.descriptions().all())
            named[descriptionText(bytes)].add(group);
        for (auto &[name, group] : named)
            spending.rows.push_back({name, group});
        std::stable_sort(
            spending.rows.begin(), spending.rows.end(),
            [](const auto &a, const auto &b) { return a.group.amount > b.group.amount; });
    } else {
        spending.rows = tally.rows();
    }
    bool overflow = tally.overflowed();
    for (const SpendingRow &row : spending.rows)
        overflow = overflow || row.group.overflow;
    if (overflow)
        return Status::failure("the amounts add up to more than the currency range holds");
    return spending;
}

int runReport(const CommandLine &line, const Lg4Places &places, std::ostream &out,
              std::ostream &err)
{
    Expected<SpendingOfFiles> spending =
        tallySpending(line, places, "report", {"month", "description", "area"}, err);
    if (!spending)
        return failed(spending.status(), err);
    const SpendingTally &tally = spending->tally;
    const SpendingLimit &limit = spending->limit;
    const CurrencyFormat &money = CurrencyFormat::system();

    for (const std::string &file : spending->files)
        out << file << "\n";
    const char *title = spending->by == "month"         ? "Month"
                        : spending->by == "description" ? "Description"
                                                        : "Kind";
    std::size_t columns = width(title);
    for (const SpendingRow &row : spending->rows)
        columns = std::max(columns, width(row.name));
    columns = std::max<std::size_t>(columns, 5) + 2;
    auto printRow = [&](const std::string &name, const SpendingGroup &g) {
        out << padded(name, columns) << std::setw(8) << g.records << "  " << std::setw(18)
            << money.format(Currency::fromRaw(g.amount)) << "\n";
    };
    out << padded(title, columns) << std::setw(8) << "Records"
        << "  " << std::setw(18) << "Amount"
        << "\n";
    for (const SpendingRow &row : spending->rows)
        printRow(row.name, row.group);
    printRow("Total", tally.total());
    const SpendingGroup &leftOut = tally.leftOut();
    if (leftOut.records > 0)
        out << "left out: " << leftOut.records << (leftOut.records == 1 ? " record" : " records")
            << " without a readable date, " << money.format(Currency::fromRaw(leftOut.amount))
            << "\n";

    // The current month: spent so far, the share of the limit, and the estimate at this pace.
    const Currency spent = Currency::fromRaw(tally.thisMonth().amount);
    const int year = places.now.year(), month = places.now.month();
    const int day = places.now.day(), days = daysInMonth(year, month);
    out << "\n" << monthName(year, month) << ", day " << day << " of " << days << ":\n";
    out << "  spent so far            " << std::setw(18) << money.format(spent) << "\n";
    if (limit.limit.raw() > 0) {
        // Per mille of the limit, shown as a percentage with one decimal.
        std::optional<Currency> share = scaled(spent, 1000, limit.limit.raw());
        std::ostringstream percent;
        if (share) {
            std::int64_t perMille = share->raw();
            std::uint64_t magnitude = perMille < 0 ? 0 - static_cast<std::uint64_t>(perMille)
                                                   : static_cast<std::uint64_t>(perMille);
            percent << (perMille < 0 ? "-" : "") << magnitude / 10 << "." << magnitude % 10 << " %";
        }
        out << "  spending limit          " << std::setw(18) << money.format(limit.limit) << "   "
            << percent.str() << " used\n";
    } else {
        out << "  spending limit          " << std::setw(18)
            << (limit.unknown ? "unknown" : "none set") << "   (" << limit.why << ")\n";
    }
    const std::optional<Currency> estimate = tally.estimate(day);
    out << "  estimate for the month  " << std::setw(18)
        << (estimate ? money.format(*estimate) : std::string("out of range"));
    if (estimate && limit.limit.raw() > 0 && *estimate > limit.limit)
        out << "   over the limit";
    out << "\n";
    return 0;
}

} // namespace tollmark
