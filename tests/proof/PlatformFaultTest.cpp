// End-to-end tests of tollmark when the platform fails it: the client or the desktop server killed
// in the middle of a session, a disk that fills up while a charge is booked, a settings folder it
// may not write, a log book that is no file it can use.
#include "logbook/LogBook.h"
#include "platform/testing/Eventually.h"
#include "tests/meter/MeterTestSupport.h"
#include "tests/proof/ProcessSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tollmark;
using namespace std::chrono_literals;

namespace {

// Meter captions as xdotool patterns: on line; a minute of a "+" area at 4.80 an hour.
const std::string Basic = "Basic";
const std::string FirstPlusMinute = "01m \\$0\\.08";
// The title of every message box tollmark shows here.
const std::string MessageBox = "Tollmark4";

// Prime and non-prime rates are the same, so the amounts do not depend on the time of day.
const std::string AllRates = "Extended-Rate=4.8\r\nBasic-Prime=6\r\nBasic-off=6\r\n"
                             "Network-Prime=2.4\r\nNetwork-off=2.4\r\n";
// Only the "+" areas cost anything: the one booking of a session is its stay in one.
const std::string PlusRateOnly = "Extended-Rate=4.8\r\n";

LogRecord entry(const std::string &description, std::int64_t amount)
{
    return {fixedDescription(description), Currency::fromRaw(amount), "Mon-01/15/96", "10:00"};
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// From the meter's "Basic" to a minute counted in "Stock Quotes +": the client is sent GO QUOTES
// as a person at its keyboard sends it.
void enterPlusArea(ProcessSession &s, const std::string &log)
{
    ASSERT_TRUE(s.appears(Basic)) << s.folder.read(log);
    ASSERT_TRUE(s.typeIntoDesktop("^GQUOTES~")) << s.folder.read("spy.log");
    ASSERT_TRUE(s.appears(FirstPlusMinute)) << s.folder.read(log);
}

// Leaves the area (GO MAIL, which has a Leave button of its own but costs nothing) and answers the
// message box that the failed booking shows.
void leaveAndAnswer(ProcessSession &s, const std::string &log)
{
    ASSERT_TRUE(s.typeIntoDesktop("^GMAIL~")) << s.folder.read("spy.log");
    ASSERT_TRUE(s.appears(MessageBox)) << s.folder.read(log);
    s.screenshot("booking-refused");
    ASSERT_TRUE(s.press(MessageBox, "Return"));
    ASSERT_TRUE(s.appears(Basic)) << s.folder.read(log);
}

// Killed while the client is on line and inside a "+" area: the client (its windows go with it)
// or the desktop server (every window goes out of sight at once). Either way the stay and the
// connection are booked as far as they had come; without a desktop tollmark says so before it
// ends, and it has booked before the user answers.
TEST(PlatformFault, AKillInTheMiddleOfASessionLosesNoCharge)
{
    struct Case
    {
        const char *what;
        std::function<void(ProcessSession &)> kill;
        bool told;
        int exitCode;
    } cases[] = {
        {"the client", [](ProcessSession &s) { s.killClient(SIGKILL); }, false, 0},
        {"the desktop server", [](ProcessSession &s) { s.killDesktop(SIGKILL); }, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProcessSession s;
        ASSERT_EQ(s.problem(), "");
        s.writeSettings(AllRates);
        ASSERT_TRUE(s.startDesktop());
        auto program = s.startTollmark();
        ASSERT_TRUE(s.appears(Basic)) << s.folder.read("tollmark.log");
        const auto on = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE(enterPlusArea(s, "tollmark.log"));
        c.kill(s);
        const double online = secondsSince(on);

        std::vector<Booked> told;
        if (c.told) {
            ASSERT_TRUE(s.appears(MessageBox)) << s.folder.read("tollmark.log");
            s.screenshot("desktop-lost");
            told = bookedIn(s.home);
            EXPECT_EQ(program->exitCode(0ms), std::nullopt);
            ASSERT_TRUE(s.press(MessageBox, "Return"));
        }
        ASSERT_EQ(program->exitCode(20s), std::optional<int>(c.exitCode))
            << s.folder.read("tollmark.log");

        const std::vector<Booked> entries = bookedIn(s.home);
        // Booked at the moment of the loss, not once the user had read the message.
        if (c.told) {
            EXPECT_EQ(told, entries);
        }
        ASSERT_GE(entries.size(), 2u);
        EXPECT_EQ(entries[0], (Booked{"Stock Quotes +", 800})); // its first minute
        const ConnectionEntries connection = connectionEntries(entries, 1);
        EXPECT_TRUE(connection.inOrder);
        // The time on line with the minute the basic fee adds, at 6.00 an hour (1/600 of a unit
        // a second), within three seconds; the network fee at 2.40 an hour.
        EXPECT_GE(connection.basic, (online - 3 + 60) * 10000 / 600) << online;
        EXPECT_LE(connection.basic, (online + 3 + 60) * 10000 / 600) << online;
        EXPECT_GE(connection.network, (online - 3) * 24000 / 3600 - 100) << online;
        EXPECT_LE(connection.network, (online + 3) * 24000 / 3600) << online;
    }
}

// The desktop goes while tollmark still waits for the client's main window, before the meter has
// opened: there is nothing to book; tollmark says so and ends, rather than waiting for a window it
// can no longer see.
TEST(PlatformFault, ADesktopLostBeforeTheMeterOpensIsToldAndEndsTollmark)
{
    ProcessSession s;
    ASSERT_EQ(s.problem(), "");
    s.writeSettings(AllRates);
    // A client that starts but opens no window.
    s.folder.write("cserve/wincim.exe",
                   "#!/bin/sh\necho $$ > '" + s.folder.str() + "/wincim.pid'\nexec sleep 120\n");
    ASSERT_TRUE(s.startDesktop());
    auto program = s.startTollmark();
    ASSERT_TRUE(eventually([&] { return s.clientPid() > 0; })) << s.folder.read("tollmark.log");
    s.killDesktop(SIGKILL);
    ASSERT_TRUE(s.appears(MessageBox)) << s.folder.read("tollmark.log");
    s.screenshot("desktop-lost-at-start");
    EXPECT_EQ(program->exitCode(0ms), std::nullopt);
    ASSERT_TRUE(s.press(MessageBox, "Return"));
    EXPECT_EQ(program->exitCode(20s), std::optional<int>(1)) << s.folder.read("tollmark.log");
    EXPECT_NE(s.folder.read("tollmark.log").find("tollmark: Lost the desktop server"),
              std::string::npos)
        << s.folder.read("tollmark.log");
    EXPECT_EQ(bookedIn(s.home), std::vector<Booked>{});
    s.killClient(SIGKILL);
}

// The disk fills up while the stay in a "+" area is booked, played by a file-size limit that lets
// half a record through: the user is told, the log book keeps exactly the records it had (no
// fragment that a later count would take for a record), and metering goes on.
TEST(PlatformFault, AFullDiskWhileBookingIsReportedAndTheLogStaysWhole)
{
    ProcessSession s;
    ASSERT_EQ(s.problem(), "");
    const LogBook book(s.home, CurrentLogName);
    for (const LogRecord &r : {entry("Monthly Basic Fee", 89500), entry("Stock Quotes +", 800),
                               entry("PC Forum +", 1600)})
        ASSERT_TRUE(book.append(r).ok());
    const std::string before = s.folder.read("home/Tally.lg4");
    ASSERT_EQ(before.size(), 210u);
    s.writeSettings(PlusRateOnly);
    ASSERT_TRUE(s.startDesktop());
    auto program = s.startTollmark(
        "tollmark.log",
        {"/usr/bin/prlimit", "--fsize=" + std::to_string(210 + 35) + ":unlimited", "--"});
    ASSERT_NO_FATAL_FAILURE(enterPlusArea(s, "tollmark.log"));
    ASSERT_NO_FATAL_FAILURE(leaveAndAnswer(s, "tollmark.log"));
    EXPECT_EQ(s.folder.read("home/Tally.lg4"), before);

    // The meter went on, and tollmark ends with the client as usual.
    s.killClient(SIGTERM);
    EXPECT_EQ(program->exitCode(20s), std::optional<int>(0)) << s.folder.read("tollmark.log");
    EXPECT_EQ(s.folder.read("home/Tally.lg4"), before);
}

// A settings folder the user may not write: the monthly fee is booked, and the user is told that
// its month could not be recorded; F10 says the position could not be stored. The next start
// finds the fee as the log's last record and does not book it twice. The settings file and its
// folder stay as they were.
TEST(PlatformFault, ASettingsFolderThatCannotBeWrittenIsReportedAndBooksTheFeeOnce)
{
    ProcessSession s;
    ASSERT_EQ(s.problem(), "");
    s.runAsOrdinaryUser();
    s.writeSettings("Monthly-Basic-Rate=8.95\\\r\n");
    const std::string settings = s.folder.read("win/Tollmark.Ini");
    std::filesystem::permissions(s.win, std::filesystem::perms(0555));
    ASSERT_TRUE(s.startDesktop());

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const std::string log = "tollmark-" + std::to_string(start) + ".log";
        auto program = s.startTollmark(log);
        ASSERT_TRUE(s.appears(MessageBox)) << s.folder.read(log);
        s.screenshot("settings-folder-" + std::to_string(start));
        ASSERT_TRUE(s.press(MessageBox, "Return"));
        ASSERT_TRUE(s.appears(Basic)) << s.folder.read(log);
        EXPECT_EQ(bookedIn(s.home), (std::vector<Booked>{{"Monthly Basic Fee", 89500}}));
        if (start == 1) {
            ASSERT_TRUE(s.press(Basic, "F10"));
            ASSERT_TRUE(s.appears(MessageBox)) << s.folder.read(log);
            s.screenshot("settings-folder-f10");
            ASSERT_TRUE(s.press(MessageBox, "Return"));
        }
        s.killClient(SIGTERM);
        EXPECT_EQ(program->exitCode(20s), std::optional<int>(0)) << s.folder.read(log);
    }
    EXPECT_EQ(s.folder.read("win/Tollmark.Ini"), settings);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.win),
                            std::filesystem::directory_iterator()),
              1);
}

