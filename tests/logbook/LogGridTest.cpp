// Tests of the log window's grid content and of the copied text.
#include "logbook/LogGrid.h"

#include "tests/logbook/LogFixture.h"

#include <limits>

using namespace tollmark;

namespace {

// Checks how log records become the texts of the log window's grid, and how selected cells become
// copied text. Some tests go through a file, which ReadLogGrid finds by shown.LogFile; others hand
// records straight to LayOutLogGrid. Cells are compared as finished strings, since the running
// balance in column 5 builds on the amounts as column 4 shows them.
class LogGridTest : public LogFixture
{
protected:
    // On failure this records the error and returns empty content without ending the test, so
    // callers assert records() before they touch a row.
    LogGridContent grid()
    {
        Expected<LogGridContent> content = ReadLogGrid(context, shown, CurrencyFormat::us());
        EXPECT_TRUE(content.ok()) << content.message();
        return content.ok() ? *content : LogGridContent{};
    }
};

} // namespace

TEST_F(LogGridTest, RowsAndButtonsFollowTheLogShown)
{
    struct Case
    {
        const char *logFile;
        int records;
        // Short logs are filled up to 20 rows, so 0 and 3 records both give 20, while 25 records
        // give 25.
        std::int64_t recordRows;
        // Expected only for the exact spelling "TALLY.LG4" with at least one record; "Tally.lg4"
        // gets no buttons even with three.
        bool buttons;
    } cases[] = {
        {"TALLY.LG4", 0, 20, false}, {"TALLY.LG4", 3, 20, true},    {"TALLY.LG4", 25, 25, true},
        {"Tally.lg4", 3, 20, false}, {"15Jan96.lg4", 3, 20, false},
    };
    for (const Case &c : cases) {
        // writeLog empties the file before appending, so the 25 records do not join the 3 of the
        // case before.
        writeLog(c.logFile, numbered(c.records));
        shown.LogFile = c.logFile;
        LogGridContent content = grid();
        EXPECT_EQ(content.records(), c.records) << c.logFile << " " << c.records;
        EXPECT_EQ(content.recordRows(), c.recordRows) << c.logFile << " " << c.records;
        EXPECT_EQ(content.archiveButtons, c.buttons) << c.logFile << " " << c.records;
    }
}

TEST_F(LogGridTest, RowsHoldTheRecordsInColumnOrder)
{
    writeLog("Tally.lg4", {record("Executive News Service", 25000, "Mon-01/15/96", "17:05"),
                           record("Monthly Basic Fee", 89500, "Tue-01/16/96", "09:00")});
    LogGridContent content = grid();
    ASSERT_EQ(content.records(), 2);
    // row() counts from 0, while the number in the first column counts from 1.
    EXPECT_EQ(content.row(0), (LogGridContent::Row{"1", "Executive News Service        ",
                                                   "Mon-01/15/96", "17:05", "$2.50", "$2.50"}));
    // The last column is the running balance: 2.50 + 8.95 = 11.45.
    EXPECT_EQ(content.row(1), (LogGridContent::Row{"2", "Monthly Basic Fee             ",
                                                   "Tue-01/16/96", "09:00", "$8.95", "$11.45"}));
}

TEST_F(LogGridTest, BalanceAddsTheShownAmountsNotTheStoredOnes)
{
    // Each 1.006 shows as $1.01, so the balance reaches $2.02, although the exact sum of 2.012
    // would show as $2.01.
    writeLog("Tally.lg4", {record("CB Simulator", 10060), record("CB Simulator", 10060)});
    LogGridContent content = grid();
    ASSERT_EQ(content.records(), 2);
    EXPECT_EQ(content.row(0)[4], "$1.01");
    EXPECT_EQ(content.row(1)[4], "$1.01");
    EXPECT_EQ(content.row(0)[5], "$1.01");
    EXPECT_EQ(content.row(1)[5], "$2.02");
    // The file's exact total, which the limit check and the export use, is 2.012.
    const Expected<Currency> total = LogBook(folder.path(), "Tally.lg4").total();
    ASSERT_TRUE(total.ok()) << total.message();
    EXPECT_EQ(*total, Currency::fromRaw(20120));
    EXPECT_EQ(CurrencyFormat::us().format(*total), "$2.01");
}

