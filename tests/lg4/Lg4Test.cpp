// Tests of the lg4 tool: the printed table, the check's findings, the command line, where it finds
// files, hostile files and names, and the real program under the user's locale.
#include "tools/lg4/Lg4.h"

#include "logbook/LogRecordCodec.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <sys/stat.h>

using namespace tollmark;

namespace {

// Builds the bytes of one record as a string, so tests can join records into a book with + and
// then damage single bytes. The length is passed along because a record holds zero bytes, at which
// a plain C string would end.
std::string bytesOf(const LogRecord &r)
{
    LogRecordBytes b = encodeLogRecord(r);
    return std::string(b.data(), b.size());
}

struct ToolRun
{
    // The tests expect 0 for success, 1 when the file was read but has faults, and 2 when the
    // command could not be carried out: bad arguments, no readable file or output that cannot be
    // written.
    int status;
    std::string out, err;
};

// A program folder and a current directory of its own for every test.
struct Lg4Fixture
{
    // A test puts a file into one folder or the other to decide where the tool finds it; neither
    // holds anything the test did not write.
    TestFolder here, program;
    Lg4Places places() const
    {
        // The time is a fixed one, so no result hangs on the day the tests run.
        return {here.path(), program.path(), program.path() / "windows",
                DateTime::fromFields(1996, 1, 20, 12, 0)};
    }
    // Runs the tool inside the test process, with string streams in place of standard output and
    // error. Locale and environment cases start the real program through ChildProcess instead.
    ToolRun lg4(std::vector<std::string> args) const
    {
        std::ostringstream out, err;
        int status = runLg4(args, places(), out, err);
        return {status, out.str(), err.str()};
    }
};

// Two sound records of 70 bytes each: record 1 is bytes 0 to 69, record 2 bytes 70 to 139, and the
// tests reach into a record by adding its start to an offset. The second brings a letter outside
// ASCII, a terminal escape sequence and the smallest amount below zero.
const std::string Two =
    bytesOf({"Monthly Basic Fee", Currency::fromRaw(89500), "Mon-01/15/96", "10:00"}) +
    bytesOf({"Gebühr \x1b[2J", Currency::fromRaw(-1), "Tue-01/16/96", "17:05"});

} // namespace

