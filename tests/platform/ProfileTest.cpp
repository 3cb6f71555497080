// Tests of the private-profile functions against small fixture files.
#include "platform/AtomicFile.h"
#include "platform/linux/LinuxProfile.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tollmark;

namespace {

// Gives each test an empty folder of its own and a profile that looks for its files there. Tests
// lay down Tollmark.Ini with folder.write, act through profile, and check either the value read
// back with get or the exact bytes on disk.
class ProfileTest : public ::testing::Test
{
protected:
    TestFolder folder;
    // The lambda reads folder through this, so folder has to be declared first: it is then built
    // before profile and destroyed after it.
    LinuxProfile profile{[this] { return folder.str(); }};

    std::string get(std::string_view section, std::string_view key, std::string_view def = "dflt",
                    int size = 256)
    {
        // The filler is not zero, so a terminator that was never written is noticed below instead
        // of being supplied by the fresh buffer.
        std::string buffer(static_cast<std::size_t>(size), '\x7f');
        int n =
            profile.GetPrivateProfileString(section, key, def, buffer.data(), size, "Tollmark.Ini");
        // The count leaves out the terminator, so it is at most size - 1 and the index stays
        // inside the buffer. That holds only for a size of 1 or more; the test of size 0 calls the
        // profile directly.
        EXPECT_EQ(buffer[static_cast<std::size_t>(n)], '\0');
        return buffer.substr(0, static_cast<std::size_t>(n));
    }
};

} // namespace

TEST_F(ProfileTest, ReadingRules)
{
    folder.write("Tollmark.Ini", "; comment\r\n"
                                 "  [ Startup ]  \r\n"
                                 "  Extended-Rate =  4.80  \r\n"
                                 "Start-OPT=B\r\n"
                                 "quoted=\"  a b  \"\r\n"
                                 "single='x'\r\n"
                                 "mismatch=\"x'\r\n"
                                 "eq=a=b\r\n"
                                 "dup=first\r\n"
                                 "DUP=second\r\n"
                                 "noequals\r\n"
                                 "empty=\r\n"
                                 "[Evening]]\r\n"
                                 "Extended-Rate=2\r\n"
                                 "[startup]\r\n"
                                 "Late=never\r\n");
    EXPECT_EQ(get("Startup", "Extended-Rate"), "4.80");
    EXPECT_EQ(get("STARTUP", "extended-rate"), "4.80");
    EXPECT_EQ(get("Startup", "Start-OPT"), "B");
    // Blanks around the value go first, then one matching pair of quotes, so blanks within the
    // quotes survive. Quotes that do not match stay part of the value.
    EXPECT_EQ(get("Startup", "quoted"), "  a b  ");
    EXPECT_EQ(get("Startup", "single"), "x");
    EXPECT_EQ(get("Startup", "mismatch"), "\"x'");
    // Only the first "=" divides key from value.
    EXPECT_EQ(get("Startup", "eq"), "a=b");
    EXPECT_EQ(get("Startup", "dup"), "first");
    // A line without "=" does not define its key, so the default applies, whereas "empty=" does
    // define one and its empty value wins over the default.
    EXPECT_EQ(get("Startup", "noequals"), "dflt");
    EXPECT_EQ(get("Startup", "empty"), "");
    EXPECT_EQ(get("Evening]", "Extended-Rate"), "2"); // the name runs to the last "]"
    EXPECT_EQ(get("Startup", "Late"), "dflt");        // only the first [Startup] is searched
    EXPECT_EQ(get("Nowhere", "x", "def  "), "def");   // default loses its trailing blanks
    EXPECT_EQ(get("Startup", "missing", ""), "");
}

