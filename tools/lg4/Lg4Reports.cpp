// Lg4Reports: "lg4 export" (CSV and JSON) and "lg4 report" (totals and the month-end estimate).
#include "common/CurrencyFormat.h"
#include "common/Text.h"
#include "logbook/LogRecordCodec.h"
#include "platform/linux/LinuxProfile.h"
#include "tools/lg4/Lg4Commands.h"

#include <algorithm>
#include <charconv>
#include <iomanip>
#include <map>
#include <sstream>

namespace tollmark {

namespace {

// A calendar date as the stamps give it.
struct CivilDate
{
    int year = 0, month = 0, day = 0;
    int key() const { return year * 10000 + month * 100 + day; }
};

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

int twoDigits(std::string_view text, std::size_t at)
{
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// The date of a "ddd-mm/dd/yy" stamp: the two-digit year is 19yy for 80 to 99 and 20yy
// otherwise. Nothing for a stamp of another form or a day the month does not have.
std::optional<CivilDate> dateOfStamp(std::string_view day)
{
    if (!isDayStamp(day))
        return std::nullopt;
    int yy = twoDigits(day, 10);
    CivilDate d{yy >= 80 ? 1900 + yy : 2000 + yy, twoDigits(day, 4), twoDigits(day, 7)};
    if (d.day > daysInMonth(d.year, d.month))
        return std::nullopt;
    return d;
}

std::string isoDate(const CivilDate &d)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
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

// One record as the reports see it.
struct Entry
{
    std::string_view file;
    std::int64_t number = 0;
    DecodedLogRecord decoded;
    std::optional<CivilDate> date; // nothing when the day stamp cannot be read
    bool timeReadable = false;
    std::string stampError; // empty when both stamps are readable
};

Entry entryOf(std::string_view file, std::int64_t number, std::string_view bytes)
{
    Entry e;
    e.file = file;
    e.number = number;
    e.decoded = decodeLogRecord(bytes);
    const LogRecord &r = e.decoded.record;
    if (e.decoded.day.fault != StampFault::None)
        e.stampError = "day stamp: " + describeStampFault(e.decoded.day);
    else if (!(e.date = dateOfStamp(r.Day)))
        e.stampError =
            "day stamp \"" + printable(r.Day) + "\" is not a date of the form ddd-mm/dd/yy";
    e.timeReadable = e.decoded.time.fault == StampFault::None && isTimeStamp(r.Time);
    if (!e.timeReadable) {
        std::string fault =
            e.decoded.time.fault != StampFault::None
                ? "time stamp: " + describeStampFault(e.decoded.time)
                : "time stamp \"" + printable(r.Time) + "\" is not of the form hh:mm";
        e.stampError += (e.stampError.empty() ? "" : "; ") + fault;
    }
    return e;
}

// Reads the files named on the command line in the order given, one pass each, handing every
// record to `visit`. A file that cannot be opened or read is reported and ends the run.
Status forEachEntry(const CommandLine &line, const Lg4Places &places,
                    const std::function<void(const Entry &)> &visit)
{
    std::vector<std::string> names = line.files;
    if (names.empty())
        names.push_back("");
    for (const std::string &name : names) {
        Expected<LogFileReader> log = openLogFile(name, places);
        if (!log)
            return log.status();
        const std::string file = printable(log->path().string());
        Status s = log->forEachBlock([&](std::int64_t first, std::string_view block) {
            for (std::size_t i = 0; i * LogRecordSize < block.size(); ++i)
                visit(entryOf(file, first + static_cast<std::int64_t>(i),
                              block.substr(i * LogRecordSize, LogRecordSize)));
        });
        if (!s)
            return s;
    }
    return Status::success();
}

int failed(const Status &s, std::ostream &err)
{
    err << "lg4: " << printable(s.message()) << "\n";
    return 2;
}

// Output gathered in a buffer and handed on in large pieces: a million records are written in
// one pass without a stream operation per field.
class Output
{
public:
    explicit Output(std::ostream &out) : m_out(out) { m_buffer.reserve(Chunk + 4096); }
    ~Output() { flush(); }
    Output &operator<<(std::string_view text)
    {
        m_buffer.append(text);
        if (m_buffer.size() >= Chunk)
            flush();
        return *this;
    }
    Output &operator<<(char c)
    {
        m_buffer += c;
        return *this;
    }
    Output &operator<<(std::int64_t n)
    {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        m_buffer.append(digits, end);
        return *this;
    }
    void flush()
    {
        m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        m_buffer.clear();
    }

private:
    static constexpr std::size_t Chunk = 1 << 16;
    std::ostream &m_out;
    std::string m_buffer;
};

// Text safe in a data file shown on a terminal: control characters other than tab and line ends
// become "?" (the system's own records hold none).
std::string dataText(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) {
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

// A CSV field after RFC 4180: quoted when it holds a comma, a quote or a line end, quotes doubled.
void csvField(Output &out, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out << text;
        return;
    }
    out << '"';
    for (std::size_t from = 0;;) {
        std::size_t quote = text.find('"', from);
        out << text.substr(from, quote - from);
        if (quote == std::string_view::npos)
            break;
        out << std::string_view("\"\"");
        from = quote + 1;
    }
    out << '"';
}

// A JSON string: quotes, backslashes and every control character escaped.
void jsonString(Output &out, std::string_view utf8)
{
    out << '"';
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '"' || c == '\\') {
            out << '\\' << static_cast<char>(c);
        } else if (c == '\n') {
            out << std::string_view("\\n");
        } else if (c == '\r') {
            out << std::string_view("\\r");
        } else if (c == '\t') {
            out << std::string_view("\\t");
        } else if (c < 0x20 || c == 0x7F ||
                   (c == 0xC2 && i + 1 < utf8.size() &&
                    static_cast<unsigned char>(utf8[i + 1]) < 0xA0)) {
            unsigned code = c == 0xC2 ? static_cast<unsigned char>(utf8[++i]) : c;
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", code);
            out << std::string_view(escape);
        } else {
            out << static_cast<char>(c);
        }
    }
    out << '"';
}

enum class Format
{
    Csv,
    Json,
    JsonLines
};

constexpr const char *Columns[] = {"file", "number",  "description", "amount",     "date",
                                   "time", "weekday", "total",       "stamp_error"};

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
    std::optional<CivilDate> from, to;
    for (auto [option, date] : {std::pair{"--from", &from}, std::pair{"--to", &to}}) {
        auto o = line.options.find(option);
        if (o == line.options.end())
            continue;
        *date = parseIsoDate(o->second);
        if (!*date)
            return failed(Status::failure(std::string(option) +
                                          " must be a date yyyy-mm-dd, not '" +
                                          printable(o->second) + "'"),
                          err);
    }

