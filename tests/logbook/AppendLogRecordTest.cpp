// Tests of AppendLogRecord: stamps, the 0.01 threshold, what it answers, the limit check, failures.
#include "logbook/AppendLogRecord.h"

#include "platform/testing/ChildProcess.h"
#include "tests/logbook/BookingFixture.h"

#include <filesystem>

using namespace tollmark;

namespace {

// Books one entry at a time through AppendLogRecord into a temporary program folder, then checks
// the answer, the bytes of the log and what the user was told. The fixture hooks the real limit
// check to a recording gauge, so a value in gauge.offered is the sign that a booking led to a
// check. Settings, clock and folder contents have to be in place before book() is called, since
// the booking and its check work on them at once. The last test books in a child process, whose
// files outlive it but whose memory does not.
class AppendLogRecordTest : public BookingFixture
{
protected:
    BookingOutcome book(const std::string &description, std::int64_t raw)
    {
        // The whole answer is kept, not just the outcome, so that a test can look at the record
        // and the reason afterwards. Each call replaces the one before.
        last = AppendLogRecord(context, description, Currency::fromRaw(raw));
        return last.outcome;
    }
    Booking last;
};

} // namespace

TEST_F(AppendLogRecordTest, FirstBookingCreatesTheLogWithOneRecord)
{
    clock.set(DateTime::fromFields(1996, 1, 15, 17, 5, 42));
    book("Executive News Service", 25000);
    // One record of 70 bytes: the stamps tagged with their lengths 12 and 5, the amount 2.50.
    std::string b = logBytes();
    // An assertion, because the substr calls below throw when their start lies beyond the end of a
    // shorter log.
    ASSERT_EQ(b.size(), 70u);
    // 25000 is 0x61A8, stored lowest byte first in the eight bytes after the 30 of the
    // description. The explicit length keeps the zero bytes, at which a plain literal would end.
    EXPECT_EQ(b.substr(30, 8), std::string("\xA8\x61\x00\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(b.substr(38, 4), std::string("\x08\x00\x0C\x00", 4));
    EXPECT_EQ(b.substr(54, 4), std::string("\x08\x00\x05\x00", 4));
    LogRecordBytes expected = encodeLogRecord(last.record);
    EXPECT_EQ(b, std::string(expected.data(), expected.size()));
    // The booking answers what was booked.
    EXPECT_EQ(last.outcome, BookingOutcome::Written);
    // The description comes back filled with blanks to 30 characters, and the 42 seconds of the
    // clock are dropped.
    EXPECT_EQ(last.record, (LogRecord{"Executive News Service        ", Currency::fromRaw(25000),
                                      "Mon-01/15/96", "17:05"}));
}

TEST_F(AppendLogRecordTest, OnlyAmountsFromOneHundredthAreWrittenAndSmallerOnesAreAnswered)
{
    settings.MeterLimit = Currency::fromRaw(1000000); // 100.00
    struct Case
    {
        std::int64_t raw;
        bool written;
    } cases[] = {{100, true},     {99, false}, {0, false},
                 {-50000, false}, {1, false},  {1000000, true}};
    std::size_t records = 0;
    for (const Case &c : cases) {
        gauge.offered.clear();
        EXPECT_EQ(book("Terminal Mode (+)", c.raw),
                  c.written ? BookingOutcome::Written : BookingOutcome::BelowMinimum)
            << c.raw;
        records += c.written ? 1 : 0;
        EXPECT_EQ(logBytes().size(), 70 * records) << c.raw;
        // Even a zero or negative amount that was not written comes back unchanged in the answer.
        EXPECT_EQ(last.record.Amount, Currency::fromRaw(c.raw)) << c.raw;
        // The limit check runs whether or not anything was written.
        EXPECT_EQ(gauge.offered.size(), 1u) << c.raw;
    }
    // The log holds 100 + 1000000 raw, or 100.01 against a limit of 100.00. That comes to 100 as a
    // whole percentage, which fills the gauge but brings no message.
    EXPECT_EQ(gauge.fill, 100);
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(AppendLogRecordTest, LimitCheckRunsAfterEveryBookingButTheMonthlyFee)
{
    settings.MeterLimit = Currency::fromRaw(100000); // 10.00
    // Trailing blanks do not hide the fee, while the one extra letter of "Monthly Basic Fees"
    // below makes it an ordinary booking.
    for (const char *fee : {"Monthly Basic Fee", "Monthly Basic Fee      "}) {
        book(fee, 89500);
        EXPECT_TRUE(gauge.offered.empty()) << fee;
    }
    book("Monthly Basic Fees", 100);
    // The fees were written although they were not checked: 8.95 + 8.95 + 0.01 is 17.91 of 10.00,
    // so 179 is offered first, then 100.
    EXPECT_EQ(gauge.offered, (std::vector<int>{179, 100}));
    EXPECT_EQ(gauge.fill, 100);
    EXPECT_EQ(dialogs.messages(), std::vector<std::string>{"Meter Maximum has been reached"});
}

TEST_F(AppendLogRecordTest, BooksIntoTheCurrentLogWhileTheWindowShowsAnArchive)
{
    folder.write("15Jan96.lg4", "");
    shown.LogFile = (folder.path() / "15JAN96.LG4").string();
    settings.MeterLimit = Currency::fromRaw(100000);
    // Totalling the current log would give 5.00 of 10.00 and a gauge at 50, which tells the two
    // logs apart.
    book("CB Simulator", 50000);
    EXPECT_EQ(logBytes().size(), 70u);
    EXPECT_EQ(folder.read("15Jan96.lg4"), "");
    // The check totals the log the window shows: the empty archive.
    EXPECT_EQ(gauge.fill, 0);
}

TEST_F(AppendLogRecordTest, UnwritableLogIsReportedAndTheProgramGoesOn)
{
    // A folder of that name makes the write fail for root as well, so no child process is needed
    // here.
    std::filesystem::create_directory(folder.path() / "Tally.lg4");
    settings.MeterLimit = Currency::fromRaw(100000);
    EXPECT_EQ(book("Prime-Time Basic Charges", 25000), BookingOutcome::NotWritten);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(
        dialogs.shown[0].text,
        "The log book could not be written.\n" + (folder.path() / "Tally.lg4").string() +
            ": Is a directory\nThe entry \"Prime-Time Basic Charges\" of $2.50 was not booked.");
    EXPECT_EQ(dialogs.shown[0].style, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(dialogs.shown[0].title, "Tollmark4");
    EXPECT_EQ(last.reason, (folder.path() / "Tally.lg4").string() + ": Is a directory");
    // Nothing changed, so no limit check (and no second message).
    EXPECT_TRUE(gauge.offered.empty());
}

// As root every file is writable, so the refusal of a read-only folder and a read-only log is
// played by a child process that gives up root first.
TEST_F(AppendLogRecordTest, ReadOnlyLogKeepsItsRecordsAndSaysWhy)
{
    LogRecord existing{fixedDescription("Monthly Basic Fee"), Currency::fromRaw(89500),
                       "Mon-01/01/96", "09:00"};
    ASSERT_TRUE(currentLog().append(existing).ok());
    const std::string before = logBytes();
    std::filesystem::permissions(folder.path() / "Tally.lg4", std::filesystem::perms(0444));
    std::filesystem::path readOnlyFolder = folder.path() / "ro";
    std::filesystem::create_directory(readOnlyFolder);
    std::filesystem::permissions(readOnlyFolder, std::filesystem::perms(0555));
    // The child runs under another user and must be able to enter the folder, or the refusal would
    // come from the path and not from the log.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));

    // Checks that fail in the child would not reach this process, so the exit code carries the
    // result: 10 for root not given up, 11 for the file, 12 for the folder.
    int code = exitCodeOfChild([&] {
        if (!becomeOrdinaryUser())
            return 10;
        book("Prime-Time Basic Charges", 25000);
        bool fileRefused =
            dialogs.shown.size() == 1 &&
            dialogs.shown[0].text.find("Tally.lg4: Permission denied") != std::string::npos;
        // Here no log exists yet, so this booking is refused at creating one. The change stays in
        // the child's copy of the fixture.
        programs.programDirectory = readOnlyFolder.string();
        book("Non-Prime Basic Charges", 25000);
        bool folderRefused =
            dialogs.shown.size() == 2 &&
            dialogs.shown[1].text.find("ro/Tally.lg4: Permission denied") != std::string::npos;
        return fileRefused ? (folderRefused ? 0 : 12) : 11;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(logBytes(), before);
    EXPECT_FALSE(std::filesystem::exists(readOnlyFolder / "Tally.lg4"));
}