// Names given with blanks, a "[" line without "]", Ctrl+Z left by a DOS editor and a UTF-8
// byte-order mark read as the classic functions read them.
TEST_F(ProfileTest, NamesAndFilesAsEditorsLeaveThem)
{
    // A "[" line without "]" opens no section, so B=2 below "[Broken" still belongs to Startup.
    // The byte-order mark is skipped only at the very start of the file; after an "x" the line is
    // no header. One mark stands in a string literal of its own because the A of "A=0" would
    // otherwise be taken as another digit of the hex escape.
    struct Case
    {
        const char *file;
        const char *section;
        const char *key;
        const char *value;
    } cases[] = {
        {"[Evening]\r\nExtended-Rate=2\r\n", " Evening", "Extended-Rate", "2"},
        {"[Evening]\r\nExtended-Rate=2\r\n", "Evening  ", " Extended-Rate\t", "2"},
        {"[ Evening ]\r\nk = v\r\n", "\tEvening ", " k", "v"},
        {"[Startup]\r\nA=1\r\n[Broken\r\nB=2\r\n", "Startup", "B", "2"},
        {"[Startup]\r\nA=1\r\n[Broken\r\nB=2\r\n", "Broken", "B", "dflt"},
        {"[Startup]\r\nA=1\r\n\x1a", "Startup", "A", "1"},
        {"[Startup]\r\nA=1\x1a", "Startup", "A", "1"},
        {"[Startup]\x1a\r\nA=1\r\n", "Startup", "A", "1"},
        {"\xEF\xBB\xBF[Startup]\r\nA=1\r\n", "Startup", "A", "1"},
        {"\xEF\xBB\xBF"
         "A=0\r\n[Startup]\r\nA=1\r\n",
         "Startup", "A", "1"},
        {"x\xEF\xBB\xBF[Startup]\r\nA=1\r\n", "Startup", "A", "dflt"},
    };
    for (const Case &c : cases) {
        folder.write("Tollmark.Ini", c.file);
        EXPECT_EQ(get(c.section, c.key), c.value) << c.file << " / " << c.section;
    }
}

TEST_F(ProfileTest, WritesThroughBlankPaddedNamesKeepOneSection)
{
    // The section holds a "[" line without "]" and ends in Ctrl+Z, so the writes have to agree
    // with the reads on where Evening ends.
    folder.write("Tollmark.Ini",
                 "\xEF\xBB\xBF[Evening]\r\nBasic-off=1\r\n[Half\r\nCB-Rate=3\r\n\x1a");
    ASSERT_TRUE(profile.WritePrivateProfileString("Evening ", " Basic-off", "2", "Tollmark.Ini"));
    ASSERT_TRUE(profile.WritePrivateProfileString(" Evening", "CB-Rate ", "4", "Tollmark.Ini"));
    ASSERT_TRUE(profile.WritePrivateProfileString(" Evening ", "News-Rate", "5", "Tollmark.Ini"));
    // No section 9600 exists yet, so this one is appended, with the blanks around both names
    // dropped.
    ASSERT_TRUE(
        profile.WritePrivateProfileString(" 9600 ", " Extended-Rate ", "6", "Tollmark.Ini"));
    // The mark stays in front, CB-Rate is replaced below "[Half" rather than added again, and
    // News-Rate goes after the last key but ahead of the Ctrl+Z line.
    EXPECT_EQ(folder.read("Tollmark.Ini"), "\xEF\xBB\xBF[Evening]\r\n"
                                           "Basic-off=2\r\n"
                                           "[Half\r\n"
                                           "CB-Rate=4\r\n"
                                           "News-Rate=5\r\n"
                                           "\x1a\r\n"
                                           "[9600]\r\n"
                                           "Extended-Rate=6\r\n");
    // Ctrl+Z does not end the file for the reader, so a section written after it is still found.
    EXPECT_EQ(get("9600", "Extended-Rate"), "6");
}

TEST_F(ProfileTest, LineEndsOfEveryKind)
{
    // A lone CR, a lone LF and the pair each end a line, and the last line counts without any.
    folder.write("Tollmark.Ini", "[Startup]\rA=1\rB=2\n[X]\r\nC=3");
    EXPECT_EQ(get("Startup", "A"), "1");
    EXPECT_EQ(get("Startup", "B"), "2");
    EXPECT_EQ(get("X", "C"), "3");
}