// A log book tollmark cannot use: a folder, a FIFO (which would keep a reader waiting for ever)
// or a file the user may not read. Every use says so (the monthly fee, the limit check when the
// meter opens, the stay in a "+" area), nothing waits, and the name is left as it was.
TEST(PlatformFault, ALogBookThatIsNoUsableFileIsReportedAtEveryUseAndLeftAlone)
{
    struct Case
    {
        const char *what;
        std::function<void(ProcessSession &)> make;
        std::function<bool(ProcessSession &)> unchanged;
    } cases[] = {
        {"a folder",
         [](ProcessSession &s) {
             std::filesystem::create_directory(s.home / "Tally.lg4");
             s.giveToUser("home/Tally.lg4");
         },
         [](ProcessSession &s) { return std::filesystem::is_empty(s.home / "Tally.lg4"); }},
        {"a FIFO",
         [](ProcessSession &s) {
             ::mkfifo((s.home / "Tally.lg4").c_str(), 0600);
             s.giveToUser("home/Tally.lg4");
         },
         [](ProcessSession &s) { return std::filesystem::is_fifo(s.home / "Tally.lg4"); }},
        {"unreadable",
         [](ProcessSession &s) {
             s.folder.write("home/Tally.lg4", std::string(140, 'R'));
             s.giveToUser("home/Tally.lg4");
             std::filesystem::permissions(s.home / "Tally.lg4", std::filesystem::perms::none);
         },
         [](ProcessSession &s) {
             const std::filesystem::path log = s.home / "Tally.lg4";
             const bool closed =
                 std::filesystem::status(log).permissions() == std::filesystem::perms::none;
             std::filesystem::permissions(log, std::filesystem::perms::owner_read);
             return closed && s.folder.read("home/Tally.lg4") == std::string(140, 'R');
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProcessSession s;
        ASSERT_EQ(s.problem(), "");
        s.runAsOrdinaryUser();
        c.make(s);
        s.writeSettings(PlusRateOnly + "Meter-Limit=50\r\nMonthly-Basic-Rate=8.95\\\r\n");
        ASSERT_TRUE(s.startDesktop());
        auto program = s.startTollmark();
        // The monthly fee, then the limit check of the meter's opening.
        for (const char *use : {"fee", "limit"}) {
            ASSERT_TRUE(s.appears(MessageBox)) << use << "\n" << s.folder.read("tollmark.log");
            s.screenshot(std::string("log-book-") + use);
            ASSERT_TRUE(s.press(MessageBox, "Return"));
            ASSERT_TRUE(eventually([&] { return !s.window(MessageBox); })) << use;
        }
        ASSERT_NO_FATAL_FAILURE(enterPlusArea(s, "tollmark.log"));
        ASSERT_NO_FATAL_FAILURE(leaveAndAnswer(s, "tollmark.log"));
        s.killClient(SIGTERM);
        EXPECT_EQ(program->exitCode(20s), std::optional<int>(0)) << s.folder.read("tollmark.log");
        EXPECT_TRUE(c.unchanged(s));
        // The fee was not booked, so its month stays open for the next start.
        EXPECT_NE(s.folder.read("win/Tollmark.Ini").find("Monthly-Basic-Rate=8.95\\\r\n"),
                  std::string::npos);
    }
}

} // namespace

// Log books far larger than the log window can show (a sparse file of 1 GB holds 15 million
// records, one of 2 GB 30 million), under an address-space limit that holds tollmark many times
// over but not one cell for each record: F12 says that the book is too large, counted from its
// length before anything is read, and shows the window blank; the meter goes on. A book of as
// many records as the window can hold is more than that limit leaves room for: it is told the
// same way. Either way "Save Logs", the way out for such a book, stays at hand.
TEST(PlatformFault, AHugeLogBookIsRefusedByTheLogWindowBeforeItIsRead)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
#endif
    for (const std::uintmax_t records : {(1ull << 30) / 70, (2ull << 30) / 70, 8'333'332ull}) {
        SCOPED_TRACE(std::to_string(records) + " records");
        ProcessSession s;
        ASSERT_EQ(s.problem(), "");
        s.writeSettings("");
        const std::uintmax_t size = records * 70;
        s.folder.write("home/Tally.lg4", "");
        std::filesystem::resize_file(s.home / "Tally.lg4", size);
        ASSERT_TRUE(s.startDesktop());
        auto program = s.startTollmark(
            "tollmark.log", {"/usr/bin/prlimit", "--as=" + std::to_string(2ull << 30), "--"});
        ASSERT_TRUE(s.press(Basic, "F12")) << s.folder.read("tollmark.log");
        ASSERT_TRUE(s.appears(MessageBox)) << s.folder.read("tollmark.log");
        s.screenshot("huge-log-book");
        ASSERT_TRUE(s.press(MessageBox, "Return"));
        ASSERT_TRUE(s.appears("Log Form")) << s.folder.read("tollmark.log");
        // "Save Logs" (7350, 2100, 1605 x 270 twips) opens its dialog.
        ASSERT_TRUE(s.click("Log Form", 1, 7350 + 800, 2100 + 135));
        EXPECT_TRUE(s.appears("Save Logfile")) << s.folder.read("tollmark.log");
        ASSERT_TRUE(s.press("Save Logfile", "Escape"));
        EXPECT_EQ(program->exitCode(0ms), std::nullopt) << s.folder.read("tollmark.log");
        s.killClient(SIGTERM);
        EXPECT_EQ(program->exitCode(20s), std::optional<int>(0)) << s.folder.read("tollmark.log");
        EXPECT_EQ(std::filesystem::file_size(s.home / "Tally.lg4"), size);
    }
}

