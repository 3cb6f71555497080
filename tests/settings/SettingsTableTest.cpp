// Tests of the settings table and the formats of the stored values.
#include "settings/SettingsTable.h"

#include <gtest/gtest.h>

using namespace tollmark;

// Pins the table of settings and the text forms in which their values are stored. The first test
// walks the rows by index, so the order of the table is part of the contract, then writes through
// the member pointers that findSetting hands out. The second feeds each format function and its
// parser good and bad text.
TEST(SettingsTable, KeysInReadingOrderWithSectionsAndDefaults)
{
    // The position decides the section: rows 0 to 8 follow RateSection, the later ones stay in
    // Startup.
    const char *keys[] = {
        "Extended-Rate", "Premium-Rate",      "CB-Rate",       "News-Rate",   "Special-Rate",
        "Basic-Prime",   "Basic-off",         "Network-Prime", "Network-off", "Meter-Limit",
        "Start-OPT",     "Go-Command",        "PortID",        "WindowsPath", "WinCimPath",
        "TimerXY",       "Monthly-Basic-Rate"};
    Settings settings;
    settings.RateSection = "Evening";
    const auto &table = settingsTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i].key, keys[i]);
        EXPECT_EQ(table[i].sectionName(settings), i < 9 ? "Evening" : "Startup") << keys[i];
        // Row 16, the monthly rate, is an amount too, but its default is empty and not 0.
        bool amount = i < 10 || i == 16;
        EXPECT_EQ(table[i].type == SettingDefinition::Type::Amount, amount) << keys[i];
        EXPECT_STREQ(table[i].defaultValue, (i < 10) ? "0" : "") << keys[i];
    }
    // Each row reaches its own variable.
    settings.*std::get<Currency Settings::*>(findSetting("Network-off")->member) =
        Currency::fromRaw(7);
    EXPECT_EQ(settings.NetworkOff.raw(), 7);
    // The key is found whatever its case.
    settings.*std::get<std::string Settings::*>(findSetting("TIMERXY")->member) = "1|2";
    EXPECT_EQ(settings.TimerXY, "1|2");
    EXPECT_EQ(findSetting("nope"), nullptr);
}

TEST(SettingsTable, ValueFormats)
{
    EXPECT_EQ(formatAmountSetting(*Currency::parse("12.35")), "12.35");
    EXPECT_EQ(formatAmountSetting(Currency()), "0");
    EXPECT_EQ(formatTimerXY(10350, 8400), "10350|8400");
    EXPECT_EQ(parseTimerXY("4800|3600"), std::make_pair(4800, 3600));
    EXPECT_EQ(parseTimerXY(" 4800 | -15 "), std::make_pair(4800, -15));
    for (const char *bad : {"", "4800", "a|b", "4800|", "|3600", "1.5|2", "1|2|3", "99999999999|1"})
        EXPECT_FALSE(parseTimerXY(bad)) << bad;
    EXPECT_EQ(formatMonthlyBasicRate(*Currency::parse("8.95"), "Jan"), "8.95\\Jan");
    EXPECT_EQ(formatMonthlyBasicRate(*Currency::parse("10"), ""), "10\\");
    // Raw amounts count ten-thousandths, so 8.95 is 89500.
    EXPECT_EQ(monthlyBasicRateAmount("8.95\\Jan")->raw(), 89500);
    EXPECT_EQ(monthlyBasicRateAmount("10\\")->raw(), 100000);
    EXPECT_FALSE(monthlyBasicRateAmount("8.95"));
    EXPECT_FALSE(monthlyBasicRateAmount(""));
    EXPECT_FALSE(monthlyBasicRateAmount("x\\Jan"));
    // The month after the backslash must match in case too, and an empty one counts as not booked.
    EXPECT_TRUE(monthlyFeeBooked("8.95\\Jan", "Jan"));
    EXPECT_FALSE(monthlyFeeBooked("8.95\\Jan", "Feb"));
    EXPECT_FALSE(monthlyFeeBooked("8.95\\", "Feb"));
    EXPECT_FALSE(monthlyFeeBooked("8.95\\jan", "Jan"));
}
