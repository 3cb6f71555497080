// Tests of the log book file: counting with fragments, removal and its crash safety, names.
#include "logbook/LogBook.h"

#include "logbook/LogRecordCodec.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tollmark;

namespace {

LogRecord entry(const std::string &description, std::int64_t raw)
{
    return LogRecord{description, Currency::fromRaw(raw), "Mon-01/15/96", "10:00"};
}

std::string bytesOf(const LogRecord &r)
{
    LogRecordBytes b = encodeLogRecord(r);
    return std::string(b.data(), b.size());
}

const std::string Three =
    bytesOf(entry("one", 10000)) + bytesOf(entry("two", 20000)) + bytesOf(entry("three", 30000));

std::string descriptionOf(const LogBook &book, std::int64_t k)
{
    const Expected<DecodedLogRecord> d = book.read(k);
    EXPECT_TRUE(d.ok()) << d.message();
    if (!d)
        return {};
    return d->record.Description.substr(0, d->record.Description.find(' '));
}

} // namespace

TEST(LogBook, AbsentFileIsCreatedEmptyWhenOpened)
{
    TestFolder folder;
    LogBook book(folder.path(), "Tally.lg4");
    EXPECT_EQ(book.count().valueOr(-1), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Tally.lg4"));
    std::filesystem::remove(folder.path() / "Tally.lg4");
    EXPECT_EQ(book.total().valueOr(Currency::fromRaw(5)), Currency());
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "Tally.lg4"), 0u);
}

// Length / 70 to the nearest whole number, an exact half to the even neighbour; the count, the
// place of the next record and the total agree.
TEST(LogBook, RecordCountRoundsHalvesToEven)
{
    struct Case
    {
        std::uintmax_t length;
        std::int64_t count;
    } cases[] = {{0, 0},   {1, 0},   {34, 0},  {35, 0},  {36, 1},  {69, 1},  {70, 1},
                 {104, 1}, {105, 2}, {106, 2}, {175, 2}, {176, 3}, {245, 4}, {315, 4}};
    for (const Case &c : cases) {
        EXPECT_EQ(recordCountFor(c.length), c.count) << c.length;
        TestFolder folder;
        std::string content;
        for (std::uintmax_t i = 0; i < c.length; ++i)
            content += static_cast<char>(i % 70 == 30 ? 1 : 0); // each record's amount is 1
        folder.write("Tally.lg4", content);
        LogBook book(folder.path(), "Tally.lg4");
        EXPECT_EQ(book.count().valueOr(-1), c.count) << c.length;
        EXPECT_EQ(book.total().valueOr(Currency::fromRaw(-1)).raw(), c.count) << c.length;
        const Expected<std::vector<DecodedLogRecord>> all = book.readAll();
        ASSERT_TRUE(all.ok()) << all.message();
        EXPECT_EQ(static_cast<std::int64_t>(all->size()), c.count) << c.length;
        ASSERT_TRUE(book.append(entry("next", 20000)).ok());
        EXPECT_EQ(folder.read("Tally.lg4").size(), static_cast<std::size_t>(c.count + 1) * 70)
            << c.length;
    }
}

TEST(LogBook, ACountedFragmentReadsAsZerosAndAShortOneIsOverwritten)
{
    const std::string first = bytesOf(entry("first", 10000));
    for (std::size_t fragment : {20, 40}) {
        TestFolder folder;
        folder.write("Tally.lg4", first + std::string(fragment, 'F'));
        LogBook book(folder.path(), "Tally.lg4");
        ASSERT_TRUE(book.append(entry("next", 20000)).ok());
        std::string after = folder.read("Tally.lg4");
        EXPECT_EQ(after.substr(0, 70), first);
        EXPECT_EQ(after.substr(after.size() - 70), bytesOf(entry("next", 20000)));
        if (fragment == 20) {
            EXPECT_EQ(after.size(), 140u);
            continue;
        }
        ASSERT_EQ(after.size(), 210u);
        // The counted fragment keeps its bytes; what it lacked reads and is kept as zeros.
        EXPECT_EQ(after.substr(70, 70), std::string(fragment, 'F') + std::string(30, '\0'));
        const Expected<Currency> total = book.total();
        ASSERT_TRUE(total.ok()) << total.message();
        const Expected<DecodedLogRecord> counted = book.read(2);
        ASSERT_TRUE(counted.ok()) << counted.message();
        EXPECT_EQ(total->raw(), 10000 + counted->record.Amount.raw() + 20000);
    }
}

