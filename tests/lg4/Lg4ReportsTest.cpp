// Tests of lg4 export, lg4 report and lg4 chart: exports read back by ordinary CSV and JSON
// readers agree with lg4 print; dates, bad stamps, filters; totals per month, description and
// kind; the current month against a limit; charts read back from their SVG.
#include "tools/lg4/Lg4.h"

#include "common/CurrencyFormat.h"
#include "logbook/LogRecordCodec.h"
#include "logbook/SpendingChartPainter.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>

using namespace tollmark;

namespace {

// Builds the bytes of one record, 70 in all, so that records can be joined with + into a book. The
// amount is raw currency in ten-thousandths: 89500 is 8.95 and 1 is 0.0001. `day` is taken as a
// string of the form "ddd-mm/dd/yy", and nothing here checks it, so a test can also store one that
// is no date, such as "Bad-99/99/99".
std::string bytesOf(const std::string &description, std::int64_t raw, const std::string &day,
                    const std::string &time = "10:00")
{
    LogRecordBytes b = encodeLogRecord({description, Currency::fromRaw(raw), day, time});
    return std::string(b.data(), b.size());
}

// What one run of lg4 leaves behind. The tests expect status 0 for a run that did its work, 1
// where print met a damaged record and 2 where the arguments or files were refused.
struct ToolRun
{
    int status;
    std::string out, err;
};

// Runs lg4 inside the test process, in folders of its own and at a fixed time, so neither the
// user's files nor today's date can change a result. The settings folder is program/windows, which
// does not exist until a test writes a file into it.
struct Fixture
{
    // `here` is where file names given on the command line are looked up; `program` holds the
    // Tally.lg4 that report reads when no file is named.
    TestFolder here, program;
    // Day 10 of the 31 of January 2000. Tests of estimates or of another current month set `now`
    // before they call lg4, since each call passes on the value it has then.
    DateTime now = DateTime::fromFields(2000, 1, 10, 12, 0);
    // Each call has streams of its own, so the text returned is of that run alone, with results
    // and messages kept apart. Files written to the folders stay from one call to the next.
    ToolRun lg4(std::vector<std::string> args) const
    {
        std::ostringstream out, err;
        Lg4Places places{here.path(), program.path(), program.path() / "windows", now};
        int status = runLg4(args, places, out, err);
        return {status, out.str(), err.str()};
    }
};

// Splits at '\n' only: the line end that closes the text makes no extra empty line, empty text
// gives no lines, and the '\r' of a CSV line end stays on its line. A record with a line end
// inside its description therefore counts as two lines.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Splits at tabs and keeps empty fields, the last one included, so there is one field more than
// there are tabs. "4\tBad stamp\t0.7777\t\t\t\t13.2337\t1" gives 8 fields, three of them empty; a
// loop of getline would lose an empty last field.
std::vector<std::string> fieldsOf(const std::string &line)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    return fields;
}

// Removes blanks only, not tabs or line ends. A string of blanks alone has to be caught before
// substr, which throws when it is asked to start at npos.
std::string trimmed(const std::string &s)
{
    std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// What a report line that starts with `label` says, blanks around it removed; "" when no line
// starts so.
std::string lineOf(const std::string &out, const std::string &label)
{
    // rfind from position 0 can match only at the start of the line, so a label further inside a
    // line is passed over. The first line that fits wins.
    for (const std::string &line : linesOf(out))
        if (line.rfind(label, 0) == 0)
            return trimmed(line.substr(label.size()));
    return {};
}

// A book with what exports must carry safely: a comma, quotes and code page 1252 characters, a
// line end, the years 99 and 00, four decimal places, and a record whose stamp cannot be read.
std::string awkwardBook()
{
    std::string bad = bytesOf("Bad stamp", 7777, "Sat-01/01/00", "00:03");
    // Byte 38 is the type tag of the day stamp, right behind the 30 bytes of description and 8 of
    // amount. With 3 there instead of 8 the day cannot be read, nor the time stamp that follows
    // it, while description and amount stay readable: the record still counts 0.7777 in a total.
    bad[38] = 3;
    return bytesOf("Monthly Basic Fee", 89500, "Fri-12/31/99", "23:59") +
           bytesOf("Café \"Zum Löwen\", €", 25000, "Sat-01/01/00", "00:01") +
           bytesOf("two\r\nlines", 10060, "Mon-01/03/00", "08:00") + bad +
           bytesOf("Prime-Time Basic Charges", -12345, "Tue-02/29/00", "19:00");
}

} // namespace

