// Tests of whole-file replacement: permissions kept, failures leave the old file, moves across file
// systems.
#include "platform/AtomicFile.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tollmark;

TEST(AtomicFile, ReplaceKeepsPermissionsAndLeavesNoScratchFile)
{
    TestFolder folder;
    folder.write("a.ini", "old");
    ::chmod((folder.path() / "a.ini").c_str(), 0640);
    ASSERT_TRUE(replaceFileAtomically(folder.path() / "a.ini", "new").ok());
    EXPECT_EQ(folder.read("a.ini"), "new");
    struct stat st;
    ASSERT_EQ(::stat((folder.path() / "a.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int entries = 0;
    for (auto &e : std::filesystem::directory_iterator(folder.path()))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST(AtomicFile, FailureNamesTheFileAndKeepsIt)
{
    TestFolder folder;
    folder.write("blocker", "I am a file");
    Status s = replaceFileAtomically(folder.path() / "blocker" / "x.ini", "new");
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("x.ini"), std::string::npos) << s.message();
    EXPECT_EQ(folder.read("blocker"), "I am a file");
    std::string error;
    EXPECT_FALSE(readWholeFile(folder.path() / "missing", &error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(*readWholeFile(folder.path() / "blocker"), "I am a file");
}

TEST(AtomicFile, MoveOverWithinAndAcrossFileSystems)
{
    TestFolder folder;
    folder.write("scratch", "fresh");
    folder.write("target", "stale");
    ASSERT_TRUE(moveFileOver(folder.path() / "scratch", folder.path() / "target").ok());
    EXPECT_EQ(folder.read("target"), "fresh");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "scratch"));

    // /dev/shm is a separate file system on most machines; where it is not, the rename path ran.
    std::filesystem::path shm = "/dev/shm";
    struct stat a, b;
    if (::stat(shm.c_str(), &a) != 0 || ::stat(folder.path().c_str(), &b) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system to move across";
    std::filesystem::path other = shm / ("tollmark-move-" + folder.path().filename().string());
    {
        FILE *f = std::fopen(other.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("from afar", f);
        std::fclose(f);
    }
    ASSERT_TRUE(moveFileOver(other, folder.path() / "target").ok());
    EXPECT_EQ(folder.read("target"), "from afar");
    EXPECT_FALSE(std::filesystem::exists(other));
}
