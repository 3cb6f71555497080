// Tests of the "Add to Log" entry and of deleting one record.
#include "logbook/LogEntry.h"

#include "tests/logbook/LogFixture.h"

#include <clocale>
#include <cstdlib>
#include <utility>

using namespace tollmark;

// Follows an amount from typed text to a booked record, and a deletion from the question box to
// the shortened file. Parsing and the locale's separator are checked alone; the fixture tests then
// run AddToLog and DeleteLogRecord against a temporary program folder and compare files, decoded
// records and message boxes. An answer for a box must be queued before the call that opens it, and
// the recorded boxes pile up until a test clears them.
TEST(ReadEnteredAmount, TakesAPointTheLocalesSeparatorOrTheShownFormat)
{
    struct Case
    {
        const char *text;
        const char *separator;
        // In ten-thousandths, so 12.347 is 123470; nullopt marks text that must be refused.
        std::optional<std::int64_t> raw;
    } cases[] = {
        {"12.347", ".", 123470},
        {"12.347", ",", 123470},
        {"12,347", ",", 123470},
        {" 2,5 ", ",", 25000},
        {"-5", ",", -50000},
        {"$12.35", ".", 123500},
        // With "." as the separator a comma groups thousands, as the shown amounts have it.
        {"12,347", ".", 123470000},
        {"1,2,3", ",", std::nullopt},
        {"abc", ".", std::nullopt},
        {"", ".", std::nullopt},
        {"1e3", ".", std::nullopt},
        {"99999999999999999", ".", std::nullopt},
    };
    for (const Case &c : cases) {
        std::optional<Currency> amount =
            ReadEnteredAmount(c.text, c.separator, CurrencyFormat::us());
        if (c.raw)
            EXPECT_EQ(amount, Currency::fromRaw(*c.raw)) << c.text << " " << c.separator;
        else
            EXPECT_FALSE(amount) << c.text << " " << c.separator;
    }
}

// The program keeps its own number texts in the C locale (LC_NUMERIC "C"); the separator a user
// types is still the one of the user's own locale.
TEST(LocaleDecimalSeparator, IsTheUsersEvenWhereTheProgramKeepsNumbersInC)
{
    const char *saved = std::getenv("LC_ALL");
    // Copied because the setenv calls below may invalidate the text getenv points to; afterwards
    // the pointer itself serves only to tell an unset variable from an empty one.
    const std::string before = saved ? saved : "";
    std::setlocale(LC_NUMERIC, "C");
    for (auto [locale, separator] :
         {std::pair{"de_DE.UTF-8", ","}, std::pair{"en_US.UTF-8", "."}, std::pair{"C", "."}}) {
        // LC_ALL outranks LC_NUMERIC and LANG, so the machine's own settings cannot decide the
        // result. The German case is the telling one: the process's numeric locale is "C" and
        // would give a point.
        ASSERT_EQ(::setenv("LC_ALL", locale, 1), 0);
        EXPECT_EQ(LocaleDecimalSeparator(), separator) << locale;
    }
    if (saved)
        ::setenv("LC_ALL", before.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

namespace {
class LogEntryTest : public LogFixture
{
protected:
    // The result alone does not prove a booking: it is also true for an amount that was turned
    // down as too small, so tests look at the log or the boxes as well.
    bool add(const char *description, const char *amount, const char *separator = ".")
    {
        return AddToLog(context, description, amount, separator, CurrencyFormat::us());
    }
};
} // namespace

TEST_F(LogEntryTest, TypedAmountIsBookedWithAllItsDecimals)
{
    EXPECT_TRUE(add("Postage", "12.347"));
    std::vector<LogRecord> log = readLog("Tally.lg4");
    ASSERT_EQ(log.size(), 1u);
    // The stamps come from the fixture's manual clock, and the description is padded to its fixed
    // 30 characters.
    EXPECT_EQ(log[0], (LogRecord{fixedDescription("Postage"), Currency::fromRaw(123470),
                                 "Mon-01/15/96", "10:00"}));
    Expected<LogGridContent> grid = ReadLogGrid(context, shown, CurrencyFormat::us());
    ASSERT_TRUE(grid.ok());
    // Only the display rounds: the stored 12.347 shows as $12.35.
    EXPECT_EQ(grid->row(0)[4], "$12.35");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(LogEntryTest, TextThatIsNoNumberIsRefusedWithAMessage)
{
    for (const char *amount : {"abc", "", "12.34.5"}) {
        dialogs.shown.clear();
        EXPECT_FALSE(add("Postage", amount)) << amount;
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "Please enter a Number");
        EXPECT_EQ(dialogs.shown[0].style, 0);
        EXPECT_EQ(dialogs.shown[0].title, "Tollmark4");
    }
    // Merely counting an absent log creates an empty file, so this demands more than that no
    // record was added.
    EXPECT_FALSE(exists("Tally.lg4"));
}

// The panel takes an amount below the log book's smallest, as any number, and closes; the entry
// is not booked, and a box says so and why. 0.01 itself is booked without a word.
TEST_F(LogEntryTest, AnEntryBelowTheSmallestIsToldNotBooked)
{
    struct Case
    {
        const char *amount;
        const char *shown; // as the box names it: never rounded up to the smallest entry
    } cases[] = {{"-5", "($5.00)"}, {"0", "$0.00"}, {"0.0099", "$0.0099"}, {"0.005", "$0.005"}};
    for (const Case &c : cases) {
        dialogs.shown.clear();
        EXPECT_TRUE(add("Refund", c.amount)) << c.amount;
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.amount;
        // With two decimals 0.0099 would read $0.01, and the box would refuse the very amount it
        // names as accepted.
        EXPECT_EQ(dialogs.shown[0].text, "The entry \"Refund\" of " + std::string(c.shown) +
                                             " was not booked.\nThe log book takes amounts of "
                                             "$0.01 or more.");
        EXPECT_EQ(dialogs.shown[0].style, MB_OK | MB_ICONINFORMATION);
        EXPECT_EQ(dialogs.shown[0].title, "Tollmark4");
    }
    EXPECT_FALSE(exists("Tally.lg4"));

    dialogs.shown.clear();
    // The limit is inclusive: raw 100 is booked, while raw 99 (0.0099) above was not.
    EXPECT_TRUE(add("Postage", "0.01"));
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_EQ(readLog("Tally.lg4").size(), 1u);
}

TEST_F(LogEntryTest, EntryGoesToTheCurrentLogWhileAnArchiveIsShown)
{
    writeLog("15Jan96.lg4", numbered(2));
    const std::string archive = bytes("15Jan96.lg4");
    // Only the shown log changes here; AddToLog is not given it and must still write to Tally.lg4.
    shown.LogFile = (folder.path() / "15Jan96.lg4").string();
    EXPECT_TRUE(add("Postage", "2,50", ","));
    EXPECT_EQ(bytes("15Jan96.lg4"), archive);
    ASSERT_EQ(readLog("Tally.lg4").size(), 1u);
    EXPECT_EQ(readLog("Tally.lg4")[0].Amount, Currency::fromRaw(25000));
}

TEST_F(LogEntryTest, DeleteAsksWithTheDescriptionAndRemovesOnlyOnOK)
{
    writeLog("Tally.lg4", numbered(3));
    const std::string before = bytes("Tally.lg4");

    dialogs.msgBoxAnswers.push_back(IDCANCEL);
    EXPECT_FALSE(DeleteLogRecord(context, shown, 2));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // The description appears with its padding, "Forum 2" plus 23 blanks, untrimmed.
    EXPECT_EQ(dialogs.shown[0].text, "Forum 2                       \nDeletion Permanent ");
    EXPECT_EQ(dialogs.shown[0].title, " Delete?");
    EXPECT_EQ(dialogs.shown[0].style, 17);
    EXPECT_EQ(bytes("Tally.lg4"), before);

    dialogs.msgBoxAnswers.push_back(IDOK);
    EXPECT_TRUE(DeleteLogRecord(context, shown, 2));
    std::vector<LogRecord> log = readLog("Tally.lg4");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], numbered(3)[0]);
    // Record numbers start at 1 but vector indexes at 0, so index 2 is record 3, which moved up
    // into the place of the deleted one.
    EXPECT_EQ(log[1], numbered(3)[2]);
    EXPECT_FALSE(exists("temp.inf"));
}

