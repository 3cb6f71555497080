// Tests of whole-file reads and replacement: only regular files are read, scratch files are made
// exclusively and never through a link, permissions are kept, failures leave the old file, moves
// cross file systems.
#include "platform/AtomicFile.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace tollmark;

namespace {

std::vector<std::string> namesIn(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (auto &e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(AtomicFile, ReadsOnlyRegularFiles)
{
    TestFolder folder;
    folder.write("plain", "I am a file");
    std::filesystem::create_symlink(folder.path() / "plain", folder.path() / "link");
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder.path() / "zero");
    std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "dangling");
    std::filesystem::create_directory(folder.path() / "folder");

    EXPECT_EQ(readWholeFile(folder.path() / "plain").valueOr("?"), "I am a file");
    EXPECT_EQ(readWholeFile(folder.path() / "link").valueOr("?"), "I am a file");
    EXPECT_EQ(readWholeFile("/proc/self/status").valueOr("").substr(0, 5), "Name:");

    struct Case
    {
        const char *name;
        const char *reason;
    } refused[] = {{"fifo", "Not a regular file (a FIFO)"},
                   {"zero", "Not a regular file (a character device)"},
                   {"folder", "Is a directory"},
                   {"dangling", "No such file or directory"},
                   {"missing", "No such file or directory"}};
    for (const Case &c : refused) {
        const std::filesystem::path p = folder.path() / c.name;
        Expected<std::string> read = readWholeFile(p);
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.message(), p.string() + ": " + c.reason);
    }
    // Only a missing file is told apart as nothing; every other refusal stays a failure.
    Expected<std::optional<std::string>> missing = readFileIfPresent(folder.path() / "missing");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);
    EXPECT_FALSE(readFileIfPresent(folder.path() / "fifo"));
    EXPECT_EQ(readFileIfPresent(folder.path() / "plain")->value_or("?"), "I am a file");

    Expected<std::string> big = readWholeFile(folder.path() / "plain", 5);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.message(), (folder.path() / "plain").string() + ": larger than 5 bytes");
    EXPECT_TRUE(readWholeFile(folder.path() / "plain", 11));
}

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
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"a.ini"});
}