TEST(Lg4Export, OrdinaryReadersGetWhatPrintShows)
{
    Fixture f;
    // Record 4 is left without a date while the others are whole, so one book tests both the
    // fields of good records and the empty ones of a bad record.
    f.here.write("Tally.lg4", awkwardBook());
    // Record 4 is damaged: print shows it, and says so.
    ToolRun print = f.lg4({"print", "Tally.lg4"});
    ASSERT_EQ(print.status, 1) << print.err;
    std::vector<std::string> printed = linesOf(print.out);
    ASSERT_EQ(printed.size(), 7u) << print.out; // header, titles, five records

    // One way to call export, and the name by which the script is told how to read the result. The
    // default format, both spellings of an option and JSON with and without --lines must all give
    // the same five records.
    struct Export
    {
        std::vector<std::string> args;
        const char *reader;
    } exports[] = {{{"export", "Tally.lg4"}, "csv"},
                   {{"export", "--format=csv", "Tally.lg4"}, "csv"},
                   {{"export", "--format", "json", "Tally.lg4"}, "json"},
                   {{"export", "--format", "json", "--lines", "Tally.lg4"}, "lines"}};
    for (const Export &e : exports) {
        ToolRun run = f.lg4(e.args);
        ASSERT_EQ(run.status, 0) << run.err;
        // The same damage that makes print end with status 1 is only a message here: export ends
        // with 0, keeps the record and leaves its date empty. The whole of the error text is
        // compared, so a second message would fail the test.
        EXPECT_EQ(run.err, "lg4: " + (f.here.path() / "Tally.lg4").string() +
                               ": record 4: day stamp: type tag 3, not 8; time stamp: not "
                               "reachable behind the unreadable stamp before it; exported "
                               "without a date\n");
        f.here.write("export.out", run.out);
        // The export goes through a file to a reader outside this program, so a mistake made alike
        // by lg4's writer and by a parser written for this test cannot hide. The script gives back
        // one line of tab separated fields for each record.
        ChildProcess reader({"/usr/bin/python3", READ_EXPORT_SCRIPT, e.reader,
                             (f.here.path() / "export.out").string()},
                            (f.here.path() / "reader.err").string(), {},
                            (f.here.path() / "reader.out").string());
        ASSERT_EQ(reader.exitCode(std::chrono::seconds(30)), 0) << f.here.read("reader.err");
        // The script writes a line end inside a field as the characters \r\n, which keeps one
        // record on one line. That makes it possible to count five lines for five records here.
        std::vector<std::string> read = linesOf(f.here.read("reader.out"));
        ASSERT_EQ(read.size(), 5u) << e.reader;
        for (std::size_t i = 0; i < read.size(); ++i) {
            // number, description, amount, date, time, weekday, total, flagged
            std::vector<std::string> x = fieldsOf(read[i]);
            ASSERT_EQ(x.size(), 8u);
            // The first two lines of print are its header and titles, so record i stands at i + 2.
            const std::string &p = printed[i + 2];
            // Columns right of the description are counted from the end of the line. A description
            // with é or € takes more bytes in UTF-8 than it takes columns, so byte offsets from
            // the left would shift behind it; number and description start before that point and
            // are counted from the left.
            EXPECT_EQ(x[0], trimmed(p.substr(0, 6)));
            // The script's escaped line end is first turned back into the real one, then passed
            // through `printable`, because print shows control characters replaced. The 59 bytes
            // taken off at the end are those of the columns behind the description.
            EXPECT_EQ(printable(x[1] == "two\\r\\nlines" ? "two\r\nlines" : x[1]),
                      trimmed(p.substr(8, p.size() - 8 - 59)));
            EXPECT_EQ(x[2], trimmed(p.substr(p.size() - 34, 16)));
            EXPECT_EQ(x[6], trimmed(p.substr(p.size() - 16)));
            const std::string day = trimmed(p.substr(p.size() - 55, 12));
            const std::string time = trimmed(p.substr(p.size() - 41, 5));
            // A flagged record shows "(bad)" in print and three empty fields in the export. The
            // `continue` is needed: the checks below cut weekday, month and day out of a full 12
            // character stamp, and "(bad)" is too short for substr(7) and substr(10), which would
            // throw.
            if (x[7] == "1") {
                EXPECT_EQ(day, "(bad)");
                EXPECT_EQ(x[3] + x[4] + x[5], "");
                continue;
            }
            EXPECT_EQ(x[4], time);
            EXPECT_EQ(x[5], day.substr(0, 3));
            // "ddd-mm/dd/yy" read back as ISO 8601, 19yy for 80 to 99 and 20yy otherwise.
            EXPECT_EQ(x[3].substr(5), day.substr(4, 2) + "-" + day.substr(7, 2));
            // Comparing two digit strings works as comparing numbers here. "Fri-12/31/99" has
            // "99", which is not below "80", and gives 1999; "Sat-01/01/00" has "00" and gives
            // 2000.
            EXPECT_EQ(x[3].substr(0, 4), (day.substr(10) >= "80" ? "19" : "20") + day.substr(10));
        }
        // These lines fix exact values, which agreement with print alone would not. The totals run
        // 8.95 + 2.50 = 11.45, + 1.0060 = 12.4560, + 0.7777 = 13.2337, so the record without a
        // date is part of the running total.
        EXPECT_EQ(read[1], "2\tCafé \"Zum Löwen\", €\t2.5000\t2000-01-01\t00:01\tSat\t11.4500\t0");
        EXPECT_EQ(read[2], "3\ttwo\\r\\nlines\t1.0060\t2000-01-03\t08:00\tMon\t12.4560\t0");
        EXPECT_EQ(read[3], "4\tBad stamp\t0.7777\t\t\t\t13.2337\t1");
    }
}

TEST(Lg4Export, TheTextAsWritten)
{
    Fixture f;
    // A comma and quotes together: CSV puts the field in quotes and doubles those inside, JSON
    // puts a backslash before them and leaves the comma alone.
    f.here.write("A.lg4", bytesOf("a,\"b\"", 10000, "Fri-12/31/99"));
    f.here.write("B.lg4", bytesOf("esc\x1b[2J", 5, "Sat-01/01/00"));
    const std::string a = (f.here.path() / "A.lg4").string(),
                      b = (f.here.path() / "B.lg4").string();
    // The second file is named b.lg4 but stored as B.lg4: names are found whatever their case, and
    // the file column shows the name as it is on disk. Its number starts again at 1 while the
    // total goes on from 1.0000 to 1.0005.
    ToolRun csv = f.lg4({"export", "A.lg4", "b.lg4"});
    EXPECT_EQ(csv.out, "file,number,description,amount,date,time,weekday,total,stamp_error\r\n" +
                           a + ",1,\"a,\"\"b\"\"\",1.0000,1999-12-31,10:00,Fri,1.0000,\r\n" + b +
                           ",1,esc?[2J,0.0005,2000-01-01,10:00,Sat,1.0005,\r\n");
    ToolRun json = f.lg4({"export", "--format", "json", "A.lg4", "b.lg4"});
    EXPECT_EQ(json.out, "[\n{\"file\":\"" + a +
                            "\",\"number\":1,\"description\":\"a,\\\"b\\\"\",\"amount\":1.0000,"
                            "\"date\":\"1999-12-31\",\"time\":\"10:00\",\"weekday\":\"Fri\","
                            "\"total\":1.0000,\"stamp_error\":null},\n{\"file\":\"" +
                            b +
                            "\",\"number\":1,\"description\":\"esc\\u001b[2J\",\"amount\":0.0005,"
                            "\"date\":\"2000-01-01\",\"time\":\"10:00\",\"weekday\":\"Sat\","
                            "\"total\":1.0005,\"stamp_error\":null}\n]\n");
    // A book without records is valid. As a JSON array it must still be a whole document, "[]"; as
    // JSON lines it is no text at all.
    f.here.write("Empty.lg4", "");
    EXPECT_EQ(f.lg4({"export", "--format", "json", "Empty.lg4"}).out, "[]\n");
    EXPECT_EQ(f.lg4({"export", "--format", "json", "--lines", "Empty.lg4"}).out, "");
}

// Each byte a format writes otherwise, at each of the 30 places of a description (and a blank,
// which is cut only at the end): the field is the same wherever the byte stands.
TEST(Lg4Export, EveryKindOfByteAtEveryPlace)
{
    // One stored byte and what each format must write for it. The bytes are in code page 1252 and
    // the results in UTF-8, so '\xe9' becomes é and '\x80' becomes €. Control characters other
    // than the tab become '?' in CSV.
    struct Byte
    {
        char byte;
        const char *csv, *json;
        bool quoted; // in CSV
    } kinds[] = {{'"', "\"\"", "\\\"", true},     {',', ",", ",", true},
                 {'\\', "\\", "\\\\", false},     {'\x7f', "?", "\\u007f", false},
                 {'\x1f', "?", "\\u001f", false}, {'\t', "\t", "\\t", false},
                 {'\xe9', "é", "é", false},       {'\x80', "€", "€", false},
                 {' ', " ", " ", false},          {'x', "x", "x", false}};
    Fixture f;
    std::string book;
    std::vector<std::string> csv, json; // the description field of each record
    // Ten kinds of byte at 30 places make 300 records, all in one book, so the place of a record
    // in the `csv` and `json` vectors gives its number in the file.
    for (const Byte &kind : kinds)
        for (std::size_t at = 0; at < 30; ++at) {
            // The record is made with an empty description and its first 30 bytes are then
            // overwritten. The byte under test thus reaches the book exactly as given, without
            // passing through the encoder, and replacing 30 bytes with 30 leaves the amount and
            // stamps where they were.
            std::string record = bytesOf("", 1, "Mon-01/03/00");
            std::string description(30, 'a');
            description[at] = kind.byte;
            record.replace(0, 30, description);
            book += record;
            // Blanks at the end of the field are its padding and are cut, so a blank at place 29
            // leaves 29 characters. At places 0 to 28 it has an 'a' behind it and stays, even at
            // the very start.
            const std::size_t kept = kind.byte == ' ' && at == 29 ? 29 : 30;
            std::string c, j;
            for (std::size_t i = 0; i < kept; ++i) {
                c += i == at ? kind.csv : "a";
                j += i == at ? kind.json : "a";
            }
            // One byte that needs quotes puts the whole field in quotes, wherever it stands.
            csv.push_back(kind.quoted ? "\"" + c + "\"" : c);
            json.push_back(j);
        }
    f.here.write("Tally.lg4", book);
    const std::string file = (f.here.path() / "Tally.lg4").string();
    std::vector<std::string> csvLines = linesOf(f.lg4({"export", "Tally.lg4"}).out);
    std::vector<std::string> jsonLines =
        linesOf(f.lg4({"export", "--format", "json", "--lines", "Tally.lg4"}).out);
    // CSV has a header line before its records, JSON lines have none; hence the + 1 here and in
    // the index below.
    ASSERT_EQ(csvLines.size(), csv.size() + 1);
    ASSERT_EQ(jsonLines.size(), json.size());
    for (std::size_t k = 0; k < csv.size(); ++k) {
        const std::string number = std::to_string(k + 1);
        // Only the line up to the amount is compared. The comma behind the description is part of
        // it, so text added or lost at the end of the field is noticed, while the running total,
        // different on each line, is left out.
        const std::string c = file + "," + number + "," + csv[k] + ",0.0001,";
        EXPECT_EQ(csvLines[k + 1].substr(0, c.size()), c);
        const std::string j = "{\"file\":\"" + file + "\",\"number\":" + number +
                              ",\"description\":\"" + json[k] + "\",\"amount\":0.0001,";
        EXPECT_EQ(jsonLines[k].substr(0, j.size()), j);
    }
}