TEST_F(ProfileTest, BufferCutAndReturnCount)
{
    std::string sixty(60, 'v');
    folder.write("Tollmark.Ini", "[Startup]\r\nLong=" + sixty + "\r\n");
    // A buffer of 55 takes 54 characters and the terminator; the count returned is what was
    // copied, not the full 60.
    EXPECT_EQ(get("Startup", "Long", "", 55), std::string(54, 'v'));
    // With room for one byte only the terminator is written and the count is 0.
    char one[1] = {'x'};
    EXPECT_EQ(profile.GetPrivateProfileString("Startup", "Long", "", one, 1, "Tollmark.Ini"), 0);
    EXPECT_EQ(one[0], '\0');
    // With a size of 0 not even the terminator may be written, so the "x" has to survive.
    char none[1] = {'x'};
    EXPECT_EQ(profile.GetPrivateProfileString("Startup", "Long", "", none, 0, "Tollmark.Ini"), 0);
    EXPECT_EQ(none[0], 'x');
    // The default is cut by the same rule as a value from the file: size 4 leaves "abc".
    EXPECT_EQ(get("Startup", "Missing", "abcdef", 4), "abc");
}

TEST_F(ProfileTest, MissingFileGivesDefaults)
{
    EXPECT_EQ(get("Startup", "Extended-Rate", "0"), "0");
}

TEST_F(ProfileTest, FileNameMatchesWithoutCase)
{
    folder.write("TOLLMARK.INI", "[Startup]\r\nA=1\r\n");
    EXPECT_EQ(get("Startup", "A"), "1");
    // The write has to find the existing file under its other spelling; otherwise a second
    // settings file would appear beside it.
    EXPECT_TRUE(profile.WritePrivateProfileString("Startup", "B", "2", "tollmark.ini"));
    EXPECT_EQ(folder.read("TOLLMARK.INI"), "[Startup]\r\nA=1\r\nB=2\r\n");
}

TEST_F(ProfileTest, WritesKeepEverythingElse)
{
    folder.write(
        "Tollmark.Ini",
        "; my rates\n[Startup]\nExtended-Rate = 4.80\nStart-OPT=B\n\n\n[Evening]\nBasic-off=1\n");
    ASSERT_TRUE(
        profile.WritePrivateProfileString("startup", "EXTENDED-RATE", "5.5", "Tollmark.Ini"));
    // A new key goes after the last line of its section that is not blank, so TimerXY lands under
    // Start-OPT and the two blank lines stay in front of [Evening].
    ASSERT_TRUE(
        profile.WritePrivateProfileString("Startup", "TimerXY", "4800|3600", "Tollmark.Ini"));
    ASSERT_TRUE(profile.WritePrivateProfileString("9600", "CB-Rate", "1", "Tollmark.Ini"));
    ASSERT_TRUE(profile.WritePrivateProfileString("Evening", "Basic-off", "2", "Tollmark.Ini"));
    // All line ends become CR LF, even on lines not written to. A replaced line keeps the file's
    // spelling of the key, not the caller's, and loses the blanks around "=".
    EXPECT_EQ(folder.read("Tollmark.Ini"), "; my rates\r\n"
                                           "[Startup]\r\n"
                                           "Extended-Rate=5.5\r\n"
                                           "Start-OPT=B\r\n"
                                           "TimerXY=4800|3600\r\n"
                                           "\r\n"
                                           "\r\n"
                                           "[Evening]\r\n"
                                           "Basic-off=2\r\n"
                                           "\r\n"
                                           "[9600]\r\n"
                                           "CB-Rate=1\r\n");
    EXPECT_EQ(get("9600", "CB-Rate"), "1");
}

TEST_F(ProfileTest, WriteCreatesFolderAndFile)
{
    // Neither "win" nor "dir" exists yet, so the write has to create both levels.
    LinuxProfile nested([this] { return (folder.path() / "win" / "dir").string(); });
    ASSERT_TRUE(nested.WritePrivateProfileString("Startup", "Start-OPT", "C", "Tollmark.Ini"));
    EXPECT_EQ(folder.read("win/dir/Tollmark.Ini"), "[Startup]\r\nStart-OPT=C\r\n");
}

