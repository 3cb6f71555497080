// Tests of file-name resolution without regard to case.
#include "platform/FileNames.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

using namespace tollmark;

TEST(FileNames, OneFileUnderEverySpelling)
{
    // The names on disk are compared without regard to case, and the answer carries the spelling
    // found there, so all three requests lead to the one existing file.
    TestFolder folder;
    folder.write("Tally.lg4", "x");
    for (const char *spelling : {"Tally.lg4", "TALLY.LG4", "tally.lg4"})
        EXPECT_EQ(resolveFileName(folder.path(), spelling), folder.path() / "Tally.lg4")
            << spelling;
}

TEST(FileNames, NewFilesKeepTheSpellingAsked)
{
    TestFolder folder;
    EXPECT_EQ(resolveFileName(folder.path(), "Tally.lg4"), folder.path() / "Tally.lg4");
    // Both kinds of slash separate components, and a component that matches nothing on disk is
    // appended as typed.
    EXPECT_EQ(resolveFileName(folder.path(), "NEW\\Sub/x.txt"),
              folder.path() / "NEW" / "Sub" / "x.txt");
}

TEST(FileNames, BackslashesAndFoldersMatchToo)
{
    TestFolder folder;
    folder.write("Archive/15Jan96.lg4", "x");
    EXPECT_EQ(resolveFileName(folder.path(), "ARCHIVE\\15JAN96.LG4"),
              folder.path() / "Archive" / "15Jan96.lg4");
    // An absolute name leaves the base folder out of account, so "/nowhere" need not exist, yet
    // its components are still matched without case.
    EXPECT_EQ(resolveFileName("/nowhere", (folder.path() / "archive/15jan96.LG4").string()),
              folder.path() / "Archive" / "15Jan96.lg4");
    EXPECT_EQ(lastComponent("C:\\DATA\\JAN.TXT"), "JAN.TXT");
    EXPECT_EQ(lastComponent("/tmp/x/JAN.TXT"), "JAN.TXT");
    EXPECT_EQ(lastComponent("JAN.TXT"), "JAN.TXT");
}

TEST(FileNames, ExactSpellingWinsOverOthers)
{
    TestFolder folder;
    folder.write("tally.lg4", "a");
    // This needs a file system that tells case apart, since two files must exist for the exact one
    // to be preferred.
    folder.write("TALLY.LG4", "b");
    EXPECT_EQ(resolveFileName(folder.path(), "TALLY.LG4"), folder.path() / "TALLY.LG4");
    EXPECT_EQ(resolveFileName(folder.path(), "tally.lg4"), folder.path() / "tally.lg4");
}
