// Tests of "Save Logs", "See Logs", "Delete Logs" and the text export.
#include "logbook/LogArchive.h"

#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/testing/ChildProcess.h"
#include "tests/logbook/LogFixture.h"

#include <csignal>
#include <cstdio>

#include <sys/resource.h>

#include <limits>
#include <set>
#include <sstream>

using namespace tollmark;

namespace {

// Runs the four log commands against a temporary program folder and compares the files, the
// dialogs and the shown log before and after. Answers are queued first, file choices and message
// box buttons in separate lists, and a command takes them as it asks. All commands share one
// ShownLog: saving and deleting leave it on the current log, viewing points it at the chosen path,
// and exporting reads from it without changing it. Failures that root would not meet, or that need
// a limit on the whole process, are played in a child that reports by exit code.
class LogArchiveTest : public LogFixture
{
protected:
    // The first field says whether the dialog was cancelled: false with a path is a choice, true
    // with an empty path is Cancel.
    void answerFile(const std::string &path) { dialogs.fileAnswers.push_back({false, path}); }
    void answerCancel() { dialogs.fileAnswers.push_back({true, {}}); }
    std::string inFolder(const std::string &name) const { return (folder.path() / name).string(); }
    // A set, because a folder is listed in no fixed order. Comparing all names also catches a
    // scratch file left behind.
    std::set<std::string> files() const
    {
        std::set<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(folder.path()))
            names.insert(e.path().filename().string());
        return names;
    }
    LogGridContent grid()
    {
        Expected<LogGridContent> content = ReadLogGrid(context, shown, CurrencyFormat::us());
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed read is
        // reported here and the test goes on with an empty grid.
        EXPECT_TRUE(content.ok()) << content.message();
        return content.ok() ? *content : LogGridContent{};
    }
    void exportLog() { ConvertLogToText(context, shown, CurrencyFormat::us()); }

    // Splits a text file as an ordinary reader of tab-separated values does.
    static std::vector<std::vector<std::string>> readTabSeparated(const std::string &text)
    {
        std::vector<std::vector<std::string>> rows;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // getline ends a line at "\n" and leaves the "\r" of a "\r\n" pair on the last field.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::vector<std::string> fields;
            std::istringstream cells(line);
            std::string field;
            // An empty field after a closing tab is not counted: "a\tb" gives two fields and "a\t"
            // just one.
            while (std::getline(cells, field, '\t'))
                fields.push_back(field);
            rows.push_back(fields);
        }
        return rows;
    }
    static std::size_t characters(const std::string &utf8)
    {
        std::size_t n = 0;
        // Bytes of the form 10xxxxxx continue a character and are skipped, so the five bytes of
        // "Café" count as four. The unsigned type keeps the mask free of sign extension.
        for (unsigned char ch : utf8)
            n += (ch & 0xC0) != 0x80;
        return n;
    }
};

} // namespace

TEST_F(LogArchiveTest, SaveLogsMovesTheLogToTheDatedNameAndStartsAnEmptyOne)
{
    writeLog("Tally.lg4", numbered(3));
    const std::string before = bytes("Tally.lg4");
    answerFile(inFolder("15Jan96.lg4"));
    SaveLogs(context, shown);

    ASSERT_EQ(dialogs.shown.size(), 1u);
    const ScriptedDialogs::Shown &asked = dialogs.shown[0];
    EXPECT_EQ(asked.kind, ScriptedDialogs::Kind::Save);
    EXPECT_EQ(asked.request.title, "Save Logfile");
    EXPECT_EQ(asked.request.defaultExtension, ".lg4");
    // The proposed name is the day on the test's clock, in the form that ArchiveName gives.
    EXPECT_EQ(asked.request.fileName, "15Jan96.lg4");
    EXPECT_EQ(asked.request.filter, "Logfiles(*.lg4)|*.lg4");
    EXPECT_EQ(asked.request.initialDirectory, folder.str());
    // The shown name is in capitals while the file is Tally.lg4; the grid read below finds it
    // because names are matched without regard to case.
    EXPECT_EQ(shown.LogFile, "TALLY.LG4");

    EXPECT_EQ(bytes("15Jan96.lg4"), before);
    LogGridContent content = grid();
    EXPECT_EQ(content.records(), 0);
    EXPECT_FALSE(content.archiveButtons);
    EXPECT_TRUE(exists("Tally.lg4"));
    // A log without records is a file of no bytes at all; there is no header to write.
    EXPECT_EQ(bytes("Tally.lg4"), "");
}