TEST(LogBook, ReadsWritesAndTotalsRecords)
{
    TestFolder folder;
    folder.write("Tally.lg4", Three);
    LogBook book(folder.path(), "Tally.lg4");
    EXPECT_EQ(book.total().valueOr(Currency()), Currency::fromRaw(60000));

    ASSERT_TRUE(book.write(2, entry("middle", -5000)).ok());
    EXPECT_EQ(descriptionOf(book, 2), "middle");
    EXPECT_EQ(book.total().valueOr(Currency()), Currency::fromRaw(35000));

    const Expected<std::vector<DecodedLogRecord>> all = book.readAll();
    ASSERT_TRUE(all.ok()) << all.message();
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[2].record, (LogRecord{fixedDescription("three"), Currency::fromRaw(30000),
                                           "Mon-01/15/96", "10:00"}));

    for (std::int64_t k : {0, 4, -1})
        EXPECT_FALSE(book.read(k).ok()) << k;
    for (std::int64_t k : {0, 5})
        EXPECT_FALSE(book.write(k, entry("x", 1)).ok()) << k;
    EXPECT_EQ(folder.read("Tally.lg4").size(), 210u);
    ASSERT_TRUE(book.write(4, entry("four", 1)).ok());
    EXPECT_EQ(folder.read("Tally.lg4").size(), 280u);
}

TEST(LogBook, TotalBeyondTheCurrencyRangeIsAnError)
{
    TestFolder folder;
    const std::int64_t big = std::numeric_limits<std::int64_t>::max() - 10;
    folder.write("Tally.lg4", bytesOf(entry("a", big)) + bytesOf(entry("b", 11)));
    const Expected<Currency> total = LogBook(folder.path(), "Tally.lg4").total();
    EXPECT_FALSE(total.ok());
    EXPECT_NE(total.message().find("Tally.lg4"), std::string::npos);
}

TEST(LogBook, RemovesRecordTwoOfThree)
{
    TestFolder folder;
    folder.write("Tally.lg4", Three);
    LogBook book(folder.path(), "Tally.lg4");
    ASSERT_TRUE(book.remove(2).ok());
    EXPECT_EQ(folder.read("Tally.lg4"), Three.substr(0, 70) + Three.substr(140, 70));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "temp.inf"));

    // Rows that are not records remove nothing.
    for (std::int64_t k : {0, 3, -2}) {
        ASSERT_TRUE(book.remove(k).ok());
        EXPECT_EQ(folder.read("Tally.lg4").size(), 140u) << k;
    }
    ASSERT_TRUE(book.remove(1).ok());
    ASSERT_TRUE(book.remove(1).ok());
    EXPECT_EQ(folder.read("Tally.lg4"), "");
}

TEST(LogBook, RemovalPadsACountedFragmentAndDropsAShortOne)
{
    TestFolder folder;
    folder.write("A.lg4", Three + std::string(40, 'F'));
    folder.write("B.lg4", Three + std::string(20, 'F'));
    ASSERT_TRUE(LogBook(folder.path(), "A.lg4").remove(1).ok());
    ASSERT_TRUE(LogBook(folder.path(), "B.lg4").remove(1).ok());
    EXPECT_EQ(folder.read("A.lg4"),
              Three.substr(70) + std::string(40, 'F') + std::string(30, '\0'));
    EXPECT_EQ(folder.read("B.lg4"), Three.substr(70));
}

// A removal killed while it writes the new log (here by the file-size limit's signal, in a child
// process) leaves the log as it was; so does one killed once the scratch file was complete, which
// leaves that file behind for the next removal to take over.
TEST(LogBook, KilledRemovalLosesNothing)
{
    TestFolder folder;
    folder.write("Tally.lg4", Three);
    int code = exitCodeOfChild([&] {
        rlimit limit{100, 100}; // the new log holds 140 bytes
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 10;
        return LogBook(folder.path(), "Tally.lg4").remove(2).ok() ? 11 : 12;
    });
    ASSERT_EQ(code, -1) << "the removal was not killed";
    EXPECT_EQ(folder.read("Tally.lg4"), Three);

    folder.write("temp.inf", Three.substr(0, 70) + Three.substr(140, 70));
    ASSERT_TRUE(LogBook(folder.path(), "Tally.lg4").remove(3).ok());
    EXPECT_EQ(folder.read("Tally.lg4"), Three.substr(0, 140));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "temp.inf"));
}

// The scratch file of an archive's removal lies beside the archive (so the final rename never
// crosses file systems), not in the program's directory: a leftover there stays untouched, the one
// beside the archive is taken over.
TEST(LogBook, ScratchFileLiesBesideTheLogEvenOnAnotherFileSystem)
{
    TestFolder program;
    // /dev/shm is a memory file system where there is one, apart from the temporary folder.
    std::filesystem::path other = "/dev/shm";
    std::error_code ec;
    TestFolder archives;
    std::filesystem::path archiveFolder = archives.path() / "Archive";
    std::filesystem::path shmFolder;
    if (std::filesystem::is_directory(other, ec)) {
        shmFolder = other / ("tollmark-test-" + program.path().filename().string());
        if (std::filesystem::create_directory(shmFolder, ec))
            archiveFolder = shmFolder;
    }
    std::filesystem::create_directories(archiveFolder, ec);
    for (const std::filesystem::path &file :
         {archiveFolder / "15Jan96.lg4", archiveFolder / "temp.inf", program.path() / "temp.inf"}) {
        std::ofstream out(file, std::ios::binary);
        out << Three;
    }
    LogBook book(program.path(), (archiveFolder / "15JAN96.LG4").string());
    ASSERT_TRUE(book.remove(1).ok());
    EXPECT_EQ(std::filesystem::file_size(archiveFolder / "15Jan96.lg4"), 140u);
    EXPECT_FALSE(std::filesystem::exists(archiveFolder / "temp.inf"));
    EXPECT_EQ(program.read("temp.inf"), Three);
    if (!shmFolder.empty())
        std::filesystem::remove_all(shmFolder, ec);
}