TEST_F(LogEntryTest, RowsWithoutARecordDeleteNothingAndAskNothing)
{
    writeLog("Tally.lg4", numbered(3));
    const std::string before = bytes("Tally.lg4");
    // 0 and 4 lie just outside the records 1 to 3; 20 is the last of the empty rows the grid shows
    // for a short log.
    for (std::int64_t k : {0, 4, 20})
        EXPECT_FALSE(DeleteLogRecord(context, shown, k)) << k;
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(bytes("Tally.lg4"), before);
}

TEST_F(LogEntryTest, DeleteWorksOnTheArchiveShown)
{
    writeLog("Tally.lg4", numbered(1));
    writeLog("15Jan96.lg4", numbered(2));
    const std::string current = bytes("Tally.lg4");
    shown.LogFile = (folder.path() / "15Jan96.lg4").string();
    // Unlike adding, deleting follows shown.LogFile. No answer is queued, so the scripted dialogs'
    // reply to an empty queue has to count as consent.
    EXPECT_TRUE(DeleteLogRecord(context, shown, 1));
    EXPECT_EQ(readLog("15Jan96.lg4"), std::vector<LogRecord>{numbered(2)[1]});
    EXPECT_EQ(bytes("Tally.lg4"), current);
}

TEST_F(LogEntryTest, RemovalThatFailsSaysWhyAndKeepsEveryRecord)
{
    writeLog("Tally.lg4", numbered(3));
    const std::string before = bytes("Tally.lg4");
    // The scratch file cannot be made where a folder of its name stands.
    std::filesystem::create_directory(folder.path() / "temp.inf");
    EXPECT_FALSE(DeleteLogRecord(context, shown, 1));
    // The question comes first and the failure second, hence index 1 below.
    ASSERT_EQ(dialogs.messages().size(), 2u);
    const std::string message = dialogs.messages()[1];
    // rfind with position 0 can match only at the start, so this checks the opening words of the
    // message.
    EXPECT_EQ(message.rfind("The record was not deleted.\n", 0), 0u) << message;
    EXPECT_NE(message.find("temp.inf"), std::string::npos) << message;
    EXPECT_NE(message.find("Every record stays where it was."), std::string::npos) << message;
    EXPECT_EQ(bytes("Tally.lg4"), before);
}