TEST_F(LogArchiveTest, SaveLogsNeverReplacesAFileAndSaysSo)
{
    writeLog("Tally.lg4", numbered(3));
    writeLog("15Jan96.lg4", numbered(1));
    const std::string current = bytes("Tally.lg4");
    const std::string archive = bytes("15Jan96.lg4");
    // The first three choices name a file that exists, the third being the current log itself. The
    // fourth lies in a folder that does not exist and is not created for it.
    struct Case
    {
        std::string chosen;
        std::string reason;
    } cases[] = {
        {inFolder("15Jan96.lg4"), ": File exists"},
        // Another spelling of the same file is the same file.
        {inFolder("15JAN96.LG4"), ": File exists"},
        {inFolder("Tally.lg4"), ": File exists"},
        {inFolder("missing/15Jan96.lg4"), ": No such file or directory"},
    };
    for (const Case &c : cases) {
        // The dialog record grows from call to call, so it is emptied to let the count below speak
        // for one case.
        dialogs.shown.clear();
        answerFile(c.chosen);
        SaveLogs(context, shown);
        ASSERT_EQ(dialogs.messages().size(), 1u) << c.chosen;
        const std::string message = dialogs.messages()[0];
        // rfind with start 0 can match at the very beginning only, which makes this a test of how
        // the message starts.
        EXPECT_EQ(message.rfind("The log book was not archived.\n", 0), 0u) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(message.find("Every record stays in Tally.lg4."), std::string::npos) << message;
        EXPECT_EQ(dialogs.shown.back().style, MB_OK | MB_ICONSTOP);
        EXPECT_EQ(bytes("Tally.lg4"), current) << c.chosen;
        EXPECT_EQ(bytes("15Jan96.lg4"), archive) << c.chosen;
        EXPECT_EQ(shown.LogFile, "TALLY.LG4");
    }
    // Neither a scratch file nor the missing folder was left by the four refused moves.
    EXPECT_EQ(files(), (std::set<std::string>{"Tally.lg4", "15Jan96.lg4"}));
}