// The current directory removed under tollmark: the folder it starts in, or the client's folder,
// which is current once the client runs. Nothing tollmark does needs it: it starts the client, the
// log window's "See Logs" opens its dialog on the program's directory, and the connection is
// booked when the client ends.
TEST(PlatformFault, ARemovedCurrentDirectoryStopsNothing)
{
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "removed before the start" : "the client's folder removed");
        ProcessSession s;
        ASSERT_EQ(s.problem(), "");
        s.writeSettings(AllRates);
        ASSERT_TRUE(s.startDesktop());
        const std::string gone = s.folder.str() + "/gone";
        std::filesystem::create_directory(gone);
        // The shell enters the folder, removes it and becomes tollmark, which starts there.
        auto program = atStart ? s.startTollmark("tollmark.log", {"/bin/sh", "-c",
                                                                  "cd '" + gone + "' && rmdir '" +
                                                                      gone + "' && exec \"$@\"",
                                                                  "sh"})
                               : s.startTollmark();
        ASSERT_TRUE(s.appears(Basic)) << s.folder.read("tollmark.log");
        if (!atStart)
            std::filesystem::remove_all(s.folder.path() / "cserve");

        // F12 opens the log window; "See Logs" (7350, 1680, 1605 x 270 twips) its dialog.
        ASSERT_TRUE(s.press(Basic, "F12"));
        ASSERT_TRUE(s.click("Log Form", 1, 7350 + 800, 1680 + 135))
            << s.folder.read("tollmark.log");
        ASSERT_TRUE(s.appears("Open Logfile")) << s.folder.read("tollmark.log");
        s.screenshot(atStart ? "see-logs-started-in-removed-folder"
                             : "see-logs-client-folder-gone");
        ASSERT_TRUE(s.press("Open Logfile", "Escape"));
        ASSERT_TRUE(eventually([&] { return !s.window("Open Logfile"); }));

        s.killClient(SIGTERM);
        EXPECT_EQ(program->exitCode(20s), std::optional<int>(0)) << s.folder.read("tollmark.log");
        // The connection, with the minute the basic fee adds at 6.00 an hour.
        const ConnectionEntries connection = connectionEntries(bookedIn(s.home), 0);
        EXPECT_TRUE(connection.inOrder);
        EXPECT_GE(connection.basic, 1000) << s.folder.read("tollmark.log");
    }
}