    Output o(out);
    if (format == Format::Csv) {
        for (std::size_t i = 0; i < std::size(Columns); ++i)
            o << (i ? "," : "") << Columns[i];
        o << std::string_view("\r\n");
    } else if (format == Format::Json) {
        o << '[';
    }
    std::optional<Currency> running = Currency();
    bool first = true, totalLost = false;
    Status s = forEachEntry(line, places, [&](const Entry &e) {
        // A record without a readable date is never dropped: it is exported with its flag.
        if (e.date && ((from && e.date->key() < from->key()) || (to && e.date->key() > to->key())))
            return;
        if (!e.stampError.empty())
            err << "lg4: " << e.file << ": record " << e.number << ": " << e.stampError
                << "; exported without " << (e.date ? "its time" : "a date") << "\n";
        const LogRecord &r = e.decoded.record;
        if (running)
            running = running->plus(r.Amount);
        if (!running && !totalLost) {
            err << "lg4: " << e.file << ": record " << e.number
                << ": the running total is beyond the currency range; it is left empty from here\n";
            totalLost = true;
        }
        const std::string description = dataText(trimmedRight(r.Description));
        const std::string date = e.date ? isoDate(*e.date) : std::string();
        const std::string time = e.timeReadable ? r.Time : std::string();
        const std::string weekday = e.date ? r.Day.substr(0, 3) : std::string();
        const std::string amount = fourPlaces(r.Amount);
        const std::string total = running ? fourPlaces(*running) : std::string();
        if (format == Format::Csv) {
            csvField(o, e.file);
            o << ',' << e.number << ',';
            csvField(o, description);
            o << ',' << amount << ',' << date << ',' << time << ',' << weekday << ',' << total
              << ',';
            csvField(o, e.stampError);
            o << std::string_view("\r\n");
            return;
        }
        auto textOrNull = [&](const std::string &text) {
            if (text.empty())
                o << std::string_view("null");
            else
                jsonString(o, text);
        };
        if (format == Format::Json)
            o << std::string_view(first ? "\n" : ",\n");
        first = false;
        o << std::string_view("{\"file\":");
        jsonString(o, e.file);
        o << std::string_view(",\"number\":") << e.number << std::string_view(",\"description\":");
        jsonString(o, description);
        o << std::string_view(",\"amount\":") << amount << std::string_view(",\"date\":");
        textOrNull(date);
        o << std::string_view(",\"time\":");
        textOrNull(time);
        o << std::string_view(",\"weekday\":");
        textOrNull(weekday);
        o << std::string_view(",\"total\":") << (running ? total : std::string("null"))
          << std::string_view(",\"stamp_error\":");
        textOrNull(e.stampError);
        o << '}';
        if (format == Format::JsonLines)
            o << '\n';
    });
    if (format == Format::Json)
        o << std::string_view(first ? "]\n" : "\n]\n");
    o.flush();
    if (!s)
        return failed(s, err);
    return 0;
}