// An archive on another file system whose copy landed while the current log could not be
// removed: the records are in both files, and the message says so. As root every file can be
// removed, so the move is made by a child process that gives up root first.
TEST_F(LogArchiveTest, AnArchiveCopiedWhoseOriginalStaysSaysItIsInBothFiles)
{
    // /dev/shm is a file system of its own, so a plain rename to it cannot work and the move has
    // to copy and then remove. mkdtemp writes the final name into this array, so it must not be a
    // literal.
    char pattern[] = "/dev/shm/tollmark-archive-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr) << "/dev/shm is needed for this test";
    const std::filesystem::path other(pattern);
    // The child has given up root and could not create the archive in a folder that mkdtemp opens
    // to its owner alone.
    std::filesystem::permissions(other, std::filesystem::perms::all);
    writeLog("Tally.lg4", numbered(3));
    const std::string before = bytes("Tally.lg4");
    const std::filesystem::path archive = other / "15Jan96.lg4";
    const std::string expected =
        "The log book was archived as " + archive.string() +
        ", but Tally.lg4 could not be removed.\n" + inFolder("Tally.lg4") +
        ": Permission denied\nEvery record is in both files, and Tally.lg4 stays the current log.";
    // Queued before the child starts, so that the child's copy of the dialogs holds the answer.
    answerFile(archive.string());

    const int code = exitCodeOfChild([&] {
        if (!becomeOrdinaryUser())
            return 10;
        SaveLogs(context, shown);
        // The complete list is compared, so a second message fails as well. The texts go to stderr
        // because the parent sees just the exit code.
        if (dialogs.messages() != std::vector<std::string>{expected}) {
            for (const std::string &m : dialogs.messages())
                std::fprintf(stderr, "shown: %s\n", m.c_str());
            return 11;
        }
        // A warning, not the stop sign of a failed move: the archive did arrive and no record is
        // lost.
        return dialogs.shown.back().style == (MB_OK | MB_ICONEXCLAMATION) ? 0 : 12;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(bytes("Tally.lg4"), before);
    EXPECT_EQ(readWholeFile(archive).valueOr(""), before);
    std::error_code ec;
    // This folder is outside the fixture's own, so it is removed by hand. With the error code a
    // failed removal does not throw.
    std::filesystem::remove_all(other, ec);
}

TEST_F(LogArchiveTest, CancelChangesNoFile)
{
    writeLog("Tally.lg4", numbered(2));
    const std::string current = bytes("Tally.lg4");
    const std::set<std::string> before = files();

    // Some other log is shown at first, so the return to the current one can be seen.
    shown.LogFile = "somewhere/else.lg4";
    answerCancel();
    SaveLogs(context, shown);
    // "Save Logs" returns to the current log even when cancelled.
    EXPECT_EQ(shown.LogFile, "TALLY.LG4");

    answerCancel();
    // False tells the caller that no log was chosen, and the shown one stays.
    EXPECT_FALSE(SeeLogs(context, shown));
    EXPECT_EQ(shown.LogFile, "TALLY.LG4");

    dialogs.msgBoxAnswers.push_back(IDCANCEL);
    EXPECT_FALSE(DeleteLogs(context, shown));

    answerCancel();
    // The log has two records, so the export gets as far as its file dialog; an empty log would
    // stop before it.
    exportLog();

    // File dialogs do not count as messages, so the three cancelled ones leave just the question
    // of the deletion.
    EXPECT_TRUE(dialogs.messages().size() == 1u) << "only the deletion's question";
    EXPECT_EQ(bytes("Tally.lg4"), current);
    EXPECT_EQ(files(), before);
}

TEST_F(LogArchiveTest, SeeLogsShowsTheChosenPathAsTheDialogGivesIt)
{
    // Four records against two: the count in the grid tells which file was read.
    writeLog("Tally.lg4", numbered(4));
    writeLog("15Jan96.lg4", numbered(2));
    struct Case
    {
        std::string chosen;
        std::int64_t records;
    } cases[] = {
        {inFolder("15Jan96.lg4"), 2},
        // The current log's own file, picked in the dialog, is shown as an archive would be.
        {inFolder("Tally.lg4"), 4},
    };
    // The second pass begins with the archive still shown from the first, and the dialog proposes
    // tally.lg4 in the program folder all the same.
    for (const Case &c : cases) {
        dialogs.shown.clear();
        answerFile(c.chosen);
        EXPECT_TRUE(SeeLogs(context, shown));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Open);
        EXPECT_EQ(dialogs.shown[0].request.title, "Open Logfile");
        EXPECT_EQ(dialogs.shown[0].request.defaultExtension, ".lg4");
        EXPECT_EQ(dialogs.shown[0].request.fileName, "tally.lg4");
        EXPECT_EQ(dialogs.shown[0].request.filter, "Logfiles(*.lg4)|*.lg4");
        EXPECT_EQ(dialogs.shown[0].request.initialDirectory, folder.str());
        // The path is kept exactly as chosen, not shortened to the current log's name even when it
        // is that file.
        EXPECT_EQ(shown.LogFile, c.chosen);
        LogGridContent content = grid();
        EXPECT_EQ(content.records(), c.records);
        EXPECT_FALSE(content.archiveButtons) << c.chosen;
    }
}

TEST_F(LogArchiveTest, DeleteLogsAsksThenDeletesTheCurrentLog)
{
    writeLog("Tally.lg4", numbered(3));
    shown.LogFile = "TALLY.LG4";
    // Cancel comes first, since the log must still be there for the pass that deletes it.
    for (int answer : {IDCANCEL, IDOK}) {
        dialogs.shown.clear();
        dialogs.msgBoxAnswers.push_back(answer);
        EXPECT_EQ(DeleteLogs(context, shown), answer == IDOK);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "Your Current 'Tally.lg4' will be deleted.\nContinue ? ");
        EXPECT_EQ(dialogs.shown[0].title, " Delete Logs");
        EXPECT_EQ(dialogs.shown[0].style, 17);
        EXPECT_EQ(exists("Tally.lg4"), answer != IDOK);
    }
    EXPECT_EQ(shown.LogFile, "TALLY.LG4");
    // A log that does not exist is read as one without records, not as an error.
    EXPECT_EQ(grid().records(), 0);
    // A second deletion finds no log: not an error.
    dialogs.shown.clear();
    std::filesystem::remove(folder.path() / "Tally.lg4");
    // No answer is queued, and the scripted dialogs then let the deletion go ahead. The single
    // dialog counted below is its question.
    EXPECT_TRUE(DeleteLogs(context, shown));
    EXPECT_EQ(dialogs.shown.size(), 1u);

    // Beside a stray "tally.lg4" the current log is "Tally.lg4", where bookings go, and only it
    // goes; the grid, the archive move and the deletion all take that one.
    writeLog("Tally.lg4", numbered(2));
    // Twice the bytes, so four records against two: the counts show which of the two spellings was
    // read and which was deleted.
    folder.write("tally.lg4", bytes("Tally.lg4") + bytes("Tally.lg4"));
    EXPECT_EQ(grid().records(), 2);
    EXPECT_TRUE(DeleteLogs(context, shown));
    EXPECT_FALSE(exists("Tally.lg4"));
    EXPECT_EQ(bytes("tally.lg4").size(), 4 * LogRecordSize);
}