// Record numbers go on through every carry (9, 99, 999) and start at 1 in each file; the running
// total goes on across the files.
TEST(Lg4Export, NumbersAndTotalsAcrossCarriesAndFiles)
{
    Fixture f;
    std::string book;
    // Every record has the raw amount 1, which makes the total a count of the records so far and
    // leaves the number as the only other thing that changes.
    for (int i = 0; i < 1001; ++i)
        book += bytesOf("Executive News Service", 1, "Mon-01/03/00");
    f.here.write("A.lg4", book);
    // The first 12 records of 70 bytes each, enough to pass from 9 to 10 again in a file that does
    // not start the output.
    f.here.write("B.lg4", book.substr(0, 12 * 70));
    std::vector<std::string> lines = linesOf(f.lg4({"export", "A.lg4", "B.lg4"}).out);
    ASSERT_EQ(lines.size(), 1u + 1001 + 12);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::size_t number = k <= 1001 ? k : k - 1001;
        std::vector<std::string> fields;
        // Splitting at commas is enough here, as neither the description nor the amounts hold one.
        // Field 1 is the number and field 7 the running total.
        std::istringstream in(lines[k]);
        for (std::string field; std::getline(in, field, ',');)
            fields.push_back(field);
        ASSERT_GE(fields.size(), 8u) << lines[k];
        EXPECT_EQ(fields[1], std::to_string(number));
        EXPECT_EQ(fields[7], fourPlaces(Currency::fromRaw(static_cast<std::int64_t>(k))));
    }
}

// Books longer than the pieces their text is made in, on several threads at once: a first file
// with nothing in the dates asked for, a run of records without a date across a piece's end, and
// a total that leaves the range in the next file. What is exported, its totals, the JSON commas and
// the messages follow the records' order as they do in a short book.
TEST(Lg4Export, LargeBooksStayInTheirRecordsOrder)
{
    // The expected numbers, totals and messages are worked out in a plain loop beside the making
    // of the books, and each format is then compared with that one list.
    Fixture f;
    static const char *const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    auto dayOf = [](int day) { // in January 2000, which began on a Saturday
        char text[16];
        // Day 1 gives index 6, "Sat", and day 10 gives 15 % 7 = 1, "Mon". The weekday has to be
        // the true one for the stamp to be a date that can occur.
        std::snprintf(text, sizeof text, "%s-01/%02d/00", weekdays[(day + 5) % 7], day);
        return std::string(text);
    };
    // The order matters: the first book gives no line and must not bring a stray comma or header
    // into the output, and the last one carries on the total of the one before.
    struct Book
    {
        std::string name;
        int records;
    } books[] = {{"Before.lg4", 9000}, {"A.lg4", 20000}, {"B.lg4", 300}};
    // Ten bad records in a row, 8188 to 8197. The huge amount is at 100 in the last book, with
    // records after it that must show an empty total.
    const int badFrom = 8188, badTo = 8197, hugeAt = 100; // the bad run in A, the huge one in B
    std::string expectedErr;
    std::vector<std::pair<std::string, std::string>> expected; // number and total of each line
    std::int64_t total = 0;
    bool lost = false;
    for (const Book &b : books) {
        const std::string shown = (f.here.path() / b.name).string();
        std::string bytes;
        for (int k = 1; k <= b.records; ++k) {
            const bool before = b.name == "Before.lg4",
                       bad = b.name == "A.lg4" && k >= badFrom && k <= badTo;
            const bool huge = b.name == "B.lg4" && k == hugeAt;
            // Days run from 1 to 20, of which the dates asked for keep 5 to 14, about half the
            // records. Record 100 would fall on day 1 and be left out, so the huge one is put on
            // day 10.
            const int day = huge ? 10 : 1 + k % 20;
            const std::int64_t amount = huge ? std::numeric_limits<std::int64_t>::max() : k % 7;
            bytes += bytesOf("Basic", amount,
                             before ? "Fri-12/31/99"
                             : bad  ? "Bad-99/99/99"
                                    : dayOf(day));
            // Mirrors the filter: a good date outside the range drops the record, but a record
            // without a readable date is kept, as it cannot be shown to lie outside.
            if (before || (!bad && (day < 5 || day > 14)))
                continue;
            // This message comes before the one about the total, as both go to the same error text
            // and that is compared as a whole.
            if (bad)
                expectedErr += "lg4: " + shown + ": record " + std::to_string(k) +
                               ": day stamp \"Bad-99/99/99\" is not a date of the form "
                               "ddd-mm/dd/yy; exported without a date\n";
            // The total is above 0 when the largest possible amount is added, so the sum
            // overflows. `lost` is tested first, which keeps the wrapped value out of later sums
            // and the message to a single one.
            if (!lost && __builtin_add_overflow(total, amount, &total)) {
                lost = true;
                expectedErr += "lg4: " + shown + ": record " + std::to_string(k) +
                               ": the running total is beyond the currency range; it is left "
                               "empty from here\n";
            }
            // The list holds exported records only, yet the number kept is the place in the file.
            // Once the total is lost its text is empty, for every later record.
            expected.emplace_back(std::to_string(k),
                                  lost ? std::string() : fourPlaces(Currency::fromRaw(total)));
        }
        f.here.write(b.name, bytes);
    }
    const std::vector<std::string> files = {"Before.lg4", "A.lg4", "B.lg4"};
    // Puts the command and dates before the options and the files behind them, then checks status
    // and messages here, so every format has to give the same messages in the same order.
    auto exported = [&](std::vector<std::string> options) {
        options.insert(options.begin(), {"export", "--from", "2000-01-05", "--to", "2000-01-14"});
        options.insert(options.end(), files.begin(), files.end());
        ToolRun run = f.lg4(options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, expectedErr);
        return linesOf(run.out);
    };

    const std::vector<std::string> csv = exported({});
    // In this loop and the next ones a mismatch ends the test. One record too many or too few
    // would shift all that follow and otherwise be reported some ten thousand times.
    ASSERT_EQ(csv.size(), expected.size() + 1);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        std::vector<std::string> fields;
        std::istringstream in(csv[k + 1]);
        for (std::string field; std::getline(in, field, ',');)
            fields.push_back(field);
        ASSERT_GE(fields.size(), 8u) << csv[k + 1];
        ASSERT_EQ(fields[1], expected[k].first);
        ASSERT_EQ(fields[7], expected[k].second) << csv[k + 1];
    }

    const std::vector<std::string> json = exported({"--format", "json"});
    // The array has one line for each record and a line each for the brackets.
    ASSERT_EQ(json.size(), expected.size() + 2);
    EXPECT_EQ(json.front(), "[");
    EXPECT_EQ(json.back(), "]");
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const std::string &line = json[k + 1];
        const bool last = k + 1 == expected.size();
        // Every object but the last ends in "},". The last may not, or the array would be no JSON,
        // and only the end of all files tells which record is the last.
        ASSERT_EQ(line.substr(line.size() - (last ? 1 : 2)), last ? "}" : "},") << line;
        // A lost total is an empty field in CSV but null in JSON, where a value has to stand.
        const std::string shownTotal = expected[k].second.empty() ? "null" : expected[k].second;
        ASSERT_NE(line.find(",\"number\":" + expected[k].first + ",\"description\""),
                  std::string::npos)
            << line;
        ASSERT_NE(line.find(",\"total\":" + shownTotal + ","), std::string::npos) << line;
    }
    const std::vector<std::string> jsonLines = exported({"--format", "json", "--lines"});
    ASSERT_EQ(jsonLines.size(), expected.size());
    // With --lines the objects are the same text without the comma that joins them in the array:
    // one character is cut from each line but the last, where the comparison gives 0.
    for (std::size_t k = 0; k < expected.size(); ++k)
        ASSERT_EQ(jsonLines[k],
                  json[k + 1].substr(0, json[k + 1].size() - (k + 1 < expected.size())));
}