TEST_F(ProfileTest, WriteRefusesLineEndsInNamesAndValues)
{
    // Written as it stands, this value would add a second line that reads as a setting of its own,
    // Start-OPT=D.
    EXPECT_FALSE(profile.WritePrivateProfileString("Startup", "Go-Command", "CIS\r\nStart-OPT=D",
                                                   "Tollmark.Ini"));
    // Read back, such a line would split at the first "=" into key "a" with value "b=1".
    EXPECT_FALSE(profile.WritePrivateProfileString("Startup", "a=b", "1", "Tollmark.Ini"));
    EXPECT_FALSE(profile.WritePrivateProfileString("a]b", "k", "1", "Tollmark.Ini"));
    EXPECT_EQ(get("Startup", "Start-OPT"), "dflt");
}

TEST_F(ProfileTest, UnwritableFolderFailsAndKeepsTheOldFile)
{
    folder.write("Tollmark.Ini", "[Startup]\r\nA=1\r\n");
    ::chmod(folder.path().c_str(), 0555);
    ::chmod((folder.path() / "Tollmark.Ini").c_str(), 0444);
    // Root writes anywhere, so the write is tried as an ordinary user in a child process.
    int code = exitCodeOfChild([&] {
        // The exit code carries the outcome out of the child: 3 for no change of user, 1 for a
        // write that succeeded, 0 for one that was refused.
        if (!becomeOrdinaryUser())
            return 3;
        return profile.WritePrivateProfileString("Startup", "A", "2", "Tollmark.Ini") ? 1 : 0;
    });
    ASSERT_NE(code, 3) << "could not become an ordinary user";
    ASSERT_NE(code, -1);
    bool written = code == 1;
    ::chmod(folder.path().c_str(), 0700);
    EXPECT_FALSE(written);
    EXPECT_EQ(folder.read("Tollmark.Ini"), "[Startup]\r\nA=1\r\n");
}

TEST_F(ProfileTest, WriteOverAFolderFailsAndKeepsIt)
{
    // Works as root too: the settings "file" is a folder, so the rename over it must fail.
    std::filesystem::create_directory(folder.path() / "Tollmark.Ini");
    // A file inside keeps the folder from being empty and shows afterwards that its contents were
    // not touched.
    folder.write("Tollmark.Ini/keep", "x");
    const Status written = profile.WritePrivateProfileString("Startup", "A", "2", "Tollmark.Ini");
    ASSERT_FALSE(written.ok());
    // The message names the file and the reason, for the box that tells the user.
    EXPECT_NE(written.message().find("Tollmark.Ini"), std::string::npos) << written.message();
    // The message must be longer than the path and its colon, so some reason follows; its wording
    // is left open.
    EXPECT_GT(written.message().size(), (folder.path() / "Tollmark.Ini: ").string().size());
    EXPECT_EQ(folder.read("Tollmark.Ini/keep"), "x");
    for (auto &e : std::filesystem::directory_iterator(folder.path()))
        EXPECT_FALSE(isScratchFileName(e.path().filename().string())) << "left a scratch file";
}

