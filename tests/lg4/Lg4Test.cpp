// Tests of the lg4 tool: the printed table, the check's findings and its exit status.
#include "tools/lg4/Lg4.h"

#include "logbook/LogRecordCodec.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tollmark;

namespace {

std::string bytesOf(const LogRecord &r)
{
    LogRecordBytes b = encodeLogRecord(r);
    return std::string(b.data(), b.size());
}

struct ToolRun
{
    int status;
    std::string out, err;
};

ToolRun lg4(std::vector<std::string> args)
{
    std::ostringstream out, err;
    int status = runLg4(args, out, err);
    return {status, out.str(), err.str()};
}

const std::string Two =
    bytesOf({"Monthly Basic Fee", Currency::fromRaw(89500), "Mon-01/15/96", "10:00"}) +
    bytesOf({"Gebühr \x1b[2J", Currency::fromRaw(-1), "Tue-01/16/96", "17:05"});

} // namespace

TEST(Lg4, PrintsEveryRecordWithFourPlacesAndARunningTotal)
{
    TestFolder folder;
    folder.write("Tally.lg4", Two + "xy");
    ToolRun r = lg4({"print", (folder.path() / "TALLY.LG4").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(
        r.out,
        (folder.path() / "Tally.lg4").string() +
            ": 2 records\n"
            "    No  Description                     Day           Time             Amount         "
            "    Total\n"
            "     1  Monthly Basic Fee               Mon-01/15/96  10:00            8.9500         "
            "   8.9500\n"
            "     2  Gebühr ?[2J                     Tue-01/16/96  17:05           -0.0001         "
            "   8.9499\n"
            "trailing fragment of 2 bytes: not a record, the next record appended overwrites it\n");
    EXPECT_EQ(fourPlaces(Currency::fromRaw(std::numeric_limits<std::int64_t>::min())),
              "-922337203685477.5808");
    EXPECT_EQ(fourPlaces(Currency()), "0.0000");
}

TEST(Lg4, CheckFindsBadStampsAndFragments)
{
    TestFolder folder;
    folder.write("clean.lg4", Two);
    ToolRun clean = lg4({"check", (folder.path() / "clean.lg4").string()});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out,
              (folder.path() / "clean.lg4").string() + ": 2 records, 140 bytes\nno faults\n");

    std::string bad = Two + bytesOf({"x", Currency::fromRaw(1), "Mon-13/15/96", "10:00"}) + Two;
    bad[70 + 40] = '\xFF'; // record 2: day length 0x..FF
    bad[70 + 41] = '\xFF';
    bad[210 + 38] = 3; // record 4: day tag 3
    folder.write("bad.lg4", bad + std::string(40, 'F'));
    ToolRun r = lg4({"check", (folder.path() / "bad.lg4").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              (folder.path() / "bad.lg4").string() +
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

TEST(Lg4, MissingFilesAndBadUsageExitWithAMessage)
{
    TestFolder folder;
    ToolRun missing = lg4({"check", (folder.path() / "none.lg4").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err,
              "lg4: " + (folder.path() / "none.lg4").string() + ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "none.lg4"));
    ToolRun directory = lg4({"print", folder.str()});
    EXPECT_EQ(directory.status, 2);
    EXPECT_EQ(directory.err, "lg4: " + folder.str() + ": Is a directory\n");
    for (auto args :
         std::vector<std::vector<std::string>>{{}, {"print"}, {"show", "x"}, {"print", "a", "b"}}) {
        ToolRun r = lg4(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: lg4 print FILE"), std::string::npos);
    }
}