TEST(LogBook, EverySpellingReachesOneFile)
{
    TestFolder folder;
    folder.write("TALLY.LG4", Three);
    for (const char *name : {"Tally.lg4", "tally.lg4", "TALLY.LG4"}) {
        EXPECT_EQ(LogBook(folder.path(), name).count().valueOr(-1), 3) << name;
    }
    ASSERT_TRUE(LogBook(folder.path(), "Tally.lg4").append(entry("four", 1)).ok());
    ASSERT_TRUE(LogBook(folder.path(), "tally.lg4").remove(1).ok());
    EXPECT_EQ(folder.read("TALLY.LG4").size(), 210u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(LogBook, UnusableFilesAreReportedWithNameAndReason)
{
    TestFolder folder;
    std::filesystem::create_directory(folder.path() / "Folder.lg4");
    ASSERT_EQ(::mkfifo((folder.path() / "Fifo.lg4").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder.path() / "Zero.lg4");
    std::filesystem::create_symlink("/dev/full", folder.path() / "Full.lg4");
    std::filesystem::create_symlink(folder.path() / "nowhere.lg4", folder.path() / "Dangling.lg4");
    struct Case
    {
        const char *name;
        const char *reason;
    } cases[] = {{"folder.lg4", "Is a directory"},
                 {"FIFO.LG4", "Not a regular file (a FIFO)"},
                 {"zero.lg4", "Not a regular file (a character device)"},
                 {"Full.lg4", "Not a regular file (a character device)"},
                 {"Dangling.lg4", "a link to NOWHERE, which does not exist"}};
    for (const Case &c : cases) {
        LogBook book(folder.path(), c.name);
        for (const Status &s : {book.count().status(), book.total().status(), book.read(1).status(),
                                book.readAll().status(), book.append(entry("x", 100)),
                                book.write(1, entry("x", 100)), book.remove(1)}) {
            EXPECT_FALSE(s.ok()) << c.name;
            std::string reason = c.reason;
            if (const std::size_t at = reason.find("NOWHERE"); at != std::string::npos)
                reason.replace(at, 7, (folder.path() / "nowhere.lg4").string());
            EXPECT_EQ(s.message(), book.path().string() + ": " + reason);
        }
    }
    // Nothing was created through the dangling link, and nothing else appeared.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "nowhere.lg4"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              5);
}

// A link planted under the scratch file's name cannot redirect the removal's write, and the log
// stays a file of its own.
TEST(LogBook, RemovalWritesThroughNoPlantedLink)
{
    TestFolder folder;
    folder.write("Tally.lg4", Three);
    folder.write("victim", "precious");
    std::filesystem::create_symlink(folder.path() / "victim", folder.path() / "temp.inf");
    ASSERT_TRUE(LogBook(folder.path(), "Tally.lg4").remove(2).ok());
    EXPECT_EQ(folder.read("victim"), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(folder.path() / "Tally.lg4"));
    EXPECT_EQ(folder.read("Tally.lg4"), Three.substr(0, 70) + Three.substr(140, 70));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "temp.inf"));
    EXPECT_FALSE(std::filesystem::is_symlink(folder.path() / "temp.inf"));

    // A log book the user keeps elsewhere through a link stays that link.
    folder.write("elsewhere/real.lg4", Three);
    std::filesystem::create_symlink(folder.path() / "elsewhere" / "real.lg4",
                                    folder.path() / "Linked.lg4");
    ASSERT_TRUE(LogBook(folder.path(), "Linked.lg4").remove(1).ok());
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "Linked.lg4"));
    EXPECT_EQ(folder.read("elsewhere/real.lg4"), Three.substr(70));
}

// A disk that fills up in the middle of a record, played by a child process whose file size limit
// lets only 50 of the record's 70 bytes through: the fragment would count as a record.
TEST(LogBook, WriteCutShortLeavesNoFragment)
{
    TestFolder folder;
    const std::string first = bytesOf(entry("first", 10000));
    folder.write("Tally.lg4", first);
    int code = exitCodeOfChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{120, 120};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 10;
        Status s = LogBook(folder.path(), "Tally.lg4").append(entry("second", 20000));
        return !s.ok() && s.message().find("File too large") != std::string::npos ? 0 : 11;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(folder.read("Tally.lg4"), first);
}
