// Tests of CheckMeterLimit: the gauge percentage, its refusals and the limit message.
#include "meter/CheckMeterLimit.h"

#include "logbook/AppendLogRecord.h"
#include "logbook/LogRecordCodec.h"
#include "tests/logbook/BookingFixture.h"

#include <filesystem>
#include <limits>
#include <vector>

using namespace tollmark;

namespace {

class CheckMeterLimitTest : public BookingFixture
{
protected:
    // A log of one record per amount, named as LogFile names it.
    void writeLog(std::initializer_list<std::int64_t> raws)
    {
        std::filesystem::remove(folder.path() / "Tally.lg4");
        for (std::int64_t raw : raws)
            ASSERT_TRUE(currentLog().append(record("charge", raw)).ok());
    }
    void check() { CheckMeterLimit(context, settings, shown, gauge); }
};

} // namespace

TEST_F(CheckMeterLimitTest, GaugeFollowsTheTotalAndWarnsAboveTheLimit)
{
    struct Case
    {
        std::int64_t limit;
        std::initializer_list<std::int64_t> amounts;
        int gauge;
        bool message;
        std::vector<int> offered; // what the gauge was asked to show
    } cases[] = {
        {1000000, {500000}, 50, false, {50}},
        {1000000, {1000000}, 100, false, {100}},
        {1000000, {1000000, 5000}, 100, false, {100}},      // 100.5 % rounds to the even 100
        {1000000, {1000000, 6000}, 100, true, {101, 100}},  // 100.6 % is 101
        {1000000, {250000, 250000, 5000}, 50, false, {50}}, // 50.5 % rounds to 50
        {1000000, {1000000 * 400}, 100, true, {100}},       // 40000 %: beyond a 16-bit integer
        {10000, {3276700}, 100, true, {32767, 100}},        // 32767 % still fits 16 bits
        {1000000, {1000000, -1000000}, 0, false, {0}},
        {1000000, {100000, -200000}, 0, false, {0}}, // below zero: nothing of the limit is used
        {1000000, {}, 0, false, {0}},
    };
    for (const Case &c : cases) {
        writeLog(c.amounts);
        settings.MeterLimit = Currency::fromRaw(c.limit);
        gauge.fill = -1;
        gauge.offered.clear();
        dialogs.shown.clear();
        dialogs.notified.clear();
        check();
        EXPECT_EQ(gauge.fill, c.gauge) << c.limit << " " << c.amounts.size();
        EXPECT_EQ(gauge.offered, c.offered) << c.limit << " " << c.amounts.size();
        if (c.message) {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_EQ(dialogs.shown[0].text, "Meter Maximum has been reached");
            EXPECT_EQ(dialogs.shown[0].style, MB_OK);
            EXPECT_EQ(dialogs.shown[0].title, "Tollmark4");
            // Told beside the windows too, for a user in another program.
            EXPECT_EQ(dialogs.notified, std::vector<std::string>{"Meter Maximum has been reached"});
        } else {
            EXPECT_TRUE(dialogs.shown.empty());
            EXPECT_TRUE(dialogs.notified.empty());
        }
    }
}

TEST_F(CheckMeterLimitTest, LimitZeroChecksNothing)
{
    writeLog({5000000});
    gauge.fill = 42;
    check();
    EXPECT_EQ(gauge.fill, 42);
    EXPECT_TRUE(gauge.offered.empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(CheckMeterLimitTest, TotalsTheLogLogFileNames)
{
    settings.MeterLimit = Currency::fromRaw(1000000);
    folder.write("Archive/Jan96.lg4", "");
    ASSERT_TRUE(LogBook(folder.path(), "Archive/Jan96.lg4").append(record("old", 250000)).ok());
    writeLog({750000});

    shown.LogFile = "TALLY.LG4";
    check();
    EXPECT_EQ(gauge.fill, 75);
    shown.LogFile = "ARCHIVE\\JAN96.LG4";
    check();
    EXPECT_EQ(gauge.fill, 25);
}

// The current log has one name whatever spelling names it: a missing one is made as "Tally.lg4",
// where the next booking goes, and of two files that differ in case only the check totals the one
// bookings go to, "Tally.lg4" (here $0.19 beside a stray $200 "tally.lg4", against a limit of $50).
TEST_F(CheckMeterLimitTest, EverySpellingOfTheCurrentLogTotalsTheBookBookingsGoTo)
{
    settings.MeterLimit = Currency::fromRaw(500000);
    for (const char *spelling : {"tally.lg4", "TALLY.LG4", "Tally.lg4"}) {
        SCOPED_TRACE(spelling);
        for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
            std::filesystem::remove(entry.path());
        shown.LogFile = spelling;
        check();
        (void)AppendLogRecord(context, "Stock Quotes +", Currency::fromRaw(1900));
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"Tally.lg4"});

        const LogRecordBytes stray = encodeLogRecord(record("old", 2000000));
        folder.write("tally.lg4", std::string(stray.data(), stray.size()));
        gauge.fill = -1;
        dialogs.shown.clear();
        check();
        EXPECT_EQ(gauge.fill, 0);
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

// A total beyond the currency range (entries typed by hand) is no failure to read: it is told once,
// counts as the largest amount (past the limit) or as below zero, and is told again only after the
// total was back within the range.
TEST_F(CheckMeterLimitTest, ATotalBeyondTheCurrencyRangeIsToldOnce)
{
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    settings.MeterLimit = Currency::fromRaw(500000);
    const std::string beyond = "The amounts in the log book " +
                               (folder.path() / "Tally.lg4").string() +
                               " add up to a total beyond what the currency holds (";
    struct Step
    {
        std::initializer_list<std::int64_t> amounts;
        int gauge;
        std::vector<std::string> told; // beginnings of the messages shown
    } steps[] = {
        {{most, 10000}, 100, {beyond + "above", "Meter Maximum has been reached"}},
        {{most, 20000}, 100, {"Meter Maximum has been reached"}},
        {{most, 20000, -30000}, 100, {"Meter Maximum has been reached"}},
        {{-most, -20000, -30000}, 0, {beyond + "below"}},
        {{10000}, 2, {}},
        {{most, most}, 100, {beyond + "above", "Meter Maximum has been reached"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.amounts.size());
        writeLog(step.amounts);
        dialogs.shown.clear();
        check();
        EXPECT_EQ(gauge.fill, step.gauge);
        ASSERT_EQ(dialogs.messages().size(), step.told.size());
        for (std::size_t i = 0; i < step.told.size(); ++i)
            EXPECT_EQ(dialogs.messages()[i].rfind(step.told[i], 0), 0u) << dialogs.messages()[i];
    }
}

TEST_F(CheckMeterLimitTest, UnreadableLogIsReportedAndTheGaugeKept)
{
    settings.MeterLimit = Currency::fromRaw(1000000);
    std::filesystem::create_directory(folder.path() / "Tally.lg4");
    gauge.fill = 30;
    check();
    EXPECT_EQ(gauge.fill, 30);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "The log book could not be read.\n" +
                                         (folder.path() / "Tally.lg4").string() +
                                         ": Is a directory");
    EXPECT_EQ(dialogs.shown[0].style, MB_OK | MB_ICONSTOP);
}