TEST(Lg4Export, DatesChooseTheRecordsAndBadStampsStay)
{
    Fixture f;
    f.here.write("Tally.lg4", awkwardBook());
    // Of the five records, 1 is of December and 5 of February; 2 and 3 are inside the range and 4
    // has no date to judge it by.
    ToolRun r = f.lg4({"export", "--from", "2000-01-01", "--to=2000-01-31", "Tally.lg4"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out; // the header, 2, 3 (its line end inside) and 4
    EXPECT_NE(lines[1].find(",2,"), std::string::npos);
    EXPECT_NE(lines[4].find(",4,Bad stamp,0.7777,,,,"), std::string::npos) << lines[4];
    // The running total is of what was exported.
    EXPECT_NE(lines[4].find(",4.2837,"), std::string::npos) << lines[4];

    // Arguments to be refused, with the exact message. No file is named in them, so the message
    // must be about the option. 30 February has the right form but is no date, and a --limit that
    // report takes is unknown to export.
    struct Case
    {
        std::vector<std::string> args;
        const char *message;
    } refused[] = {
        {{"export", "--format", "xml"}, "lg4: --format must be csv or json, not 'xml'\n"},
        {{"export", "--lines"}, "lg4: --lines goes with --format json\n"},
        {{"export", "--from", "2000-02-30"},
         "lg4: --from must be a date yyyy-mm-dd, not '2000-02-30'\n"},
        {{"export", "--to", "01/31/00"}, "lg4: --to must be a date yyyy-mm-dd, not '01/31/00'\n"},
        {{"export", "--from"}, "lg4: option '--from' needs a value (lg4 --help shows the usage)\n"},
        {{"export", "--limit", "5"},
         "lg4: unknown option '--limit' (lg4 --help shows the usage)\n"},
        {{"report", "--by", "week"}, "lg4: --by must be month, description or area, not 'week'\n"},
        {{"report", "--limit", "-5"}, "lg4: --limit must be an amount of 0 or more, not '-5'\n"},
        {{"report", "--limit", "lots"},
         "lg4: --limit must be an amount of 0 or more, not 'lots'\n"},
    };
    for (const Case &c : refused) {
        ToolRun run = f.lg4(c.args);
        // A refusal gives status 2 and leaves the output empty, so a script that stores the output
        // does not take part of an export for a whole one.
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
}

TEST(Lg4Report, TwoMonthsAgainstALimit)
{
    Fixture f;
    // 1996 is a leap year, so the month has 29 days and the estimate must use that number.
    f.now = DateTime::fromFields(1996, 2, 10, 12, 0); // day 10 of 29
    // The book lies in the program's folder and the command names no file, so this also tests
    // where report looks by itself.
    f.program.write("Tally.lg4", bytesOf("Monthly Basic Fee", 89500, "Mon-01/15/96") +
                                     bytesOf("Prime-Time Basic Charges", 120000, "Tue-01/16/96") +
                                     bytesOf("Monthly Basic Fee", 89500, "Thu-02/01/96") +
                                     bytesOf("PC World Forum +", 25000, "Fri-02/02/96") +
                                     bytesOf("Executive News Service", 15500, "Sat-02/03/96") +
                                     bytesOf("Terminal Mode ($)", 10000, "Sun-02/04/96") +
                                     bytesOf("Refund", -10000, "Mon-02/05/96"));
    f.program.write("windows/Tollmark.Ini", "[Startup]\r\nMeter-Limit=40\r\n");
    // The estimate of $22.60 has two parts. The fee of 8.95 and the refund of -1.00 count once,
    // 7.95; the 5.05 metered in 10 days becomes 5.05 * 29 / 10 = 14.645. Together that is 22.595,
    // shown rounded.
    ToolRun r = f.lg4({"report"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // February so far 13.00 over 10 days: 37.70 by the 29th, within the limit of 40.
    EXPECT_EQ(r.out, (f.program.path() / "Tally.lg4").string() +
                         "\n"
                         "Month     Records              Amount\n"
                         "1996-01         2              $20.95\n"
                         "1996-02         5              $13.00\n"
                         "Total           7              $33.95\n"
                         "\n"
                         "February 1996, day 10 of 29:\n"
                         "  spent so far                        $13.00\n"
                         "  spending limit                      $40.00   32.5 % used\n"
                         "  estimate for the month              $22.60\n");
    // A limit on the command line goes before the 40 of the settings: 13.00 of 20 is 65.0 %, and
    // the estimate of 22.60 is now marked as over it. The kinds cover both months, while the part
    // below the table is still of the current month only.
    ToolRun over = f.lg4({"report", "--limit", "20", "--by", "area"});
    ASSERT_EQ(over.status, 0) << over.err;
    // The first line names the file, in a folder that differs from run to run, and is cut off.
    EXPECT_EQ(over.out.substr(over.out.find('\n') + 1),
              "Kind                     Records              Amount\n"
              "connection                     1              $12.00\n"
              "\"+\" area or forum              1               $2.50\n"
              "Executive News Service         1               $1.55\n"
              "terminal                       1               $1.00\n"
              "monthly fee                    2              $17.90\n"
              "other                          1             ($1.00)\n"
              "Total                          7              $33.95\n"
              "\n"
              "February 1996, day 10 of 29:\n"
              "  spent so far                        $13.00\n"
              "  spending limit                      $20.00   65.0 % used\n"
              "  estimate for the month              $22.60   over the limit\n");
    ToolRun byDescription = f.lg4({"report", "--by", "description"});
    std::vector<std::string> lines = linesOf(byDescription.out);
    ASSERT_GE(lines.size(), 8u);
    // Rows go by amount, the largest first: the fee with 17.90 from its two months, then 12.00,
    // down to the refund of -1.00. Each is compared with its padding to 30 characters, so a longer
    // description with the same start would not pass.
    EXPECT_EQ(lines[2].substr(0, 30), "Monthly Basic Fee             ");
    EXPECT_EQ(lines[3].substr(0, 30), "Prime-Time Basic Charges      ");
    EXPECT_EQ(lines[7].substr(0, 30), "Refund                        ");
}

TEST(Lg4Report, WithoutALimitAndWithBadStamps)
{
    Fixture f; // 10 January 2000
    f.here.write("Tally.lg4", awkwardBook());
    // December 1999 is found in both files, 5.00 here and 8.95 in Tally.lg4, and must come out as
    // one row of 13.95.
    f.here.write("Archive.lg4", bytesOf("Monthly Basic Fee", 50000, "Wed-12/01/99"));
    ToolRun r = f.lg4({"report", "Archive.lg4", "Tally.lg4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "lg4: " + (f.here.path() / "Tally.lg4").string() +
                         ": record 4: day stamp: type tag 3, not 8; time stamp: not reachable "
                         "behind the unreadable stamp before it; left out of the report\n");
    // Sums are kept to four places and rounded only when shown. The total is 13.95 + 3.506 -
    // 1.2345 = 16.2215, shown as 16.22, though the rounded rows would add up to 16.23. Both
    // January entries are of no metered kind, so the estimate stays at the 3.51 spent.
    EXPECT_EQ(r.out, (f.here.path() / "Archive.lg4").string() + "\n" +
                         (f.here.path() / "Tally.lg4").string() +
                         "\n"
                         "Month     Records              Amount\n"
                         "1999-12         2              $13.95\n"
                         "2000-01         2               $3.51\n"
                         "2000-02         1             ($1.23)\n"
                         "Total           5              $16.22\n"
                         "left out: 1 record without a readable date, $0.78\n"
                         "\n"
                         "January 2000, day 10 of 31:\n"
                         "  spent so far                         $3.51\n"
                         "  spending limit                    none set   (no Tollmark.Ini in " +
                         (f.program.path() / "windows").string() +
                         ")\n"
                         "  estimate for the month               $3.51\n");
}

// Each record goes to the kind its description shows, and to no kind it cannot be shown to have:
// a "+" area and a forum marked "+" are booked under names that read alike.
TEST(Lg4Report, KindsAreWhatTheDescriptionsShow)
{
    Fixture f;
    struct Case
    {
        const char *description;
        const char *kind;
    } cases[] = {
        {"Non-Prime Basic Charges", "connection"},
        {"Prime-Time Network Charges", "connection"},
        {"Stock Quotes +", "\"+\" area or forum"},     // a "+" area, by the client's title
        {"PC Forum +", "\"+\" area or forum"},         // a forum window marked "+"
        {"Premium $ Quotes +", "\"+\" area or forum"}, // "+" goes before "$", as in the meter
        {"Research Library $", "\"$\" area"},
        {"CB Simulator", "CB Simulator"},
        {"Executive News Service", "Executive News Service"},
        {"Terminal Mode (+)", "terminal"},
        {"Terminal Mode (%)", "terminal"},
        {"Monthly Basic Fee", "monthly fee"},
        {"Postage", "other"},
        {"Stock Quotes", "other"},
    };
    for (const Case &c : cases) {
        // The book is written anew for each case with a single record, so the table can have just
        // one row of a kind.
        f.here.write("Tally.lg4", bytesOf(c.description, 10000, "Mon-01/03/00"));
        ToolRun r = f.lg4({"report", "--by", "area", "Tally.lg4"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines = linesOf(r.out);
        ASSERT_GE(lines.size(), 4u) << r.out;
        // The two blanks behind the name show that it ends there; a longer name with the same
        // start would not fit.
        EXPECT_EQ(lines[2].substr(0, std::string(c.kind).size() + 2), c.kind + std::string("  "))
            << c.description << "\n"
            << r.out;
        // The total right behind the first row proves that the record was not counted under a
        // second kind as well.
        EXPECT_EQ(lines[3].rfind("Total", 0), 0u) << c.description << "\n" << r.out;
    }
}

// The month's end is estimated from what was metered so far at the pace of the days gone by; the
// monthly fee and entries typed in by hand count once.
TEST(Lg4Report, TheEstimateCountsOneOffEntriesOnce)
{
    Fixture f;
    // Day 20 of 31 makes the factor 31 / 20 = 1.55, which turns the metered 2.00 into 3.10 without
    // rounding.
    f.now = DateTime::fromFields(1996, 1, 20, 12, 0); // day 20 of 31
    // The fee is large beside the metered charges. Were it carried forward too, the first case
    // would show 12.11 * 1.55 = 18.77 instead of 12.11.
    const std::string fee = bytesOf("Monthly Basic Fee", 121100, "Mon-01/01/96");
    const std::string metered = bytesOf("Non-Prime Basic Charges", 12000, "Tue-01/02/96") +
                                bytesOf("PC Forum +", 8000, "Wed-01/10/96");
    // A credit lowers the estimate by its own amount once: 15.21 - 5.00 = 10.21.
    const std::string credit = bytesOf("Credit", -50000, "Thu-01/11/96");
    struct Case
    {
        const char *what;
        std::string book;
        const char *estimate;
    } cases[] = {
        {"the fee alone", fee, "$12.11"},
        // 2.00 in 20 days: 3.10 in 31.
        {"the fee and metered charges", fee + metered, "$15.21"},
        {"with a credit typed in", fee + metered + credit, "$10.21"},
        {"metered charges alone", metered, "$3.10"},
    };
    for (const Case &c : cases) {
        f.here.write("Tally.lg4", c.book);
        ToolRun r = f.lg4({"report", "--limit", "0", "Tally.lg4"});
        ASSERT_EQ(r.status, 0) << r.err;
        // `lineOf` gives all that follows the label, so the comparison also shows that a --limit
        // of 0 adds no "over the limit" behind the amount.
        EXPECT_EQ(lineOf(r.out, "  estimate for the month"), c.estimate) << c.what << "\n" << r.out;
    }
}

// The limit comes from the settings file where the program finds it, and "none set" is said only
// where the settings set none; a file that cannot be read leaves the limit unknown.
TEST(Lg4Report, TheLimitIsTheOneTheSettingsSet)
{
    Fixture f;
    // 10.00 on the fixture's own day, in the current month, so a limit of 40 must show 25.0 %
    // used.
    f.program.write("Tally.lg4", bytesOf("Non-Prime Basic Charges", 100000, "Mon-01/10/00"));
    const std::string windows = (f.program.path() / "windows").string();
    // Settings and the line they must lead to. Sections and keys are found in either case, with
    // blanks around the equals sign and quotes around the value. Each way of having no limit gives
    // its own reason in brackets.
    struct Case
    {
        const char *what;
        const char *settings; // nothing: no settings file
        std::string line;
    } cases[] = {
        {"a limit", "[Startup]\r\nMeter-Limit=40\r\n", "$40.00   25.0 % used"},
        {"spelled otherwise", "[STARTUP]\r\nmeter-limit = \"40\"\r\n", "$40.00   25.0 % used"},
        {"no file", nullptr, "none set   (no Tollmark.Ini in " + windows + ")"},
        {"no key", "[Startup]\r\nBasic-off=4\r\n", "none set   (Meter-Limit not set)"},
        {"zero", "[Startup]\r\nMeter-Limit=0\r\n", "none set   (Meter-Limit is 0)"},
        {"no amount", "[Startup]\r\nMeter-Limit=lots\r\n",
         "none set   (Meter-Limit \"lots\" is not an amount)"},
    };
    for (const Case &c : cases) {
        // The file of the case before has to go first, or the case without a file would still find
        // one.
        std::filesystem::remove_all(f.program.path() / "windows");
        if (c.settings)
            f.program.write("windows/TOLLMARK.INI", c.settings);
        ToolRun r = f.lg4({"report"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lineOf(r.out, "  spending limit"), c.line) << c.what << "\n" << r.out;
    }
    // A settings file that cannot be read: the limit is not known.
    std::filesystem::remove_all(f.program.path() / "windows");
    // A folder under the file's name makes reading fail for every user. Taking away the read
    // permission would not do so for root.
    std::filesystem::create_directories(f.program.path() / "windows" / "Tollmark.Ini");
    ToolRun unreadable = f.lg4({"report"});
    EXPECT_EQ(lineOf(unreadable.out, "  spending limit"),
              "unknown   (" + windows + "/Tollmark.Ini: Is a directory)");
}

// The real program finds the settings where tollmark does: $WINDIR, else
// $XDG_CONFIG_HOME/tollmark, else ~/.config/tollmark.
TEST(Lg4Report, TheProgramFindsTheSettingsWhereTollmarkDoes)
{
    // Each possible place has a settings file with a limit of its own, so the limit in the report,
    // 10, 20 or 40, tells which one was read.
    TestFolder folder;
    folder.write("home/Tally.lg4", bytesOf("Non-Prime Basic Charges", 100000, "Mon-01/10/00"));
    folder.write("win/Tollmark.Ini", "[Startup]\r\nMeter-Limit=10\r\n");
    folder.write("config/tollmark/Tollmark.Ini", "[Startup]\r\nMeter-Limit=20\r\n");
    folder.write("user/.config/tollmark/Tollmark.Ini", "[Startup]\r\nMeter-Limit=40\r\n");
    // The first case sets both WINDIR and XDG_CONFIG_HOME and so tests which goes first; each
    // later case drops the place that won before.
    struct Case
    {
        std::vector<std::string> environment;
        const char *limit;
    } cases[] = {
        {{"WINDIR=" + folder.str() + "/win", "XDG_CONFIG_HOME=" + folder.str() + "/config"},
         "$10.00"},
        {{"WINDIR=", "XDG_CONFIG_HOME=" + folder.str() + "/config"}, "$20.00"},
        {{"WINDIR=", "XDG_CONFIG_HOME=", "HOME=" + folder.str() + "/user"}, "$40.00"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> environment = c.environment;
        environment.push_back("TOLLMARK_HOME=" + folder.str() + "/home");
        // This runs the built program, since finding these folders from the environment happens
        // before `runLg4`, which the fixture calls with the folders already given.
        ChildProcess lg4({LG4_BINARY, "report"}, folder.str() + "/err.txt", environment,
                         folder.str() + "/out.txt");
        ASSERT_EQ(lg4.exitCode(std::chrono::seconds(20)), 0) << folder.read("err.txt");
        const std::string out = folder.read("out.txt");
        // This month by the real clock: nothing spent in it, of the limit found.
        EXPECT_EQ(lineOf(out, "  spending limit"), c.limit + std::string("   0.0 % used"))
            << c.environment[0] << "\n"
            << out;
    }
}

// More descriptions than the report keeps at hand, met in turn again and again: each keeps its own
// total.
TEST(Lg4Report, ManyDescriptionsKeepTheirOwnTotals)
{
    Fixture f;
    // Each round goes through all 600 before a description comes again, so 599 others lie between
    // two records of the same one.
    constexpr int Descriptions = 600;
    std::string book;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < Descriptions; ++i)
            book += bytesOf("Forum " + std::to_string(i), (i + 1) * 10000, "Mon-01/03/00");
    f.here.write("Tally.lg4", book);
    ToolRun r = f.lg4({"report", "--by", "description", "Tally.lg4"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = linesOf(r.out);
    ASSERT_GE(lines.size(), 2u + Descriptions);
    for (int row = 0; row < Descriptions; ++row) {
        // Row 0 is "Forum 599" with three times 600.00, which is 1800.00; the last row is "Forum
        // 0" with 3.00.
        const int i = Descriptions - 1 - row; // the largest total first
        std::istringstream in(lines[2 + static_cast<std::size_t>(row)]);
        std::string word, number, records, amount;
        in >> word >> number >> records >> amount;
        EXPECT_EQ(word + " " + number, "Forum " + std::to_string(i));
        EXPECT_EQ(records, "3");
        EXPECT_EQ(amount, CurrencyFormat::system().format(Currency::fromRaw(3 * (i + 1) * 10000)));
    }
}

namespace {

// What a chart's SVG draws, read back as any SVG reader sees it: every rectangle and line with
// the fill and stroke it inherits from its groups.
struct SvgShape
{
    bool line; // a polyline, else a rectangle
    QColor fill, stroke;
    bool dashed;
    double x, y, width, height; // a line: from (x, y) to (x + width, y + height)
};

// Walks the SVG once with a stack of styles: a group puts the style of its surroundings, changed
// by its own attributes, on the stack, and its end takes it off again. Coordinates are taken as
// the attributes give them, with no transform applied.
std::vector<SvgShape> shapesOf(const std::string &svg)
{
    std::vector<SvgShape> shapes;
    struct Style
    {
        QColor fill, stroke;
        bool dashed = false;
    };
    // The style at the bottom stands for the document outside any group. In a well-formed file
    // each pop has its push, so the stack is never empty when back() is called.
    std::vector<Style> styles{Style{}};
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("g"))
            styles.pop_back();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // A copy, so that the attributes of one shape do not pass to the next one; only a group's
        // style is stored.
        Style style = styles.back();
        if (a.hasAttribute("fill"))
            style.fill =
                a.value("fill") == QLatin1String("none") ? QColor() : QColor(a.value("fill"));
        if (a.hasAttribute("stroke"))
            style.stroke =
                a.value("stroke") == QLatin1String("none") ? QColor() : QColor(a.value("stroke"));
        if (a.hasAttribute("stroke-dasharray"))
            style.dashed = true;
        if (xml.name() == QLatin1String("g")) {
            styles.push_back(style);
        } else if (xml.name() == QLatin1String("rect")) {
            shapes.push_back({false, style.fill, style.stroke, style.dashed,
                              a.value("x").toDouble(), a.value("y").toDouble(),
                              a.value("width").toDouble(), a.value("height").toDouble()});
        } else if (xml.name() == QLatin1String("polyline")) {
            const QStringList points = a.value("points").toString().split(' ', Qt::SkipEmptyParts);
            // Limit, estimate and zero line are straight lines of two points. A polyline with more
            // is left out, as it could not be told by a start and an extent.
            if (points.size() == 2) {
                const QStringList from = points[0].split(','), to = points[1].split(',');
                shapes.push_back({true, QColor(), style.stroke, style.dashed, from[0].toDouble(),
                                  from[1].toDouble(), to[0].toDouble() - from[0].toDouble(),
                                  to[1].toDouble() - from[1].toDouble()});
            }
        }
    }
    // The loop also ends at a parse error, with the shapes found so far. Without this check a
    // broken file would look like a chart with fewer bars.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return shapes;
}

// The chart as its shapes tell it: the zero line (the black line across), the bars standing on
// it or hanging from it in their colours, left to right, and the lines across in a colour.
struct ReadChart
{
    // Not a number until a zero line is found. Comparisons with it are false, so a chart without
    // that line has no bars and fails the tests instead of passing by chance.
    double zero = NAN;
    std::vector<SvgShape> bars;
    // The lines of that colour from one end of the zero line to the other.
    std::vector<SvgShape> across(const QColor &stroke) const
    {
        // Start and width must equal the zero line's exactly. That leaves out shorter lines of the
        // same colour, such as a sample in a legend.
        std::vector<SvgShape> found;
        for (const SvgShape &s : shapes)
            if (s.line && s.stroke == stroke && s.height == 0 && s.x == zeroLine.x &&
                s.width == zeroLine.width)
                found.push_back(s);
        return found;
    }
    SvgShape zeroLine{};
    std::vector<SvgShape> shapes;
};

ReadChart readChart(const std::string &svg)
{
    ReadChart chart;
    chart.shapes = shapesOf(svg);
    // The zero line has to be known before the second loop, which picks the bars by whether they
    // touch it. They need not come after it in the file.
    for (const SvgShape &s : chart.shapes)
        if (s.line && s.stroke == QColor(Qt::black) && s.height == 0) {
            chart.zero = s.y;
            chart.zeroLine = s;
        }
    for (const SvgShape &s : chart.shapes) {
        const bool barColour =
            s.fill == SpendingChartColors::bar() || s.fill == SpendingChartColors::currentBar();
        // A bar ends at the zero line when positive and starts there when negative; one of height
        // 0 does both. Rectangles in a bar's colour elsewhere are left out. The 0.01 allows for
        // coordinates rounded when written.
        if (!s.line && barColour &&
            (std::abs(s.y + s.height - chart.zero) < 0.01 || std::abs(s.y - chart.zero) < 0.01))
            chart.bars.push_back(s);
    }
    // The tests compare bars with amounts by place, so the order must be that on the page and not
    // that of drawing.
    std::sort(chart.bars.begin(), chart.bars.end(),
              [](const SvgShape &a, const SvgShape &b) { return a.x < b.x; });
    return chart;
}

// Pixels per currency unit of a chart whose bars show `amounts`; every bar is that many pixels a
// unit high, above the zero line for a positive amount and below it for a negative one.
double pixelsPerUnit(const ReadChart &chart, const std::vector<double> &amounts)
{
    // The expectation alone does not stop the function, hence the return below. The NAN it gives
    // makes each later comparison in the caller fail too, and no bar is read that is not there.
    EXPECT_EQ(chart.bars.size(), amounts.size());
    if (chart.bars.size() != amounts.size())
        return NAN;
    // The first bar sets the scale and the others are measured with it, so the first amount must
    // not be 0. In the first chart test the heights have to stand as 15.55 to 33.55 to 11.55.
    const double scale = chart.bars[0].height / std::abs(amounts[0]);
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        EXPECT_NEAR(chart.bars[i].height, std::abs(amounts[i]) * scale, 0.01) << "bar " << i;
        EXPECT_NEAR(amounts[i] < 0 ? chart.bars[i].y : chart.bars[i].y + chart.bars[i].height,
                    chart.zero, 0.01)
            << "bar " << i;
    }
    return scale;
}

// Three months, the last one going on: 10 March 1996, day 10 of 31.
struct ChartFixture : Fixture
{
    ChartFixture()
    {
        // Set in the body because `now` is a member of the base class and already has its January
        // 2000 value when this runs.
        now = DateTime::fromFields(1996, 3, 10, 12, 0);
        // The months come to 15.55, 33.55 and 11.55, and the kinds to 16.00 for connection, 6.00
        // for "+", 10.80 for "$", 29.85 in fees and -2.00 for the refund. The refund gives the
        // chart by kind a bar below zero.
        here.write("Tally.lg4", bytesOf("Monthly Basic Fee", 99500, "Mon-01/01/96") +
                                    bytesOf("Stock Quotes +", 24000, "Tue-01/09/96") +
                                    bytesOf("Non-Prime Basic Charges", 32000, "Tue-01/09/96") +
                                    bytesOf("Monthly Basic Fee", 99500, "Thu-02/01/96") +
                                    bytesOf("Prime-Time Basic Charges", 128000, "Tue-02/13/96") +
                                    bytesOf("Research Library $", 108000, "Wed-02/21/96") +
                                    bytesOf("Monthly Basic Fee", 99500, "Fri-03/01/96") +
                                    bytesOf("PC Forum +", 36000, "Mon-03/04/96") +
                                    bytesOf("Refund", -20000, "Mon-03/04/96"));
    }
};

} // namespace

TEST(Lg4Chart, BarsPerMonthWithTheLimitAndTheEstimate)
{
    ChartFixture f;
    ToolRun r = f.lg4({"chart", "--limit", "30", "Tally.lg4"});
    ASSERT_EQ(r.status, 0) << r.err;
    const ReadChart chart = readChart(r.out);
    const double scale = pixelsPerUnit(chart, {15.55, 33.55, 11.55});
    // `pixelsPerUnit` only notes a wrong count, so the test has to stop here before it reads bars
    // by their index.
    ASSERT_EQ(chart.bars.size(), 3u);
    EXPECT_EQ(chart.bars[2].fill, SpendingChartColors::currentBar());
    EXPECT_EQ(chart.bars[1].fill, SpendingChartColors::bar());
    const std::vector<SvgShape> limit = chart.across(SpendingChartColors::limit());
    ASSERT_EQ(limit.size(), 1u);
    // Heights on the page are turned back into amounts through the scale of the bars. y grows
    // downwards, so the distance up is zero minus y. The limit of 30 lies below the top of
    // February's 33.55.
    EXPECT_NEAR(chart.zero - limit[0].y, 30 * scale, 0.01);
    // March: the fee and the refund once, 3.60 metered in 10 days is 11.16 by the 31st: 19.11.
    // The estimate is a dashed outline from the top of March's bar up to it.
    std::vector<SvgShape> estimate;
    for (const SvgShape &s : chart.shapes)
        if (!s.line && s.dashed && s.stroke == SpendingChartColors::estimate())
            estimate.push_back(s);
    ASSERT_EQ(estimate.size(), 1u);
    EXPECT_NEAR(chart.zero - estimate[0].y, 19.11 * scale, 0.01);
    // The outline has to begin just where the bar ends. If it began at the zero line it would
    // cover what is spent already.
    EXPECT_NEAR(estimate[0].y + estimate[0].height, chart.bars[2].y, 0.01);
    EXPECT_NEAR(estimate[0].x, chart.bars[2].x, 0.01);

    // A month without records between two with records is a bar of nothing.
    f.here.write("Gap.lg4", bytesOf("Monthly Basic Fee", 99500, "Mon-01/01/96") +
                                bytesOf("Monthly Basic Fee", 99500, "Fri-03/01/96"));
    ToolRun gap = f.lg4({"chart", "Gap.lg4"});
    ASSERT_EQ(gap.status, 0) << gap.err;
    const ReadChart gapChart = readChart(gap.out);
    // The 0 in the middle stands for February, so three bars are expected though only two months
    // have records. The first amount is not 0, as the scale needs.
    pixelsPerUnit(gapChart, {9.95, 0, 9.95});
    // No limit set anywhere: no line of it.
    EXPECT_TRUE(gapChart.across(SpendingChartColors::limit()).empty());
}

TEST(Lg4Chart, BarsPerKindOfChargeAsTheReportHasThem)
{
    ChartFixture f;
    // A limit may be typed with its currency sign, as the report shows it.
    ToolRun r = f.lg4({"chart", "--by", "area", "--limit", "$40.00", "Tally.lg4"});
    ASSERT_EQ(r.status, 0) << r.err;
    // connection, "+" area or forum, "$" area, monthly fee and other (the refund), in the order
    // of the report's kinds.
    const ReadChart chart = readChart(r.out);
    // The estimate is of the whole month and belongs to no single kind, and the bars here cover
    // all three months, so only its height is compared with them. The bar for -2.00 has to hang
    // below the zero line.
    const double scale = pixelsPerUnit(chart, {16.00, 6.00, 10.80, 29.85, -2.00});
    const std::vector<SvgShape> limit = chart.across(SpendingChartColors::limit());
    ASSERT_EQ(limit.size(), 1u);
    EXPECT_NEAR(chart.zero - limit[0].y, 40 * scale, 0.01);
    // By kind the estimate is a dashed line across.
    const std::vector<SvgShape> estimate = chart.across(SpendingChartColors::estimate());
    ASSERT_EQ(estimate.size(), 1u);
    EXPECT_TRUE(estimate[0].dashed);
    EXPECT_NEAR(chart.zero - estimate[0].y, 19.11 * scale, 0.01);
}

TEST(Lg4Chart, FilesAndWhatIsRefused)
{
    ChartFixture f;
    // The ending chooses the format whatever its case, while the file keeps the name exactly as
    // typed. With --output the chart is not also written to the standard output.
    ToolRun png = f.lg4({"chart", "--output", "spending.PNG", "Tally.lg4"});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(png.out, "");
    const std::string image = f.here.read("spending.PNG");
    // The eight bytes that begin every PNG file. Reading the image back then shows that more than
    // the signature is right.
    EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const QImage read = QImage::fromData(QByteArray::fromStdString(image), "PNG");
    EXPECT_EQ(read.size(), SpendingChartSize);
    ASSERT_EQ(f.lg4({"chart", "--output=spending.svg", "Tally.lg4"}).status, 0);
    // The SVG written to a file goes through the same reader as that from the standard output and
    // must show the same three months.
    EXPECT_EQ(readChart(f.here.read("spending.svg")).bars.size(), 3u);

    // An empty message means that only the start of the text is checked, as for the missing file.
    struct Refused
    {
        std::vector<std::string> args;
        std::string message;
    } refused[] = {
        {{"chart", "--by", "description"}, "lg4: --by must be month or area, not 'description'\n"},
        {{"chart", "--output", "Tally.lg4", "Tally.lg4"},
         "lg4: --output must name a .svg or .png file, not 'Tally.lg4'\n"},
        {{"chart", "--output", "no/such/folder/chart.svg", "Tally.lg4"},
         "lg4: " + (f.here.path() / "no/such/folder").string() +
             ": no such folder for the chart\n"},
        {{"chart", "--limit", "lots"}, "lg4: --limit must be an amount of 0 or more, not 'lots'\n"},
        {{"chart", "Missing.lg4"}, ""},
    };
    for (const Refused &c : refused) {
        ToolRun run = f.lg4(c.args);
        EXPECT_EQ(run.status, 2) << c.args[1];
        EXPECT_EQ(run.out, "");
        if (!c.message.empty())
            EXPECT_EQ(run.err, c.message);
        else
            EXPECT_EQ(run.err.rfind("lg4: ", 0), 0u) << run.err;
    }
    // One refused case names the log book itself as the output. Its nine records of 70 bytes must
    // all still be there.
    EXPECT_EQ(f.here.read("Tally.lg4").size(), 9u * 70);
}

// A file named by mistake (text, zeros, a photo) is no log book: report, chart and export refuse it
// before they make anything of the files named with it. A real book's trailing fragment that is
// no record is named, and the book reported.
TEST(Lg4Reports, WhatIsNoLogBookIsRefused)
{
    Fixture f;
    f.here.write("Tally.lg4", awkwardBook());
    f.here.write("notes.txt", "hello world\n");
    // 140 bytes are exactly two records long, so the size alone does not give the file away; its
    // content has to be read.
    f.here.write("zeros.lg4", std::string(140, '\0'));
    const std::string here = f.here.path().string() + "/";
    struct Case
    {
        std::string file, message;
    } cases[] = {
        {"notes.txt", "not a log book: its 12 bytes hold no record"},
        {"zeros.lg4", "not a log book: none of its 2 records can be read"},
    };
    // The good book is named first and has a damaged record of its own. The error text must still
    // be the refusal alone, so all files are checked before any message or output about the first
    // one.
    for (const Case &c : cases)
        for (std::vector<std::string> command : {std::vector<std::string>{"report"},
                                                 {"report", "--by", "area"},
                                                 {"chart"},
                                                 {"export"},
                                                 {"export", "--format", "json"}}) {
            command.push_back("Tally.lg4");
            command.push_back(c.file);
            ToolRun run = f.lg4(command);
            EXPECT_EQ(run.status, 2) << command[0] << " " << c.file;
            EXPECT_EQ(run.out, "") << command[0] << " " << c.file;
            EXPECT_EQ(run.err, "lg4: " + here + c.file + ": " + c.message + "\n");
        }

    f.here.write("Empty.lg4", "");
    // One whole record and 20 bytes of a next one. At least one record can be read, so the file
    // passes as a log book and the rest is only reported.
    f.here.write("Cut.lg4",
                 bytesOf("Monthly Basic Fee", 89500, "Mon-01/03/00") + std::string(20, 'x'));
    ToolRun report = f.lg4({"report", "Empty.lg4", "Cut.lg4"});
    EXPECT_EQ(report.status, 0) << report.err;
    // The empty book adds nothing and is no error: one record of 8.95 in all, with the fragment
    // not counted.
    EXPECT_EQ(lineOf(report.out, "Total"), "1               $8.95");
    EXPECT_EQ(report.err, "lg4: " + here +
                              "Cut.lg4: trailing fragment of 20 bytes: not a record, the next "
                              "record appended overwrites it\n");
    // Without a byte in it the empty file holds no record either, as notes.txt does not, but it is
    // taken as a book still to be filled and not refused.
    ToolRun json = f.lg4({"export", "--format", "json", "Empty.lg4"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "[]\n");
}