// Scratch files that operations killed before their end left behind (a record removal's
// "temp.inf", a text export's and a settings write's hidden scratch files) are gone once
// tollmark has started, and it notes each on standard error; a user's files that look alike
// stay.
TEST(PlatformFault, ScratchFilesLeftByKilledOperationsGoAtTheNextStart)
{
    ProcessSession s;
    ASSERT_EQ(s.problem(), "");
    s.writeSettings("");
    const std::vector<std::string> left = {"home/temp.inf", "home/.TALLY.txt.tollmark-tmp",
                                           "win/.Tollmark.Ini.tollmark-tmp"};
    const std::vector<std::string> kept = {"home/temp.txt", "home/.TALLY.txt.tmp",
                                           "home/.notes.tmp", "win/temp.inf"};
    for (const auto &list : {left, kept})
        for (const std::string &name : list)
            s.folder.write(name, std::string(700, 'x'));
    ASSERT_TRUE(s.startDesktop());
    auto program = s.startTollmark();
    ASSERT_TRUE(s.appears(Basic)) << s.folder.read("tollmark.log");
    for (const std::string &name : left) {
        EXPECT_FALSE(std::filesystem::exists(s.folder.path() / name)) << name;
        EXPECT_NE(
            s.folder.read("tollmark.log").find("tollmark: removed " + s.folder.str() + "/" + name),
            std::string::npos)
            << s.folder.read("tollmark.log");
    }
    for (const std::string &name : kept)
        EXPECT_EQ(s.folder.read(name), std::string(700, 'x')) << name;
    s.killClient(SIGTERM);
    EXPECT_EQ(program->exitCode(20s), std::optional<int>(0)) << s.folder.read("tollmark.log");
}