// A file that did not exist gets what any new file gets under the user's umask; the scratch file's
// own narrow mode is not left on it.
TEST(AtomicFile, ANewFileGetsThePermissionsOfAnyNewFile)
{
    for (mode_t mask : {022, 027, 077, 002}) {
        SCOPED_TRACE(mask);
        TestFolder folder;
        const mode_t old = ::umask(mask);
        const Status s = replaceFileAtomically(folder.path() / "export.txt", "text");
        ::umask(old);
        ASSERT_TRUE(s.ok()) << s.message();
        struct stat st;
        ASSERT_EQ(::stat((folder.path() / "export.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
    }
}

// What a killed write or a hostile user can leave under the scratch file's name: the next write
// takes the name over, leaves nothing behind and writes through no link.
TEST(AtomicFile, WhatHoldsTheScratchNameIsReplacedNeverFollowed)
{
    enum class Planted
    {
        Leftover,
        LinkToVictim,
        DanglingLink
    };
    for (Planted planted : {Planted::Leftover, Planted::LinkToVictim, Planted::DanglingLink}) {
        TestFolder folder;
        folder.write("a.ini", "old");
        folder.write("victim", "precious");
        const std::filesystem::path scratch = scratchFileFor(folder.path() / "a.ini");
        EXPECT_EQ(scratch, folder.path() / ".a.ini.tollmark-tmp");
        switch (planted) {
        case Planted::Leftover:
            folder.write(".a.ini.tollmark-tmp", "half a fi");
            break;
        case Planted::LinkToVictim:
            std::filesystem::create_symlink(folder.path() / "victim", scratch);
            break;
        case Planted::DanglingLink:
            std::filesystem::create_symlink(folder.path() / "created-by-link", scratch);
            break;
        }
        ASSERT_TRUE(replaceFileAtomically(folder.path() / "a.ini", "new").ok());
        EXPECT_EQ(folder.read("a.ini"), "new");
        EXPECT_FALSE(std::filesystem::is_symlink(folder.path() / "a.ini"));
        EXPECT_EQ(folder.read("victim"), "precious");
        EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"a.ini", "victim"}));

        // The same for a scratch file of a fixed name, as the log book's removal uses.
        folder.write("victim2", "precious too");
        std::filesystem::create_symlink(folder.path() / "victim2", folder.path() / "temp.inf");
        ASSERT_TRUE(writeScratchFile(folder.path() / "temp.inf", "scratch", 0640).ok());
        EXPECT_EQ(folder.read("temp.inf"), "scratch");
        EXPECT_FALSE(std::filesystem::is_symlink(folder.path() / "temp.inf"));
        EXPECT_EQ(folder.read("victim2"), "precious too");
        struct stat st;
        ASSERT_EQ(::stat((folder.path() / "temp.inf").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
}

TEST(AtomicFile, FailureNamesTheFileAndKeepsIt)
{
    TestFolder folder;
    folder.write("blocker", "I am a file");
    Status s = replaceFileAtomically(folder.path() / "blocker" / "x.ini", "new");
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("x.ini"), std::string::npos) << s.message();
    EXPECT_EQ(folder.read("blocker"), "I am a file");

    // A folder in the scratch file's place is not removed.
    std::filesystem::create_directories(folder.path() / "temp.inf" / "inside");
    Status scratch = writeScratchFile(folder.path() / "temp.inf", "x");
    EXPECT_FALSE(scratch);
    EXPECT_EQ(scratch.message(), (folder.path() / "temp.inf").string() + ": Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "temp.inf" / "inside"));
}

TEST(AtomicFile, ContentWrittenInPiecesAppearsWholeOrNotAtAll)
{
    TestFolder folder;
    folder.write("a.txt", "old");
    // Two pieces and then a failure of the writer's own: the old file stays, nothing is left.
    const auto failing = [](const std::function<Status(std::string_view)> &write) {
        if (Status s = write("new "); !s)
            return s;
        if (Status s = write("part"); !s)
            return s;
        return Status::failure("out of range");
    };
    EXPECT_EQ(replaceFileAtomically(folder.path() / "a.txt", failing).message(), "out of range");
    EXPECT_EQ(folder.read("a.txt"), "old");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"a.txt"});

    const auto whole = [](const std::function<Status(std::string_view)> &write) {
        for (std::string_view piece : {"new ", "whole ", "file"})
            if (Status s = write(piece); !s)
                return s;
        return Status::success();
    };
    EXPECT_TRUE(replaceFileAtomically(folder.path() / "a.txt", whole));
    EXPECT_EQ(folder.read("a.txt"), "new whole file");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"a.txt"});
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
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"target"});
}

// The clean-up takes the program's own scratch names only: hidden files marked as its scratch
// files (links among them, never what they lead to) and the names it is given, in any case; a
// user's files that look alike and a folder of such a name stay.
TEST(AtomicFile, LeftoversGoAndLookalikesStay)
{
    TestFolder folder;
    folder.write("victim", "precious");
    const std::vector<std::string> ours = {".Tollmark.Ini.tollmark-tmp", ".TALLY.txt.tollmark-tmp",
                                           "temp.inf", "TEMP.INF"};
    const std::vector<std::string> users = {
        ".notes.tmp",    ".TALLY.txt.tmp", "temp.txt", "Tally.tollmark-tmp",
        ".tollmark-tmp", "temp.inf.bak",   "victim"};
    for (const std::string &name : ours)
        folder.write(name, "left");
    for (const std::string &name : users)
        if (name != "victim")
            folder.write(name, "mine");
    std::filesystem::create_symlink(folder.path() / "victim",
                                    folder.path() / ".a.lg4.tollmark-tmp");
    std::filesystem::create_directories(folder.path() / ".b.tollmark-tmp" / "inside");

    std::vector<std::filesystem::path> removed =
        removeScratchLeftovers(folder.path(), {"temp.inf"});
    std::sort(removed.begin(), removed.end());
    std::vector<std::filesystem::path> expected;
    for (const std::string &name : ours)
        expected.push_back(folder.path() / name);
    expected.push_back(folder.path() / ".a.lg4.tollmark-tmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const std::string &name : users)
        EXPECT_TRUE(std::filesystem::exists(folder.path() / name)) << name;
    EXPECT_EQ(folder.read("victim"), "precious");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / ".b.tollmark-tmp" / "inside"));
    EXPECT_TRUE(removeScratchLeftovers(folder.path(), {}).empty());
}