namespace {

// The kind of charge a description stands for, by the descriptions the meter and the start-up
// book; anything else was typed in by hand.
std::string_view kindOfCharge(std::string_view description)
{
    for (std::string_view connection : {"Prime-Time Basic Charges", "Non-Prime Basic Charges",
                                        "Prime-Time Network Charges", "Non-Prime Network Charges"})
        if (description == connection)
            return "connection";
    if (description == "Monthly Basic Fee")
        return "monthly fee";
    if (startsWith(description, "Terminal Mode ("))
        return "terminal";
    if (description.size() >= 2 && description.substr(description.size() - 2) == " +")
        return "forum";
    if (description == "Executive News Service" ||
        description.find("CB Simulator") != std::string_view::npos ||
        (!description.empty() && (description.back() == '+' || description.back() == '$')))
        return "surcharged area";
    return "manual entry";
}

struct Group
{
    std::int64_t records = 0;
    Currency amount;
};

std::string monthName(int year, int month)
{
    static const char *names[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
    return std::string(names[month - 1]) + " " + std::to_string(year);
}

// The spending limit of the settings, "Meter-Limit" in section "Startup"; 0 when it is not set or
// cannot be read as an amount, as the program itself takes it.
Currency meterLimitOfSettings(const Lg4Places &places)
{
    LinuxProfile profile([&] { return places.windowsDirectory.string(); });
    char buffer[55] = {};
    profile.GetPrivateProfileString("Startup", "Meter-Limit", "0", buffer, sizeof buffer,
                                    "Tollmark.Ini");
    return Currency::parse(buffer).value_or(Currency());
}

// amount * numerator / denominator to the nearest ten-thousandth, halves to even; nothing when it
// does not fit.
std::optional<Currency> scaled(Currency amount, std::int64_t numerator, std::int64_t denominator)
{
    __int128 product = static_cast<__int128>(amount.raw()) * numerator;
    __int128 q = product / denominator, r = product % denominator;
    __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > denominator || (twice == denominator && q % 2 != 0))
        q += product < 0 ? -1 : 1;
    if (q > std::numeric_limits<std::int64_t>::max() ||
        q < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return Currency::fromRaw(static_cast<std::int64_t>(q));
}

} // namespace

int runReport(const CommandLine &line, const Lg4Places &places, std::ostream &out,
              std::ostream &err)
{
    std::string by = "month";
    if (auto b = line.options.find("--by"); b != line.options.end()) {
        by = b->second;
        if (by != "month" && by != "description" && by != "area")
            return failed(Status::failure("--by must be month, description or area, not '" +
                                          printable(by) + "'"),
                          err);
    }
    const CurrencyFormat &money = CurrencyFormat::system();
    Currency limit;
    if (auto l = line.options.find("--limit"); l != line.options.end()) {
        std::optional<Currency> given = money.parse(l->second);
        if (!given || given->raw() < 0)
            return failed(Status::failure("--limit must be an amount of 0 or more, not '" +
                                          printable(l->second) + "'"),
                          err);
        limit = *given;
    } else {
        limit = meterLimitOfSettings(places);
    }

    std::map<std::string, Group> groups;
    Group all, thisMonth, leftOut;
    bool overflow = false;
    std::vector<std::string> files;
    auto add = [&](Group &g, Currency amount) {
        ++g.records;
        std::optional<Currency> sum = g.amount.plus(amount);
        if (!sum)
            overflow = true;
        else
            g.amount = *sum;
    };
    Status s = forEachEntry(line, places, [&](const Entry &e) {
        if (files.empty() || files.back() != e.file)
            files.emplace_back(e.file);
        const LogRecord &r = e.decoded.record;
        if (!e.date) {
            err << "lg4: " << e.file << ": record " << e.number << ": " << e.stampError
                << "; left out of the report\n";
            add(leftOut, r.Amount);
            return;
        }
        std::string key;
        if (by == "month") {
            char month[8];
            std::snprintf(month, sizeof month, "%04d-%02d", e.date->year, e.date->month);
            key = month;
        } else if (by == "description") {
            key = dataText(trimmedRight(r.Description));
        } else {
            key = kindOfCharge(trimmedRight(r.Description));
        }
        add(groups[key], r.Amount);
        add(all, r.Amount);
        if (e.date->year == places.now.year() && e.date->month == places.now.month())
            add(thisMonth, r.Amount);
    });
    if (!s)
        return failed(s, err);
    if (overflow)
        return failed(Status::failure("the amounts add up to more than the currency range holds"),
                      err);

    // Rows: months in order, descriptions by amount (largest first), kinds in a fixed order.
    std::vector<std::pair<std::string, Group>> rows(groups.begin(), groups.end());
    if (by == "description") {
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            return a.second.amount > b.second.amount;
        });
    } else if (by == "area") {
        auto rank = [](const std::string &kind) {
            static const std::string_view order[] = {"connection",  "surcharged area",
                                                     "forum",       "terminal",
                                                     "monthly fee", "manual entry"};
            return std::find(std::begin(order), std::end(order), kind) - std::begin(order);
        };
        std::sort(rows.begin(), rows.end(),
                  [&](const auto &a, const auto &b) { return rank(a.first) < rank(b.first); });
    }

    for (const std::string &file : files)
        out << file << "\n";
    const char *title = by == "month" ? "Month" : by == "description" ? "Description" : "Kind";
    std::size_t columns = width(title);
    for (const auto &row : rows)
        columns = std::max(columns, width(row.first));
    columns = std::max<std::size_t>(columns, 5) + 2;
    auto printRow = [&](const std::string &name, const Group &g) {
        out << padded(name, columns) << std::setw(8) << g.records << "  " << std::setw(18)
            << money.format(g.amount) << "\n";
    };
    out << padded(title, columns) << std::setw(8) << "Records"
        << "  " << std::setw(18) << "Amount"
        << "\n";
    for (const auto &row : rows)
        printRow(row.first, row.second);
    printRow("Total", all);
    if (leftOut.records > 0)
        out << "left out: " << leftOut.records << (leftOut.records == 1 ? " record" : " records")
            << " without a readable date, " << money.format(leftOut.amount) << "\n";

    // The current month: spent so far, the share of the limit, and the estimate at this pace.
    const int year = places.now.year(), month = places.now.month();
    const int day = places.now.day(), days = daysInMonth(year, month);
    out << "\n" << monthName(year, month) << ", day " << day << " of " << days << ":\n";
    out << "  spent so far            " << std::setw(18) << money.format(thisMonth.amount) << "\n";
    if (limit.raw() > 0) {
        // Per mille of the limit, shown as a percentage with one decimal.
        std::optional<Currency> share = scaled(thisMonth.amount, 1000, limit.raw());
        std::ostringstream percent;
        if (share) {
            std::int64_t perMille = share->raw();
            std::uint64_t magnitude = perMille < 0 ? 0 - static_cast<std::uint64_t>(perMille)
                                                   : static_cast<std::uint64_t>(perMille);
            percent << (perMille < 0 ? "-" : "") << magnitude / 10 << "." << magnitude % 10 << " %";
        }
        out << "  spending limit          " << std::setw(18) << money.format(limit) << "   "
            << percent.str() << " used\n";
    } else {
        out << "  spending limit          " << std::setw(18) << "none set"
            << "\n";
    }
    std::optional<Currency> estimate = scaled(thisMonth.amount, days, day);
    out << "  estimate for the month  " << std::setw(18)
        << (estimate ? money.format(*estimate) : std::string("out of range"));
    if (estimate && limit.raw() > 0 && *estimate > limit)
        out << "   over the limit";
    out << "\n";
    return 0;
}

} // namespace tollmark