TEST_F(LogArchiveTest, DeletionThatFailsSaysWhyAndKeepsEverything)
{
    // A folder in place of the log cannot be deleted as a file, whoever runs the test. The file
    // inside it would show if the folder were emptied instead.
    std::filesystem::create_directory(folder.path() / "Tally.lg4");
    folder.write("Tally.lg4/keep", "records");
    // True means that the user agreed to the deletion, not that it succeeded; the failure is told
    // by the second message.
    EXPECT_TRUE(DeleteLogs(context, shown));
    ASSERT_EQ(dialogs.messages().size(), 2u);
    EXPECT_EQ(dialogs.messages()[1], "The log book was not deleted.\n" + inFolder("Tally.lg4") +
                                         ": Is a directory\nEvery record stays where it was.");
    EXPECT_EQ(folder.read("Tally.lg4/keep"), "records");
}

TEST_F(LogArchiveTest, ExportWritesFiveTabSeparatedFieldsWithTheExactRunningTotal)
{
    // Raw amounts count ten-thousandths: 10060 is 1.006 and 25000 is 2.50.
    writeLog("Tally.lg4", {record("CB Simulator", 10060, "Mon-01/15/96", "17:05"),
                           record("Executive News Service", 25000, "Tue-01/16/96", "09:30")});
    answerFile(inFolder("TALLY.txt"));
    exportLog();

    ASSERT_EQ(dialogs.shown.size(), 2u);
    const ScriptedDialogs::Shown &asked = dialogs.shown[0];
    EXPECT_EQ(asked.kind, ScriptedDialogs::Kind::Save);
    EXPECT_EQ(asked.request.title, "Convert To");
    EXPECT_EQ(asked.request.defaultExtension, ".txt");
    EXPECT_EQ(asked.request.fileName, "TALLY.txt");
    EXPECT_EQ(asked.request.filter, "text(*.txt)|*.txt");
    EXPECT_EQ(asked.request.initialDirectory, folder.str());
    // The confirmation gives the bare file name although a full path was chosen.
    EXPECT_EQ(dialogs.shown[1].text, "File saved as TALLY.txt");
    EXPECT_EQ(dialogs.shown[1].title, " LG4 to TXT");
    EXPECT_EQ(dialogs.shown[1].style, 64);

    // 1.006 shows as 1.01; the total 3.506 as 3.51, where adding shown amounts would give 3.51
    // too but 1.006 + 1.006 would not: the total comes from the stored amounts.
    EXPECT_EQ(bytes("TALLY.txt"),
              "CB Simulator                  \tMon-01/15/96\t17:05\t$1.01\t$1.01\r\n"
              "Executive News Service        \tTue-01/16/96\t09:30\t$2.50\t$3.51\r\n");
    // The finished text is the one new file; nothing used while writing it remains.
    EXPECT_EQ(files(), (std::set<std::string>{"Tally.lg4", "TALLY.txt"}));
}