TEST(Lg4, PrintsEveryRecordWithFourPlacesAndARunningTotal)
{
    Lg4Fixture f;
    f.here.write("Tally.lg4", Two + "xy");
    // The name is asked for in capitals but stored as Tally.lg4; the messages must carry the
    // spelling on disk.
    ToolRun r = f.lg4({"print", (f.here.path() / "TALLY.LG4").string()});
    // The two bytes at the end are no record: the table is shown, the fault told.
    EXPECT_EQ(r.status, 1);
    // 142 bytes are 2.03 records, which rounds to 2, so the two spare bytes belong to none.
    EXPECT_EQ(r.err, "lg4: " + (f.here.path() / "Tally.lg4").string() +
                         ": damaged, 1 fault:\n"
                         "  trailing fragment of 2 bytes: not a record, the next record appended "
                         "overwrites it\n");
    // Amounts count ten-thousandths: 89500 - 1 = 89499, shown as 8.9499 in the table but rounded
    // to $8.95 in the heading. The escape byte in the description becomes one question mark, while
    // the harmless [2J after it stays.
    EXPECT_EQ(
        r.out,
        (f.here.path() / "Tally.lg4").string() +
            ": 2 records, total $8.95\n"
            "    No  Description                     Day           Time             Amount         "
            "    Total\n"
            "     1  Monthly Basic Fee               Mon-01/15/96  10:00            8.9500         "
            "   8.9500\n"
            "     2  Gebühr ?[2J                     Tue-01/16/96  17:05           -0.0001         "
            "   8.9499\n");
    // Edge values for the four places: -1 must keep its sign although its whole part is 0, -100
    // needs its zeros filled in, and the lowest 64-bit value has no positive counterpart, so
    // simply negating it would overflow.
    struct Amount
    {
        std::int64_t raw;
        const char *text;
    } amounts[] = {{0, "0.0000"},
                   {-1, "-0.0001"},
                   {-100, "-0.0100"},
                   {25000, "2.5000"},
                   {999999, "99.9999"},
                   {1000000, "100.0000"},
                   {-10000000, "-1000.0000"},
                   {1234567890123, "123456789.0123"},
                   {std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"},
                   {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"}};
    for (const Amount &a : amounts)
        EXPECT_EQ(fourPlaces(Currency::fromRaw(a.raw)), a.text);
}

// A file that is no log book gets no table, one with damaged records its table with the faults;
// both are told as check tells them, and neither is a success.
TEST(Lg4, PrintTellsWhatIsWrongWithAFileThatIsNoSoundLogBook)
{
    Lg4Fixture f;
    std::string damaged = Two + Two;
    damaged[70 + 38] = 3; // record 2: day tag 3
    // The day's type tag is two bytes at offset 38, low byte first. In the text case these are 'x'
    // and 't', 0x7478 or 29816; in a run of \x01 bytes they give 257. The time stamp lies behind
    // the day stamp, so an unreadable day costs two faults: 12 records make 24, of which print
    // tells 10 and counts the other 14.
    struct Case
    {
        const char *what;
        std::string content;
        int status;
        int rows;        // -1: no table at all
        std::string err; // after "lg4: <path>: "
    } cases[] = {
        {"an empty book", "", 0, 0, ""},
        {"text", "This is no log book, only a line of text that is longer than one record.\n", 1,
         -1,
         "not a log book: none of its 1 record can be read:\n"
         "  record 1: day stamp: type tag 29816, not 8\n"
         "  record 1: time stamp: not reachable behind the unreadable stamp before it\n"
         "  trailing fragment of 3 bytes: not a record, the next record appended overwrites it\n"},
        {"many records of nothing", std::string(70 * 12, '\x01'), 1, -1,
         "not a log book: none of its 12 records can be read:\n"
         "  record 1: day stamp: type tag 257, not 8\n"
         "  record 1: time stamp: not reachable behind the unreadable stamp before it\n"
         "  record 2: day stamp: type tag 257, not 8\n"
         "  record 2: time stamp: not reachable behind the unreadable stamp before it\n"
         "  record 3: day stamp: type tag 257, not 8\n"
         "  record 3: time stamp: not reachable behind the unreadable stamp before it\n"
         "  record 4: day stamp: type tag 257, not 8\n"
         "  record 4: time stamp: not reachable behind the unreadable stamp before it\n"
         "  record 5: day stamp: type tag 257, not 8\n"
         "  record 5: time stamp: not reachable behind the unreadable stamp before it\n"
         "  and 14 more faults (lg4 check names every one)\n"},
        {"a damaged record", damaged, 1, 4,
         "damaged, 2 faults:\n"
         "  record 2: day stamp: type tag 3, not 8\n"
         "  record 2: time stamp: not reachable behind the unreadable stamp before it\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        f.here.write("file.lg4", c.content);
        ToolRun r = f.lg4({"print", "file.lg4"});
        EXPECT_EQ(r.status, c.status);
        const std::string path = (f.here.path() / "file.lg4").string();
        // A sound book, even an empty one, must leave standard error wholly empty, without so much
        // as the path.
        EXPECT_EQ(r.err, c.err.empty() ? "" : "lg4: " + path + ": " + c.err);
        if (c.rows < 0) {
            EXPECT_EQ(r.out, "");
            continue;
        }
        std::istringstream lines(r.out);
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            ++count;
        // The two extra lines are the heading with the path and the column titles; an empty book
        // still gets both. A damaged record keeps its row.
        EXPECT_EQ(count, 2 + c.rows) << r.out;
    }
}

TEST(Lg4, CheckFindsBadStampsAndFragments)
{
    Lg4Fixture f;
    f.here.write("clean.lg4", Two);
    ToolRun clean = f.lg4({"check", "clean.lg4"});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out,
              (f.here.path() / "clean.lg4").string() + ": 2 records, 140 bytes\nno faults\n");

    // Record 3 can be read, as its tags and lengths are right, but 13 is no month, so only the
    // form of its day is a fault and its time is still looked at.
    std::string bad = Two + bytesOf({"x", Currency::fromRaw(1), "Mon-13/15/96", "10:00"}) + Two;
    // The length follows the tag at offsets 40 and 41. Both bytes set give 65535, far beyond byte
    // 69, the last of the record; the reader must stop there and not run on into record 3.
    bad[70 + 40] = '\xFF'; // record 2: day length 0x..FF
    bad[70 + 41] = '\xFF';
    bad[210 + 38] = 3; // record 4: day tag 3
    // 350 + 40 = 390 bytes are 5.57 records, which rounds to 6, so the fragment is judged as a
    // record. Its last two bytes, at offsets 38 and 39, are the day tag: 'FF' is 0x4646 or 17990.
    f.here.write("bad.lg4", bad + std::string(40, 'F'));
    ToolRun r = f.lg4({"check", "bad.lg4"});
    EXPECT_EQ(r.status, 1);
    // Two faults each for records 2, 4 and 6, one for record 3 and one for the fragment itself
    // make 8. A fault in one record must not stop the check from reaching the next.
    EXPECT_EQ(r.out,
              (f.here.path() / "bad.lg4").string() +
                  ": 6 records, 390 bytes\n"
                  "record 2: day stamp: length 65535 runs past byte 69\n"
                  "record 2: time stamp: not reachable behind the unreadable stamp before it\n"
                  "record 3: day stamp \"Mon-13/15/96\" is not of the form ddd-mm/dd/yy\n"
                  "record 4: day stamp: type tag 3, not 8\n"
                  "record 4: time stamp: not reachable behind the unreadable stamp before it\n"
                  "record 6: day stamp: type tag 17990, not 8\n"
                  "record 6: time stamp: not reachable behind the unreadable stamp before it\n"
                  "trailing fragment of 40 bytes: counted as record 6, its missing 30 bytes read "
                  "as zeros\n"
                  "8 faults\n");
}

// A book of many thousand records is looked at in pieces, on several threads: what is told comes
// in the order of the records all the same, and the running total leaves the range where it does,
// also in the middle of a piece.
TEST(Lg4, ALargeBookIsToldInTheOrderOfItsRecords)
{
    Lg4Fixture f;
    const std::string plain = bytesOf({"Basic", Currency::fromRaw(10000), "Mon-01/15/96", "10:00"});
    const std::string huge =
        bytesOf({"Huge", Currency::fromRaw(std::numeric_limits<std::int64_t>::max()),
                 "Mon-01/15/96", "10:00"});
    std::string book;
    // Damage near the start, in the middle and in the last record but one, with the overflow
    // between the second and third. Faults told in any order but that of the records would not
    // match the expected text.
    const int records = 20000, badAt[] = {5, 8200, 19999}, hugeAt = 12345;
    for (int k = 1; k <= records; ++k) {
        std::string r = k == hugeAt ? huge : plain;
        for (int bad : badAt)
            if (k == bad)
                r[38] = 3; // day tag 3
        book += r;
    }
    f.here.write("big.lg4", book);

    std::string faults;
    // The list must stay ascending, since the expected text is compared as a whole. Three damaged
    // records with two faults each and one overflow make the 7 faults.
    for (int k : {5, 8200, hugeAt, 19999}) {
        if (k == hugeAt) {
            faults += "record " + std::to_string(k) +
                      ": the total of the amounts up to here is beyond the currency range\n";
            continue;
        }
        faults += "record " + std::to_string(k) + ": day stamp: type tag 3, not 8\n" + "record " +
                  std::to_string(k) +
                  ": time stamp: not reachable behind the unreadable stamp before it\n";
    }
    ToolRun check = f.lg4({"check", "big.lg4"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, (f.here.path() / "big.lg4").string() + ": 20000 records, 1400000 bytes\n" +
                             faults + "7 faults\n");

    // The pieces are read and made on several threads: a few rounds, so that one made out of turn
    // or before it was read shows.
    for (int round = 0; round < 20; ++round) {
        ToolRun print = f.lg4({"print", "big.lg4"});
        EXPECT_EQ(print.status, 1);
        std::istringstream lines(print.out);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line,
                  (f.here.path() / "big.lg4").string() + ": 20000 records, total out of range");
        // Read and dropped, so that the loop below starts at the row of record 1.
        std::getline(lines, line); // the titles
        int shown = 0;
        while (std::getline(lines, line)) {
            ++shown;
            // The total fills the last 16 characters of a row, set to the right; the record number
            // fills the first 6.
            const std::string total = line.substr(line.size() - 16);
            // Each plain record adds 1.0000, so row 12344 ends in 12344.0000. Damaged records
            // count too: only their day is unreadable, not their amount. From row 12345 on the
            // total stays out of range and must not come back.
            const std::string expected =
                shown < hugeAt ? std::to_string(shown) + ".0000" : std::string("out of range");
            // ASSERT ends the test at the first wrong row, where EXPECT could print thousands of
            // failures.
            ASSERT_EQ(std::stoi(line.substr(0, 6)), shown);
            ASSERT_EQ(total, std::string(16 - expected.size(), ' ') + expected) << line;
        }
        // The loop checks only the rows that came; this catches a table that ends early.
        EXPECT_EQ(shown, records);
        EXPECT_NE(print.err.find("damaged, 7 faults:\n  record 5: day stamp"), std::string::npos)
            << print.err;
    }
}

// An exact half counts as a record only where that makes the count even.
TEST(Lg4, CheckCountsAnExactHalfToTheEvenNeighbour)
{
    // 105 bytes are 1.5 records and round up to 2, while 175 bytes are 2.5 and round down to 2.
    // The same 35 spare bytes are therefore a record in one book and none in the other.
    Lg4Fixture f;
    const std::string one = Two.substr(0, 70);
    f.here.write("odd.lg4", one + std::string(35, '\0'));
    f.here.write("even.lg4", one + one + std::string(35, '\0'));
    ToolRun odd = f.lg4({"check", "odd.lg4"});
    EXPECT_NE(odd.out.find(": 2 records, 105 bytes\n"), std::string::npos) << odd.out;
    EXPECT_NE(odd.out.find("fragment of 35 bytes: counted as record 2"), std::string::npos);
    ToolRun even = f.lg4({"check", "even.lg4"});
    EXPECT_NE(even.out.find(": 2 records, 175 bytes\n"), std::string::npos) << even.out;
    EXPECT_NE(even.out.find("fragment of 35 bytes: not a record"), std::string::npos);
}

TEST(Lg4, CommandLineAnswersHelpAndRefusesWhatItDoesNotKnow)
{
    Lg4Fixture f;
    for (auto args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"print", "--help"}}) {
        ToolRun r = f.lg4(args);
        EXPECT_EQ(r.status, 0);
        // rfind with position 0 looks only at the start of the string, so this means "begins
        // with".
        EXPECT_EQ(r.out.rfind("usage: lg4 print [FILE]", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // The third case has control characters in the option itself: the message must show the escape
    // and bell bytes as question marks, since it goes to a terminal.
    struct Case
    {
        std::vector<std::string> args;
        const char *message;
    } refused[] = {
        {{"--frobnicate"}, "lg4: unknown option '--frobnicate' (lg4 --help shows the usage)\n"},
        {{"print", "-x"}, "lg4: unknown option '-x' (lg4 --help shows the usage)\n"},
        {{"check", "--lines=\x1b]0;owned\x07"},
         "lg4: unknown option '--lines=?]0;owned?' (lg4 --help shows the usage)\n"},
        {{"show", "x"}, "lg4: unknown command 'show' (lg4 --help shows the usage)\n"},
        {{"print", "a", "b"}, "lg4: print takes one file (lg4 --help shows the usage)\n"},
    };
    for (const Case &c : refused) {
        ToolRun r = f.lg4(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
    // No arguments give the same usage text as --help, but as an error: on standard error and with
    // status 2.
    ToolRun none = f.lg4({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err.rfind("usage: lg4 print [FILE]", 0), 0u);
    // After "--" a name that looks like an option is a file.
    f.here.write("--help", Two);
    ToolRun dashed = f.lg4({"print", "--", "--help"});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_NE(dashed.out.find(": 2 records"), std::string::npos);
}

TEST(Lg4, BareNamesAreLookedForInTheProgramDirectoryToo)
{
    Lg4Fixture f;
    // Upper and lower case are mixed on purpose, as names are to be found whatever their case.
    // 15Jan96 lies in three places, so the path in the heading tells which one was taken.
    f.program.write("TALLY.LG4", Two);
    f.program.write("15Jan96.lg4", Two.substr(0, 70));
    f.here.write("15JAN96.LG4", Two);
    f.here.write("sub/15Jan96.lg4", "");
    struct Case
    {
        std::vector<std::string> args;
        std::filesystem::path shown;
    } cases[] = {
        {{"print"}, f.program.path() / "TALLY.LG4"},
        {{"check"}, f.program.path() / "TALLY.LG4"},
        {{"print", "tally.lg4"}, f.program.path() / "TALLY.LG4"},
        {{"print", "15jan96.lg4"}, f.here.path() / "15JAN96.LG4"}, // the current directory first
        {{"print", "sub/15JAN96.lg4"}, f.here.path() / "sub" / "15Jan96.lg4"},
    };
    for (const Case &c : cases) {
        ToolRun r = f.lg4(c.args);
        // Both commands begin their output with the path, spelled as on disk. The colon and space
        // make sure that the whole name matched.
        EXPECT_EQ(r.out.rfind(c.shown.string() + ": ", 0), 0u) << r.out << r.err;
    }
    // A name with a folder is not looked for elsewhere; a bare one found nowhere names both places.
    ToolRun folder = f.lg4({"print", "sub/Tally.lg4"});
    // The program directory does hold a TALLY.LG4, but the folder in the name rules it out.
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err, "lg4: " + (f.here.path() / "sub" / "Tally.lg4").string() +
                              ": No such file or directory\n");
    ToolRun nowhere = f.lg4({"check", "Feb96.lg4"});
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_EQ(nowhere.err, "lg4: Feb96.lg4: No such file or directory (looked in " + f.here.str() +
                               " and in the program directory " + f.program.str() + ")\n");
    // Looking for a book must not create it as an empty file.
    EXPECT_FALSE(std::filesystem::exists(f.program.path() / "Feb96.lg4"));
}

// Only regular files are read, and a file's name reaches the terminal with its control
// characters shown, not acted on.
TEST(Lg4, HostileFilesAndNames)
{
    Lg4Fixture f;
    // Opening a FIFO to read normally waits for a writer, and none ever comes here, so the tool
    // must refuse it without hanging.
    ASSERT_EQ(::mkfifo((f.here.path() / "fifo.lg4").c_str(), 0600), 0);
    // /dev/zero has no end, so reading it whole would never finish. The link is followed: the
    // reason names the device, not the link.
    std::filesystem::create_symlink("/dev/zero", f.here.path() / "zero.lg4");
    std::filesystem::create_directory(f.here.path() / "folder.lg4");
    struct Case
    {
        const char *name;
        const char *reason;
    } refused[] = {{"fifo.lg4", "Not a regular file (a FIFO)"},
                   {"zero.lg4", "Not a regular file (a character device)"},
                   {"folder.lg4", "Is a directory"}};
    for (const Case &c : refused)
        for (const char *command : {"print", "check"}) {
            ToolRun r = f.lg4({command, c.name});
            EXPECT_EQ(r.status, 2) << c.name;
            EXPECT_EQ(r.err, "lg4: " + (f.here.path() / c.name).string() + ": " + c.reason + "\n");
        }

    // Three ways to start a terminal sequence: the escape byte, a lone byte 0x9b, and the same
    // control character in UTF-8 as c2 9b. Each comes out as one question mark. The literal is
    // split because \x9b would otherwise take the digits 31 into its number.
    const std::string hostile = "\x1b[2J\x9b"
                                "31m\xc2\x9b.lg4";
    f.here.write(hostile, Two);
    ToolRun shown = f.lg4({"print", hostile});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')),
              f.here.str() + "/?[2J?31m?.lg4: 2 records, total $8.95");
    // An error about a missing file repeats the name the user gave, so it must be cleaned in the
    // same way.
    ToolRun missing = f.lg4({"check", "sub/" + hostile});
    EXPECT_EQ(missing.err,
              "lg4: " + f.here.str() + "/sub/?[2J?31m?.lg4: No such file or directory\n");
    // The euro sign is valid UTF-8 and stays. A surrogate, an overlong slash and a code point
    // beyond U+10FFFF are invalid, and each of their bytes becomes its own question mark: three,
    // two and four.
    EXPECT_EQ(printable("ok \xe2\x82\xac \xed\xa0\x80 \xc0\xaf \xf4\x90\x80\x80"),
              "ok € ??? ?? ????");
}

// The real program, started as a user starts it, shows money in the format of the user's locale.
TEST(Lg4, ThePrintedTotalFollowsTheLocale)
{
    Lg4Fixture f;
    // 89499 + 12345001 = 12434500, exactly 1243.45: large enough to show the thousands separator,
    // and with nothing to round.
    const std::string three = Two + bytesOf({"Executive News Service", Currency::fromRaw(12345001),
                                             "Tue-01/16/96", "17:30"});
    f.program.write("Tally.lg4", three);
    struct Case
    {
        const char *locale;
        const char *total;
    } cases[] = {{"C", "$1,243.45"}, {"de_DE.UTF-8", "1.243,45 €"}, {"en_US.UTF-8", "$1,243.45"}};
    for (const Case &c : cases) {
        const std::string outFile = (f.here.path() / "out.txt").string();
        const std::string errFile = (f.here.path() / "err.txt").string();
        // LC_ALL and LC_MONETARY would override LANG, so both are set empty, which counts as
        // unset, whatever the tests' own environment holds. TOLLMARK_HOME leads the program to the
        // book in the test's folder.
        ChildProcess lg4({LG4_BINARY, "print"}, errFile,
                         {"LC_ALL=", "LANG=" + std::string(c.locale),
                          "LC_MONETARY=", "TOLLMARK_HOME=" + f.program.str()},
                         outFile);
        ASSERT_TRUE(lg4.started());
        ASSERT_EQ(lg4.exitCode(std::chrono::seconds(20)), 0) << f.here.read("err.txt");
        EXPECT_EQ(f.here.read("err.txt"), "") << c.locale;
        const std::string out = f.here.read("out.txt");
        EXPECT_EQ(out.substr(0, out.find('\n')),
                  (f.program.path() / "Tally.lg4").string() + ": 3 records, total " + c.total)
            << c.locale << " (is the locale installed? scripts/setup.sh makes it)";
    }
}

// Output that cannot be written (a full disk) is a failure, whatever the command; the real
// program tells it for a full device.
TEST(Lg4, OutputThatCannotBeWrittenIsAFailure)
{
    // Takes nothing: every write fails.
    struct FullDisk : std::streambuf
    {
        // Taking 0 characters, or returning eof for a single one, puts the stream into an error
        // state. A stream throws nothing by default, so the tool has to look at that state itself
        // to notice.
        std::streamsize xsputn(const char *, std::streamsize) override { return 0; }
        int_type overflow(int_type) override { return traits_type::eof(); }
    };
    Lg4Fixture f;
    f.program.write("Tally.lg4", Two);
    // The book is sound and check would return 0 for it, so the status 2 comes from the output
    // alone.
    for (auto args : std::vector<std::vector<std::string>>{
             {"print"}, {"check"}, {"export"}, {"export", "--format", "json"}, {"report"}}) {
        FullDisk full;
        std::ostream out(&full);
        std::ostringstream err;
        EXPECT_EQ(runLg4(args, f.places(), out, err), 2) << args[0];
        // Only the start is compared, as this buffer gives no system error for a reason; the run
        // on /dev/full below checks the whole message.
        EXPECT_EQ(err.str().rfind("lg4: the output could not be written", 0), 0u) << err.str();
    }
    // Far more than one buffer of output, so the write fails long before the end.
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += Two;
    f.program.write("Tally.lg4", many);
    const std::string errFile = (f.here.path() / "err.txt").string();
    // /dev/full refuses every write with "no space left", which gives the real program a full disk
    // without filling one.
    ChildProcess lg4({LG4_BINARY, "export"}, errFile, {"TOLLMARK_HOME=" + f.program.str()},
                     "/dev/full");
    ASSERT_TRUE(lg4.started());
    EXPECT_EQ(lg4.exitCode(std::chrono::seconds(20)), 2);
    EXPECT_EQ(f.here.read("err.txt"), "lg4: the output could not be written: No space left on "
                                      "device\n");
}

// The report's limit is read as a plain number or in the currency format of the user's locale.
TEST(Lg4, TheLimitReadsPlainOrInTheLocalesFormat)
{
    Lg4Fixture f;
    f.program.write("Tally.lg4", Two);
    // In the German locale the dot separates thousands, yet "12.50" must mean 12.50 and not 1250:
    // a plain number wins over the locale's reading. In "1.234,50 €" the dot does separate
    // thousands.
    struct Case
    {
        const char *locale, *limit, *shown;
    } cases[] = {{"de_DE.UTF-8", "12.50", "12,50 €"},
                 {"de_DE.UTF-8", "12,50", "12,50 €"},
                 {"de_DE.UTF-8", "1.234,50 €", "1.234,50 €"},
                 {"C", "12.50", "$12.50"},
                 {"en_US.UTF-8", "$1,234.50", "$1,234.50"}};
    for (const Case &c : cases) {
        const std::string outFile = (f.here.path() / "out.txt").string();
        const std::string errFile = (f.here.path() / "err.txt").string();
        ChildProcess lg4({LG4_BINARY, "report", "--limit", c.limit}, errFile,
                         {"LC_ALL=" + std::string(c.locale), "TOLLMARK_HOME=" + f.program.str()},
                         outFile);
        ASSERT_TRUE(lg4.started());
        EXPECT_EQ(lg4.exitCode(std::chrono::seconds(20)), 0) << c.locale << " " << c.limit;
        EXPECT_EQ(f.here.read("err.txt"), "") << c.locale << " " << c.limit;
        const std::string out = f.here.read("out.txt");
        const std::size_t line = out.find("  spending limit");
        // Must hold before the substr below, which would throw for a position past the end.
        ASSERT_NE(line, std::string::npos) << out;
        // The search is cut to the one line, so that an equal amount elsewhere in the report
        // cannot pass for the limit.
        EXPECT_NE(out.substr(line, out.find('\n', line) - line).find(c.shown), std::string::npos)
            << c.locale << " " << c.limit << "\n"
            << out;
    }
}

// The programs as a user calls them: --help answers with the usage, an unknown option is refused
// in one line naming it.
TEST(Lg4, ProgramsAnswerHelpAndRefuseUnknownOptions)
{
    TestFolder folder;
    // The benchmark's cases exist only in builds that define the path of its binary.
    struct Case
    {
        std::vector<std::string> command;
        int exit;
        std::string out, err; // the start of each
    } cases[] = {
        {{LG4_BINARY, "--help"}, 0, "usage: lg4 print [FILE]", ""},
        {{LG4_BINARY, "--bogus"},
         2,
         "",
         "lg4: unknown option '--bogus' (lg4 --help shows the usage)\n"},
#ifdef LOGBOOK_BENCHMARK_BINARY
        {{LOGBOOK_BENCHMARK_BINARY, "--help"}, 0, "usage: logbook_benchmark [FOLDER]", ""},
        {{LOGBOOK_BENCHMARK_BINARY, "--bogus"},
         2,
         "",
         "logbook_benchmark: unknown option '--bogus' (--help shows the usage)\n"},
#endif
    };
    for (const Case &c : cases) {
        const std::string outFile = (folder.path() / "out.txt").string();
        const std::string errFile = (folder.path() / "err.txt").string();
        ChildProcess program(c.command, errFile, {}, outFile);
        ASSERT_TRUE(program.started());
        EXPECT_EQ(program.exitCode(std::chrono::seconds(20)), c.exit) << c.command[0];
        const std::string out = folder.read("out.txt"), err = folder.read("err.txt");
        // Of the usage only the start is compared, so its later lines may change freely; standard
        // error must match in full, so a second line there would show.
        EXPECT_EQ(out.substr(0, c.out.size()), c.out) << c.command[0];
        // An empty expected start matches any output, so this also makes sure that a refused
        // command prints nothing.
        EXPECT_EQ(out.empty(), c.out.empty()) << c.command[0];
        EXPECT_EQ(err, c.err) << c.command[0];
    }
}