// While another run holds the program's folder (a second Tollmark started beside a first one
// busy with an export, say), what looks like a leftover there may be that run's scratch file: it
// stays, and the start says why.
TEST(PlatformFault, ScratchFilesStayWhileAnotherRunWorksInTheFolder)
{
    ProcessSession s;
    ASSERT_EQ(s.problem(), "");
    s.writeSettings("");
    s.folder.write("home/.TALLY.txt.tollmark-tmp", std::string(700, 'x'));
    s.folder.write("win/.TALLY.txt.tollmark-tmp", std::string(700, 'x'));
    const int held = ::open((s.folder.path() / "home").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(s.startDesktop());
    auto program = s.startTollmark();
    ASSERT_TRUE(s.appears(Basic)) << s.folder.read("tollmark.log");
    EXPECT_EQ(s.folder.read("home/.TALLY.txt.tollmark-tmp"), std::string(700, 'x'));
    EXPECT_EQ(s.folder.read("win/.TALLY.txt.tollmark-tmp"), std::string(700, 'x'));
    EXPECT_NE(s.folder.read("tollmark.log")
                  .find("tollmark: another Tollmark works in " + s.folder.str() +
                        "/home; what operations cut short left there stays until a start "
                        "without one\n"),
              std::string::npos)
        << s.folder.read("tollmark.log");
    s.killClient(SIGTERM);
    EXPECT_EQ(program->exitCode(20s), std::optional<int>(0)) << s.folder.read("tollmark.log");
    ::close(held);
}

// The client's folder as a user meets it: a WinCimPath that does not start the client is told,
// with what was wrong, before the box asks for another; the relative answer "cserve" is taken from
// the folder the user started tollmark in (not from the log books' folder), and the client starts.
TEST(PlatformFault, AClientFolderThatFailsIsToldAndARelativeAnswerIsTakenFromTheStartFolder)
{
    ProcessSession s;
    ASSERT_EQ(s.problem(), "");
    s.folder.write("win/Tollmark.Ini", "[Startup]\r\nStart-OPT=B\r\nWinCimPath=nowhere\r\n");
    s.folder.write("nowhere", "a file, not a folder");
    ASSERT_TRUE(s.startDesktop());
    auto program = s.startTollmark("tollmark.log", {"/usr/bin/env", "-C", s.folder.str()});
    const std::string folderBox = " C:.Cserve.Wincim";
    ASSERT_TRUE(s.appears(MessageBox)) << s.folder.read("tollmark.log");
    EXPECT_FALSE(s.window(folderBox));
    s.screenshot("client-folder-refused");
    ASSERT_TRUE(s.press(MessageBox, "Return"));
    ASSERT_TRUE(s.typeInto(folderBox, "cserve")) << s.folder.read("tollmark.log");
    ASSERT_TRUE(s.press(folderBox, "Return"));
    ASSERT_TRUE(s.appears(Basic)) << s.folder.read("tollmark.log");
    EXPECT_GT(s.clientPid(), 0);
    s.killClient(SIGTERM);
    EXPECT_EQ(program->exitCode(20s), std::optional<int>(0)) << s.folder.read("tollmark.log");
}