TEST_F(LogArchiveTest, RunningTotalIsExactWhereShownAmountsWouldDrift)
{
    // Each 1.006 is shown as 1.01, and adding those would give 2.02. The stored amounts add up to
    // 20120 raw, which is 2.012.
    writeLog("Tally.lg4", {record("A", 10060), record("B", 10060)});
    answerFile("t.txt");
    exportLog();
    const auto rows = readTabSeparated(bytes("t.txt"));
    ASSERT_EQ(rows.size(), 2u);
    // The grid's balance shows 2.02; the exact 2.012 shows 2.01.
    EXPECT_EQ(rows[1][4], "$2.01");
}

TEST_F(LogArchiveTest, ExportReadsBackAsFiveFieldsOfEveryRecord)
{
    // These cover a description cut at 30 characters, an amount too small to show, a negative one,
    // a letter of two bytes, and the first and last minute of a day.
    std::vector<LogRecord> records = {
        record("A description far longer than thirty characters", 1),
        record("X", -25000, "Sat-02/29/00", "23:59"),
        record("Café Forum (+)", 1234567890, "Wed-12/31/99", "00:00"),
    };
    writeLog("Tally.lg4", records);
    answerFile("export.txt");
    exportLog();
    const std::string text = bytes("export.txt");
    // Without two characters, size() - 2 would wrap round to a huge position and substr would
    // throw.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const auto rows = readTabSeparated(text);
    ASSERT_EQ(rows.size(), records.size());
    // The raw totals are 1, then 1 - 25000 = -24999, then 1234542891. Shown to the cent these are
    // 0.00, 2.50 in brackets for a negative, and 123,454.29.
    const char *totals[] = {"$0.00", "($2.50)", "$123,454.29"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 5u) << i;
        // Width is counted in characters: the "Café" line is filled to 30 of them and takes 31
        // bytes.
        EXPECT_EQ(characters(rows[i][0]), 30u) << rows[i][0];
        EXPECT_EQ(rows[i][0], records[i].Description);
        EXPECT_EQ(rows[i][1], records[i].Day);
        EXPECT_EQ(rows[i][2], records[i].Time);
        EXPECT_EQ(rows[i][3], CurrencyFormat::us().format(records[i].Amount));
        EXPECT_EQ(rows[i][4], totals[i]);
    }
    // UTF-8, the text encoding of this platform.
    EXPECT_NE(text.find("Caf\xC3\xA9 Forum (+)"), std::string::npos);
}

