// Tests of moving a file to a name that must stay free: within a folder, across file systems, and
// by the copy that a move across file systems takes.
#include "platform/MoveWithoutReplacing.h"

#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tollmark;

namespace {

std::set<std::string> namesIn(const std::filesystem::path &folder)
{
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

using Move = Expected<Moved> (*)(const std::filesystem::path &, const std::filesystem::path &);

} // namespace

TEST(MoveWithoutReplacing, MovesToAFreeNameAndRefusesEveryOther)
{
    struct Case
    {
        const char *to;
        bool moved;
        const char *reason; // when refused
    } cases[] = {
        {"15Jan96.lg4", true, ""},
        {"taken.lg4", false, "File exists"},
        {"missing/15Jan96.lg4", false, "No such file or directory"},
    };
    for (Move move : {&moveFileWithoutReplacing, &moveFileByCopy}) {
        for (const Case &c : cases) {
            TestFolder folder;
            const std::string log(70 * 3, 'r');
            folder.write("Tally.lg4", log);
            folder.write("taken.lg4", "kept");
            const Expected<Moved> moved = move(folder.path() / "Tally.lg4", folder.path() / c.to);
            const Status &s = moved.status();
            EXPECT_EQ(s.ok(), c.moved) << c.to << ": " << s.message();
            if (c.moved) {
                EXPECT_EQ(moved->originalKept, "");
                EXPECT_EQ(folder.read(c.to), log);
                EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{c.to, "taken.lg4"}));
            } else {
                EXPECT_EQ(s.message(), (folder.path() / c.to).string() + ": " + c.reason);
                EXPECT_EQ(folder.read("Tally.lg4"), log);
                // No scratch copy is left behind.
                EXPECT_EQ(namesIn(folder.path()),
                          (std::set<std::string>{"Tally.lg4", "taken.lg4"}));
            }
            EXPECT_EQ(folder.read("taken.lg4"), "kept");
        }
    }
}

TEST(MoveWithoutReplacing, MissingOrOddSourceIsRefusedByName)
{
    TestFolder folder;
    std::filesystem::create_directory(folder.path() / "dir.lg4");
    for (Move move : {&moveFileWithoutReplacing, &moveFileByCopy}) {
        Status s = move(folder.path() / "none.lg4", folder.path() / "to.lg4").status();
        EXPECT_EQ(s.message(),
                  (folder.path() / "none.lg4").string() + ": No such file or directory");
        s = move(folder.path() / "dir.lg4", folder.path() / "to.lg4").status();
        EXPECT_FALSE(s.ok());
        EXPECT_NE(s.message().find("dir.lg4"), std::string::npos) << s.message();
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "to.lg4"));
    }
}

// A copy cut short by the end of the process leaves nothing beside its target: no half copy under
// the new name, no hidden full one either. The file-size limit ends the copying process in the
// middle of a write, as a kill would.
TEST(MoveWithoutReplacing, ACopyCutShortLeavesNothingBehind)
{
    TestFolder folder;
    std::filesystem::create_directory(folder.path() / "archive");
    const std::string log(70 * 2000, 'r');
    folder.write("Tally.lg4", log);
    const std::filesystem::path from = folder.path() / "Tally.lg4";
    const std::filesystem::path to = folder.path() / "archive" / "15Jan96.lg4";
    const int code = exitCodeOfChild([&] {
        const rlimit noCore{0, 0};
        const rlimit small{70 * 100, 70 * 100};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::signal(SIGXFSZ, SIG_DFL);
        return moveFileByCopy(from, to).ok() ? 1 : 2;
    });
    EXPECT_EQ(code, -1) << "the copy was not cut short";
    EXPECT_EQ(folder.read("Tally.lg4"), log);
    EXPECT_EQ(namesIn(folder.path() / "archive"), std::set<std::string>{});

    // The next move is not hindered by anything the first one left.
    ASSERT_TRUE(moveFileByCopy(from, to).ok());
    EXPECT_EQ(folder.read("archive/15Jan96.lg4"), log);
    EXPECT_EQ(namesIn(folder.path() / "archive"), std::set<std::string>{"15Jan96.lg4"});
}

// /dev/shm is a memory file system on Debian, another file system than the temporary folder, so
// the move has to copy there.
TEST(MoveWithoutReplacing, AcrossFileSystemsTheSourceGoesOnlyOnceTheCopyIsWhole)
{
    TestFolder folder;
    char pattern[] = "/dev/shm/tollmark-move-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr) << "/dev/shm is needed for this test";
    const std::filesystem::path other(pattern);
    struct stat a, b;
    ASSERT_EQ(::stat(folder.str().c_str(), &a), 0);
    ASSERT_EQ(::stat(other.c_str(), &b), 0);
    EXPECT_NE(a.st_dev, b.st_dev) << "both folders lie on one file system";

    const std::string log(70 * 1000, 'r');
    folder.write("Tally.lg4", log);
    ::chmod((folder.path() / "Tally.lg4").c_str(), 0640);
    ASSERT_TRUE(moveFileWithoutReplacing(folder.path() / "Tally.lg4", other / "15Jan96.lg4").ok());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Tally.lg4"));
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(other / "15Jan96.lg4", ec), log.size());
    EXPECT_EQ(std::filesystem::status(other / "15Jan96.lg4").permissions(),
              std::filesystem::perms(0640));
    EXPECT_EQ(namesIn(other), std::set<std::string>{"15Jan96.lg4"});

    // Back again onto a name that is taken: refused, both files whole.
    folder.write("15Jan96.lg4", "kept");
    Status s =
        moveFileWithoutReplacing(other / "15Jan96.lg4", folder.path() / "15Jan96.lg4").status();
    EXPECT_EQ(s.message(), (folder.path() / "15Jan96.lg4").string() + ": File exists");
    EXPECT_EQ(folder.read("15Jan96.lg4"), "kept");
    EXPECT_EQ(std::filesystem::file_size(other / "15Jan96.lg4", ec), log.size());
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"15Jan96.lg4"});
    std::filesystem::remove_all(other, ec);
}