TEST_F(LogGridTest, NegativeEntriesAndOtherFormatsBalanceAsShown)
{
    CurrencyFormat euro;
    euro.symbol = "€";
    euro.symbolFirst = false;
    euro.spaceBetween = true;
    euro.decimalPoint = ",";
    euro.thousandsSep = ".";
    // The US format puts negatives in parentheses; with this setting the refund reads -1,50 €.
    euro.negative = CurrencyFormat::Negative::LeadingSign;
    LogGridContent content = LayOutLogGrid(
        {record("Refund", -15000), record("Forum", 1234567), record("Forum", 5)}, true, euro);
    ASSERT_EQ(content.records(), 3);
    EXPECT_EQ(content.row(0)[5], "-1,50 €");
    EXPECT_EQ(content.row(1)[4], "123,46 €");
    // -1,50 plus the shown 123,46, not the stored 123.4567.
    EXPECT_EQ(content.row(1)[5], "121,96 €");
    // 0.0005 shows as 0,00 and adds nothing to the balance.
    EXPECT_EQ(content.row(2)[5], "121,96 €");
}

TEST_F(LogGridTest, BalancePastTheCurrencyRangeStaysEmpty)
{
    // Dividing and multiplying again cuts the largest raw value down to a whole amount,
    // 922,337,203,685,477.00, so rounding to cents cannot disturb the sums.
    const std::int64_t most = std::numeric_limits<std::int64_t>::max() / 10000 * 10000;
    // The second record would bring the balance to ...478.00, past the largest value; the refund
    // of 3.00 would bring it back to ...475.00.
    LogGridContent content = LayOutLogGrid({record("Forum", most - 10000), record("Forum", 20000),
                                            record("Refund", -30000), record("Forum", 10000)},
                                           true, CurrencyFormat::us());
    ASSERT_EQ(content.records(), 4);
    EXPECT_EQ(content.row(0)[5], "$922,337,203,685,476.00");
    EXPECT_EQ(content.row(1)[4], "$2.00");
    // Once past the range the balance stays empty, even where the sum would come back into it.
    for (std::size_t i : {1u, 2u, 3u})
        EXPECT_EQ(content.row(i)[5], "") << i;
    // Only the balance goes blank; the amounts are still shown.
    EXPECT_EQ(content.row(3)[4], "$1.00");
}

TEST_F(LogGridTest, UnreadableLogIsAFailureNamingIt)
{
    // A folder under the log's name makes reading fail whatever the user's file permissions.
    std::filesystem::create_directory(folder.path() / "Broken.lg4");
    shown.LogFile = "Broken.lg4";
    Expected<LogGridContent> content = ReadLogGrid(context, shown, CurrencyFormat::us());
    ASSERT_FALSE(content.ok());
    EXPECT_NE(content.message().find("Broken.lg4"), std::string::npos) << content.message();
}

TEST(LogCopyText, NumbersEveryRowAndEndsWithoutLineBreak)
{
    // Rows 2 and 3, columns 1 and 2 selected.
    const std::string text = LogCopyText(
        {"2", "3"}, {{"Description 2", "Mon-01/15/96"}, {"Description 3", "Tue-01/16/96"}}, 2);
    // The text opens with a line of one tab per selected column, here two; each row then starts
    // with its number, and line breaks stand only between lines.
    EXPECT_EQ(text, "\t\t\r\n2\tDescription 2\tMon-01/15/96\r\n3\tDescription 3\tTue-01/16/96");
    EXPECT_EQ(LogCopyText({"7"}, {{"$2.50"}}, 1), "\t\r\n7\t$2.50");
}