// An export that cannot be written whole leaves an older file of that name as it was, adds no
// file, and says why: amounts beyond the currency range, a disk that fills up (a file-size limit).
TEST_F(LogArchiveTest, ExportThatCannotBeWrittenKeepsTheOldFileAndSaysWhy)
{
    // This is 2 to the power 62. One such amount fits, but two make 2 to the power 63, one more
    // than the largest value.
    const std::int64_t half = std::numeric_limits<std::int64_t>::max() / 2 + 1;
    struct Case
    {
        const char *what;
        std::vector<LogRecord> records;
        rlim_t sizeLimit; // 0: none
        std::string reason;
    } cases[] = {
        // The second line's total is beyond the range: the first must not be left behind alone.
        {"range",
         {record("A", half), record("B", half)},
         0,
         ": the amounts add up to more than the currency range holds"},
        {"full disk", numbered(200), 4096, ": File too large"},
    };
    for (const Case &c : cases) {
        writeLog("Tally.lg4", c.records);
        folder.write("t.txt", "old");
        dialogs.shown.clear();
        answerFile("t.txt");
        const int code = exitCodeOfChild([&] {
            // By default this signal ends the process at the size limit. Ignored, it lets the
            // write fail with "File too large", which the export can then report.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.sizeLimit, c.sizeLimit};
            // The limit holds for the whole process, so it is set in the child; the parent must
            // still write its files for the next case.
            if (c.sizeLimit != 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 10;
            exportLog();
            const std::vector<std::string> told = dialogs.messages();
            for (const std::string &m : told)
                std::fprintf(stderr, "%s shown: %s\n", c.what, m.c_str());
            // Start and end are compared and the middle is left open, as it holds the path of
            // whichever file failed.
            if (told.size() != 1 || !told[0].starts_with("The text was not saved as t.txt.\n") ||
                !told[0].ends_with(c.reason))
                return 11;
            return dialogs.shown.back().style == (MB_OK | MB_ICONSTOP) ? 0 : 12;
        });
        EXPECT_EQ(code, 0) << c.what;
        // The old text survives even though the first line could be formed before the total
        // overflowed, so the target is not opened for writing until the text is complete.
        EXPECT_EQ(bytes("t.txt"), "old") << c.what;
        EXPECT_EQ(files(), (std::set<std::string>{"Tally.lg4", "t.txt"})) << c.what;
    }
}

TEST_F(LogArchiveTest, ExportLandsInTheProgramsDirectoryUnderTheChosenName)
{
    writeLog("Tally.lg4", numbered(1));
    // A folder outside the program's, chosen in the first case, which has to be still empty at the
    // end.
    TestFolder elsewhere;
    // Only the last part of the chosen path counts, and a backslash separates parts just as a
    // slash does.
    struct Case
    {
        std::string chosen;
        std::string name;
    } cases[] = {
        {(elsewhere.path() / "JAN.TXT").string(), "JAN.TXT"},
        {"C:\\DATA\\FEB.TXT", "FEB.TXT"},
        // The old scratch file's name is an ordinary name now: nothing deletes it afterwards.
        {inFolder("temp.txt"), "temp.txt"},
    };
    for (const Case &c : cases) {
        dialogs.shown.clear();
        answerFile(c.chosen);
        exportLog();
        EXPECT_EQ(dialogs.messages(), std::vector<std::string>{"File saved as " + c.name});
        EXPECT_EQ(readTabSeparated(bytes(c.name)).size(), 1u) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    EXPECT_EQ(files(), (std::set<std::string>{"Tally.lg4", "JAN.TXT", "FEB.TXT", "temp.txt"}));

    // An existing text file of that name is replaced whole.
    folder.write("JAN.TXT", std::string(10000, 'x'));
    // The old file is far longer than a one-line export, so an overwrite that did not shorten it
    // would leave a tail of "x".
    answerFile("JAN.TXT");
    exportLog();
    EXPECT_EQ(readTabSeparated(bytes("JAN.TXT")).size(), 1u);
    EXPECT_EQ(bytes("JAN.TXT").find('x'), std::string::npos);
}

TEST_F(LogArchiveTest, ExportIsNeverWrittenOverALogBook)
{
    writeLog("Tally.lg4", numbered(2));
    writeLog("15Jan96.lg4", numbered(1));
    const std::string current = bytes("Tally.lg4");
    const std::string archive = bytes("15Jan96.lg4");
    // The extension decides, in any mix of cases and behind a DOS path. "new.Lg4" does not exist
    // and is refused too, so this is no check for an existing file.
    for (const char *chosen : {"Tally.lg4", "C:\\TM\\TALLY.LG4", "15Jan96.lg4", "new.Lg4"}) {
        dialogs.shown.clear();
        answerFile(chosen);
        exportLog();
        ASSERT_EQ(dialogs.messages().size(), 1u) << chosen;
        const std::string name(lastComponent(chosen));
        EXPECT_EQ(dialogs.messages()[0],
                  "The text was not saved: " + name + " is a log book, and its records stay.");
        EXPECT_EQ(dialogs.shown.back().style, MB_OK | MB_ICONSTOP);
    }
    EXPECT_EQ(bytes("Tally.lg4"), current);
    EXPECT_EQ(bytes("15Jan96.lg4"), archive);
    EXPECT_EQ(files(), (std::set<std::string>{"Tally.lg4", "15Jan96.lg4"}));
}

TEST_F(LogArchiveTest, ExportOfAnEmptyLogSaysNoRecordsAndAsksNothing)
{
    // A missing log and an empty one get the same answer. No file answer is queued, as the export
    // stops before asking for a name.
    for (bool present : {false, true}) {
        if (present)
            writeLog("Tally.lg4", {});
        dialogs.shown.clear();
        exportLog();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, " No Records.");
        EXPECT_EQ(dialogs.shown[0].title, " Convert Log to Text!");
        EXPECT_EQ(dialogs.shown[0].style, 64);
    }
    EXPECT_EQ(files(), (std::set<std::string>{"Tally.lg4"}));
}

TEST_F(LogArchiveTest, ExportOfAnArchiveProposesItsNameWithTxt)
{
    const std::string archive = inFolder("15Jan96.lg4");
    writeLog("15Jan96.lg4", numbered(2));
    shown.LogFile = archive;
    answerCancel();
    exportLog();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // The folder of the archive stays in the proposed name, and just the extension is exchanged.
    EXPECT_EQ(dialogs.shown[0].request.fileName, inFolder("15Jan96.txt"));
    // A name with its folder opens the dialog there.
    EXPECT_EQ(dialogs.shown[0].request.initialDirectory, "");
    EXPECT_EQ(shown.LogFile, archive);
}

TEST(ExportName, ReplacesTheExtensionOfTheLastComponent)
{
    // A dot in a folder name is no extension, so "old" below ".local" gains one. Of several dots
    // the last counts, and a dot that begins the name, as in ".hidden", belongs to it.
    struct Case
    {
        const char *log;
        const char *proposed;
    } cases[] = {
        {"TALLY.LG4", "TALLY.txt"},
        {"C:\\TM\\15JAN96.LG4", "C:\\TM\\15JAN96.txt"},
        {"/home/ann/.local/share/tollmark/15Jan96.lg4",
         "/home/ann/.local/share/tollmark/15Jan96.txt"},
        {"/home/ann/.local/share/tollmark/old", "/home/ann/.local/share/tollmark/old.txt"},
        {"a.b.lg4", "a.b.txt"},
        {"/logs/.hidden", "/logs/.hidden.txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExportName(c.log), c.proposed) << c.log;
}

TEST(ArchiveName, IsTheDayTheMonthAndTheYear)
{
    EXPECT_EQ(ArchiveName(DateTime::fromFields(1996, 1, 15)), "15Jan96.lg4");
    // Day and year are padded to two digits, so 3 becomes "03" and 2005 becomes "05". The century
    // is dropped, and the names do not sort by date.
    EXPECT_EQ(ArchiveName(DateTime::fromFields(2005, 11, 3)), "03Nov05.lg4");
}