// A write killed while it writes (here by the file-size limit's signal, in a child process) leaves
// the file as it was and at most one scratch file, which the next write takes over.
TEST_F(ProfileTest, KilledWritesLeaveAtMostOneScratchFile)
{
    // Old text and new value are 3000 characters each, so the scratch file would need over 6000
    // bytes and must run into the limit of 1000.
    const std::string old = "[Startup]\r\nA=" + std::string(3000, 'a') + "\r\n";
    folder.write("Tollmark.Ini", old);
    // Several kills in a row show that leftovers do not pile up: each write has to reuse the name
    // the one before it left behind.
    for (int kill = 0; kill < 5; ++kill) {
        int code = exitCodeOfChild([&] {
            rlimit limit{1000, 1000};
            // Codes 10 to 12 all mean that the child lived to return, so only -1 shows that the
            // signal ended it.
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 10;
            return profile.WritePrivateProfileString("Startup", "B", std::string(3000, 'b'),
                                                     "Tollmark.Ini")
                       ? 11
                       : 12;
        });
        ASSERT_EQ(code, -1) << "the write was not killed";
    }
    EXPECT_EQ(folder.read("Tollmark.Ini"), old);
    std::vector<std::string> others;
    for (auto &e : std::filesystem::directory_iterator(folder.path()))
        if (e.path().filename() != "Tollmark.Ini")
            others.push_back(e.path().filename().string());
    // One leftover is allowed, not demanded.
    EXPECT_LE(others.size(), 1u);

    ASSERT_TRUE(profile.WritePrivateProfileString("Startup", "B", "2", "Tollmark.Ini"));
    EXPECT_EQ(get("Startup", "B"), "2");
    // Counting the entries shows that the completed write left only the settings file, with the
    // scratch file of the killed ones gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(ProfileTest, HostileFilesReadInLinearTime)
{
    std::string binary;
    // The factor is odd, so the low byte runs through all 256 values in every 256 steps, and
    // zeros, line ends and brackets all occur. The 1048576 bytes are exactly the limit, so the
    // file is parsed, not refused; the read's result does not matter.
    for (unsigned i = 0; i < 1u << 20; ++i)
        binary += static_cast<char>((i * 7919u) & 0xffu);
    folder.write("Tollmark.Ini", binary);
    get("Startup", "A");
    // Without a line end after "]" the rest belongs to the header line, so no key A is defined.
    folder.write("Tollmark.Ini", "[Startup]A=" + std::string(100000, 'x'));
    EXPECT_EQ(get("Startup", "A"), "dflt");
    folder.write("Tollmark.Ini", "[Startup]\nA=" + std::string(100000, 'x'));
    EXPECT_EQ(get("Startup", "A", "", 55).size(), 54u);
    // As many lines as a file within the size limit holds.
    std::string many = "[Startup]\n";
    // At 4 bytes a line this makes about 800000 bytes. The write below turns each LF into CR LF,
    // which brings it to about 1000000, still under the limit of 1048576.
    for (int i = 0; i < 200000; ++i)
        many += "k=v\n";
    many += "last=yes\n";
    folder.write("Tollmark.Ini", many);
    // The key stands on the last line, so the search has to pass all 200000 others.
    EXPECT_EQ(get("Startup", "last"), "yes");
    ASSERT_TRUE(profile.WritePrivateProfileString("Startup", "new", "1", "Tollmark.Ini"));
    EXPECT_EQ(get("Startup", "new"), "1");
}

TEST_F(ProfileTest, HasSectionTellsAMissingSectionFromAMissingFile)
{
    // There are three answers: nothing when the file is missing, true or false when it could be
    // read.
    EXPECT_EQ(profile.HasSection("Evening", "Tollmark.Ini"), std::nullopt);
    // The second section has no keys, and its header alone is enough for it to count as present.
    folder.write("Tollmark.Ini", "[Startup]\r\nA=1\r\n[ evening ]\r\n");
    EXPECT_EQ(profile.HasSection("Evening", "Tollmark.Ini"), std::optional<bool>(true));
    EXPECT_EQ(profile.HasSection("startup", "Tollmark.Ini"), std::optional<bool>(true));
    // Asked with blanks, as a launcher's command line gives the rate section, it is found as the
    // reads find it.
    EXPECT_EQ(profile.HasSection(" Evening ", "Tollmark.Ini"), std::optional<bool>(true));
    EXPECT_EQ(profile.HasSection("Evening\t", "Tollmark.Ini"), std::optional<bool>(true));
    EXPECT_EQ(profile.HasSection("Evneing", "Tollmark.Ini"), std::optional<bool>(false));
}

// A settings file that is a symbolic link (to a file kept elsewhere, through a second link) is read
// and written where it leads: the links stay links and the file they lead to gets the new text.
// A link that leads to no file is refused for writing, naming the link and its missing target, and
// nothing is created through it.
TEST_F(ProfileTest, ALinkedSettingsFileStaysALink)
{
    folder.write("kept/real.ini", "[Startup]\r\nA=1\r\n");
    // The relative target is resolved from the folder of the link, while the second link is
    // absolute, so the chain mixes both kinds.
    std::filesystem::create_symlink("kept/real.ini", folder.path() / "middle.ini");
    std::filesystem::create_symlink(folder.path() / "middle.ini", folder.path() / "Tollmark.Ini");
    EXPECT_EQ(get("Startup", "A"), "1");
    // Replacing Tollmark.Ini itself by a rename would turn the link into a plain file, so the
    // write has to follow the chain and replace the file at its end.
    ASSERT_TRUE(profile.WritePrivateProfileStrings({{"Startup", "A", "2"}, {"Startup", "B", "3"}},
                                                   "Tollmark.Ini"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "Tollmark.Ini"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "middle.ini"));
    EXPECT_EQ(folder.read("kept/real.ini"), "[Startup]\r\nA=2\r\nB=3\r\n");
    EXPECT_EQ(get("Startup", "B"), "3");

    // Both links stay in place and now lead to nothing.
    std::filesystem::remove(folder.path() / "kept/real.ini");
    const Status dangling = profile.WritePrivateProfileString("Startup", "A", "4", "Tollmark.Ini");
    ASSERT_FALSE(dangling.ok());
    // The message names the link that was asked for and the end of the chain, not middle.ini in
    // between.
    EXPECT_EQ(dangling.message(), (folder.path() / "Tollmark.Ini").string() + ": a link to " +
                                      (folder.path() / "kept/real.ini").string() +
                                      ", which does not exist");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "kept/real.ini"));
    // For reading, a link to nothing counts as a missing file, so the default applies.
    EXPECT_EQ(get("Startup", "A"), "dflt");
}

