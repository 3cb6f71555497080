// Tests of the About box's figures on Linux.
#include "platform/linux/LinuxSystemInfo.h"

#include <gtest/gtest.h>

using namespace tollmark;

TEST(LinuxSystemInfo, VersionWordsAndRanges)
{
    LinuxSystemInfo info;
    std::uint32_t v = info.GetVersion();
    EXPECT_EQ(v & 0xFFFF, 0x0A03u); // Windows 3.10
    // The two words order their bytes oppositely: the low word has the major version in its low
    // byte, this one in its high byte.
    std::uint32_t dos = v >> 16;
    EXPECT_GT(dos >> 8, 0u); // a kernel major version
    EXPECT_LE(dos & 0xFF, 99u);
    EXPECT_GT(info.GetFreeSpace(0), 0u);
    int res = info.GetFreeSystemResources(0);
    EXPECT_GE(res, 0);
    EXPECT_LE(res, 100);
}

TEST(LinuxSystemInfo, Conversions)
{
    EXPECT_EQ(LinuxSystemInfo::dosWordFor("6.1.0-18-amd64"), 0x0601);
    EXPECT_EQ(LinuxSystemInfo::dosWordFor("5.10.0"), 0x050A);
    EXPECT_EQ(LinuxSystemInfo::dosWordFor("4.250"), 0x0463); // minor capped at 99
    // The major number has one byte, so 300 saturates at 255 (0xFF) instead of wrapping to 44.
    EXPECT_EQ(LinuxSystemInfo::dosWordFor("300.1"), 0xFF01);
    EXPECT_EQ(LinuxSystemInfo::dosWordFor("6"), 0x0600);
    EXPECT_EQ(LinuxSystemInfo::dosWordFor("linux"), 0);
    EXPECT_EQ(LinuxSystemInfo::freeBytesFrom("MemTotal: 100 kB\nMemAvailable:    2048 kB\n"),
              2048u * 1024u);
    // 99999999 kB is about 102 billion bytes, past 32 bits, so the result saturates.
    EXPECT_EQ(LinuxSystemInfo::freeBytesFrom("MemAvailable: 99999999 kB\n"), 0xFFFFFFFFu);
    EXPECT_EQ(LinuxSystemInfo::freeBytesFrom("nothing"), 0u);
    // Used comes first, then the limit: 1014 of 1024 left is 99.02 percent, given as 99.
    EXPECT_EQ(LinuxSystemInfo::percentFree(10, 1024), 99);
    EXPECT_EQ(LinuxSystemInfo::percentFree(1024, 1024), 0);
    // A zero limit must yield 0, not a division by zero.
    EXPECT_EQ(LinuxSystemInfo::percentFree(0, 0), 0);
    EXPECT_EQ(LinuxSystemInfo::percentFree(512, 1024), 50);
}