// A file larger than a settings file may be (1 MB; here just over it, and a sparse 4 GB) is not
// read at all: the reading says why, naming the file, every key has its default, and a write
// refuses to replace it. A write whose result would pass the limit is refused as well.
TEST_F(ProfileTest, AFileLargerThanASettingsFileIsNotRead)
{
    const std::filesystem::path path = folder.path() / "Tollmark.Ini";
    // The first size is one byte over the limit. The second is 4294967296, which would wrap to 0
    // if it were ever held in 32 bits.
    for (const std::uintmax_t size :
         {static_cast<std::uintmax_t>(MaxProfileFileSize) + 1, std::uintmax_t{4} << 30}) {
        SCOPED_TRACE(size);
        folder.write("Tollmark.Ini", "[Startup]\r\nA=1\r\n");
        // Growing the file appends zero bytes and keeps the valid section at its start, so getting
        // the default below shows that the file was refused whole and not read up to the limit.
        std::filesystem::resize_file(path, size);
        const ProfileReading reading = profile.ReadPrivateProfile("Tollmark.Ini");
        EXPECT_EQ(reading.refusal().message(),
                  path.string() + ": the file holds " + std::to_string(size) +
                      " bytes, more than the 1048576 (1 MB) a settings file may hold");
        // This is the same answer as for a missing file; refusal() is what tells the two apart.
        EXPECT_EQ(reading.HasSection("Startup"), std::nullopt);
        EXPECT_EQ(get("Startup", "A"), "dflt");
        const Status written =
            profile.WritePrivateProfileString("Startup", "A", "2", "Tollmark.Ini");
        EXPECT_EQ(written.message(), reading.refusal().message());
        EXPECT_EQ(std::filesystem::file_size(path), size);
    }
    folder.write("Tollmark.Ini", "[Startup]\r\n");
    // The value alone fills the limit, so the header and "A=" push the result over it although the
    // file on disk is tiny.
    const Status grown = profile.WritePrivateProfileString(
        "Startup", "A", std::string(MaxProfileFileSize, 'x'), "Tollmark.Ini");
    ASSERT_FALSE(grown.ok());
    EXPECT_EQ(folder.read("Tollmark.Ini"), "[Startup]\r\n");
}
