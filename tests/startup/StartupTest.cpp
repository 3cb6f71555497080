// Tests of the start-up: the settings it loads, the monthly fee, the welcome and About text, and
// the sequence from the first activation to the meter window.
#include "StartupFixture.h"
#include "common/Text.h"
#include "startup/ClientLaunch.h"
#include "startup/LoadSettings.h"
#include "startup/ScratchLeftovers.h"
#include "startup/ShowWelcome.h"
#include "startup/StartupSequence.h"
#include "startup/SystemFigures.h"

#include "platform/testing/ChildProcess.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

using namespace tollmark;

namespace {

class StartupTest : public StartupFixture
{
protected:
    StartupSequence sequence{context, view, settings, shown, found};

    void start(const std::string &commandLine = "")
    {
        programs.commandLine = commandLine;
        sequence.Load();
        sequence.Activate();
    }
};

TEST_F(StartupTest, RatesComeFromTheSectionTheCommandLineNames)
{
    writeSettings("[Startup]\r\n"
                  "Extended-Rate=1.1\r\nPremium-Rate=1.2\r\nCB-Rate=1.3\r\nNews-Rate=1.4\r\n"
                  "Special-Rate=1.5\r\nBasic-Prime=1.6\r\nBasic-off=1.7\r\nNetwork-Prime=1.8\r\n"
                  "Network-off=1.9\r\nMeter-Limit=50\r\nStart-OPT=C\r\nGo-Command=CIS\r\n"
                  "PortID=COM2\r\nWindowsPath=C:\\WINDOWS\r\nWinCimPath=C:\\CSERVE\r\n"
                  "TimerXY=10|20\r\nMonthly-Basic-Rate=8.95\\Jan\r\n"
                  "[Evening]\r\n"
                  "Extended-Rate=2.1\r\nPremium-Rate=2.2\r\nCB-Rate=2.3\r\nNews-Rate=2.4\r\n"
                  "Special-Rate=2.5\r\nBasic-Prime=2.6\r\nBasic-off=2.7\r\nNetwork-Prime=2.8\r\n"
                  "Network-off=2.9\r\nMeter-Limit=99\r\nStart-OPT=D\r\n");
    struct Case
    {
        const char *commandLine;
        const char *section;
        const char *first; // digit before the point of every rate
    };
    for (const Case &c : {Case{"", "Startup", "1"}, Case{"Evening", "Evening", "2"}}) {
        SCOPED_TRACE(c.commandLine);
        settings = Settings();
        programs.commandLine = c.commandLine;
        sequence.Load();
        EXPECT_EQ(settings.RateSection, c.section);
        LoadSettings(context, settings);
        const Currency rates[] = {
            settings.ExtendedRate, settings.PremiumRate,  settings.CBRate,
            settings.NewsRate,     settings.SpecialRate,  settings.BasicPrime,
            settings.BasicOff,     settings.NetworkPrime, settings.NetworkOff};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(rates[i].toPlainText(), std::string(c.first) + "." + std::to_string(i + 1));
        // Everything else stays in [Startup].
        EXPECT_EQ(settings.MeterLimit.toPlainText(), "50");
        EXPECT_EQ(settings.StartOpt, "C");
        EXPECT_EQ(settings.GoCommand, "CIS");
        EXPECT_EQ(settings.PortID, "COM2");
        EXPECT_EQ(settings.WindowsPath, "C:\\WINDOWS");
        EXPECT_EQ(settings.WinCimPath, "C:\\CSERVE");
        EXPECT_EQ(settings.TimerXY, "10|20");
        EXPECT_EQ(settings.MonthlyBasicRate.toPlainText(), "8.95");
    }
}

TEST_F(StartupTest, ValuesAreCutTo54CharactersAndWordsLeaveAmountsAsTheyWere)
{
    const std::string long60(60, 'p');
    writeSettings("[Startup]\r\nExtended-Rate=plenty\r\nPortID=" + long60 +
                  "\r\nMonthly-Basic-Rate=0\\Jan\r\n");
    settings.RateSection = "Startup";
    LoadSettings(context, settings);
    EXPECT_EQ(settings.ExtendedRate, Currency());
    EXPECT_EQ(settings.PortID, long60.substr(0, 54));

    // The second pass, after the settings window: the word still does not read, the value stays.
    settings.ExtendedRate = *Currency::units(5);
    LoadSettings(context, settings);
    EXPECT_EQ(settings.ExtendedRate, *Currency::units(5));
    EXPECT_TRUE(messages().empty());
}

TEST_F(StartupTest, TheMonthlyFeeIsBookedOncePerMonth)
{
    struct Case
    {
        const char *stored;
        int month;
        const char *after;  // the key afterwards
        const char *booked; // the amount booked, "" for none
    };
    for (const Case &c :
         {Case{"8.95\\Jan", 1, "8.95\\Jan", ""}, Case{"8.95\\Jan", 2, "8.95\\Feb", "8.95"},
          Case{"8.95\\", 3, "8.95\\Mar", "8.95"}, Case{"8.95\\jan", 1, "8.95\\Jan", "8.95"},
          Case{"", 1, "0\\Jan", ""}}) {
        SCOPED_TRACE(std::string(c.stored) + " in month " + std::to_string(c.month));
        std::filesystem::remove(test.programFolder.path() / CurrentLogName);
        settings = Settings();
        settings.RateSection = "Startup";
        clock.set(DateTime::fromFields(1996, c.month, 15, 10, 0, 0));
        writeSettings(std::string("[Startup]\r\nMonthly-Basic-Rate=") + c.stored + "\r\n");
        LoadSettings(context, settings);
        EXPECT_EQ(settingsText(),
                  std::string("[Startup]\r\nMonthly-Basic-Rate=") + c.after + "\r\n");
        const std::vector<LogRecord> records = logRecords();
        if (*c.booked) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(trimmedRight(records[0].Description), "Monthly Basic Fee");
            EXPECT_EQ(records[0].Amount.toPlainText(), c.booked);
        } else {
            EXPECT_TRUE(records.empty());
        }
    }
}

// A start that ended after booking the fee and before recording its month left the fee as the
// log's last record: the next start records the month and books nothing more. Any other last
// record leaves the fee to be booked.
TEST_F(StartupTest, AFeeBookedButNotRecordedIsNotBookedTwice)
{
    struct Case
    {
        const char *description;
        std::int64_t raw;
        const char *day;
        bool bookedAgain;
    };
    for (const Case &c : {Case{"Monthly Basic Fee", 89500, "Thu-02/01/96", false},
                          Case{"Monthly Basic Fee", 89500, "Thu-02/15/96", false},
                          Case{"Monthly Basic Fee", 89500, "Mon-01/15/96", true},
                          Case{"Monthly Basic Fee", 89500, "Wed-02/15/95", true},
                          Case{"Monthly Basic Fee", 99500, "Thu-02/15/96", true},
                          Case{"Monthly Basic Fees", 89500, "Thu-02/15/96", true},
                          Case{"Prime-Time Basic Charges", 89500, "Thu-02/15/96", true}}) {
        SCOPED_TRACE(std::string(c.description) + " of " + std::to_string(c.raw) + " on " + c.day);
        std::filesystem::remove(test.programFolder.path() / CurrentLogName);
        const LogBook log(test.programFolder.path(), CurrentLogName);
        ASSERT_TRUE(log.append({fixedDescription("Prime-Time Basic Charges"),
                                Currency::fromRaw(25000), "Thu-02/15/96", "09:00"})
                        .ok());
        const LogRecord last{fixedDescription(c.description), Currency::fromRaw(c.raw), c.day,
                             "09:30"};
        ASSERT_TRUE(log.append(last).ok());
        settings = Settings();
        settings.RateSection = "Startup";
        clock.set(DateTime::fromFields(1996, 2, 15, 10, 0, 0));
        writeSettings("[Startup]\r\nMonthly-Basic-Rate=8.95\\Jan\r\n");
        LoadSettings(context, settings);
        EXPECT_EQ(settingsText(), "[Startup]\r\nMonthly-Basic-Rate=8.95\\Feb\r\n");
        const std::vector<LogRecord> records = logRecords();
        ASSERT_EQ(records.size(), c.bookedAgain ? 3u : 2u);
        EXPECT_EQ(records[1], last);
        if (c.bookedAgain) {
            EXPECT_EQ(records[2].Description, fixedDescription("Monthly Basic Fee"));
            EXPECT_EQ(records[2].Amount.toPlainText(), "8.95");
            EXPECT_EQ(records[2].Day, "Thu-02/15/96");
        }
        EXPECT_TRUE(messages().empty());
    }
}

// The month is recorded only once the fee is in the log: a fee that could not be booked is tried
// again at the next start instead of being lost.
TEST_F(StartupTest, AFeeThatCannotBeBookedLeavesItsMonthUnrecorded)
{
    // A folder where the log should be: no record can be written there.
    std::filesystem::create_directory(test.programFolder.path() / CurrentLogName);
    clock.set(DateTime::fromFields(1996, 2, 15, 10, 0, 0));
    writeSettings("[Startup]\r\nMonthly-Basic-Rate=8.95\\Jan\r\n");
    LoadSettings(context, settings);
    EXPECT_EQ(settingsText(), "[Startup]\r\nMonthly-Basic-Rate=8.95\\Jan\r\n");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("The log book could not be written.\n", 0), 0u) << messages()[0];
    EXPECT_NE(messages()[0].find("\"Monthly Basic Fee\""), std::string::npos) << messages()[0];

    // Once the log can be written, the next start books it.
    std::filesystem::remove(test.programFolder.path() / CurrentLogName);
    dialogs.shown.clear();
    LoadSettings(context, settings);
    EXPECT_EQ(settingsText(), "[Startup]\r\nMonthly-Basic-Rate=8.95\\Feb\r\n");
    ASSERT_EQ(logRecords().size(), 1u);
    EXPECT_EQ(logRecords()[0].Amount.toPlainText(), "8.95");
    EXPECT_TRUE(messages().empty());
}

// What the process has held in memory at most since the peak was last reset, in kB (VmHWM).
long residentPeakKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// A settings file far larger than one can be (100 MB of blank lines, a sparse 4 GB file) is
// refused by its length: the start-up says so once, naming the file, reads every setting as
// without a file, and leaves the file as it is. Refused unread, it costs no memory: the start-up
// over it grows the process by far less than the file (under 16 MB, the sanitizers' own included).
TEST_F(StartupTest, ASettingsFileTooLargeIsToldAndLeftUnread)
{
    for (const std::uintmax_t size : {std::uintmax_t{100} << 20, std::uintmax_t{4} << 30}) {
        SCOPED_TRACE(size);
        writeSettings("[Startup]\r\nExtended-Rate=4.8\r\nMonthly-Basic-Rate=10\\\r\n");
        {
            std::ofstream out(test.settingsPath(), std::ios::app);
            for (int megabyte = 0; megabyte < 100; ++megabyte)
                out << std::string(1 << 20, '\n');
        }
        std::filesystem::resize_file(test.settingsPath(), size);
        settings = Settings();
        settings.RateSection = "Startup";
        dialogs.shown.clear();
        LoadSettings(context, settings);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0], "The settings file was not read.\n" +
                                     test.settingsPath().string() + ": the file holds " +
                                     std::to_string(size) +
                                     " bytes, more than the 1048576 (1 MB) a settings file may "
                                     "hold\nTollmark goes on with the settings it has without "
                                     "one, and cannot save settings into it.");
        EXPECT_TRUE(settings.ExtendedRate.isZero());
        EXPECT_TRUE(logRecords().empty());
        EXPECT_EQ(std::filesystem::file_size(test.settingsPath()), size);

        // What the start-up over it adds to the process, in MB (up to 250).
        const int grewBy = exitCodeOfChild([&] {
            // The peak starts at what the child holds now, not at what the test held before.
            std::ofstream("/proc/self/clear_refs") << "5";
            const long before = residentPeakKb();
            LoadSettings(context, settings);
            return static_cast<int>(std::min<long>((residentPeakKb() - before) / 1024, 250));
        });
        EXPECT_GE(grewBy, 0);
        EXPECT_LT(grewBy, 16);
    }
}

TEST_F(StartupTest, AFeeWhoseMonthCannotBeRecordedIsBookedAndReported)
{
    // A folder where the settings file should be: it can be read no longer and written no more.
    std::filesystem::create_directory(test.settingsPath());
    // The fee as the first pass read it: 10, and 0 on a first run, when nothing is recorded.
    for (const char *fee : {"10", "0"}) {
        SCOPED_TRACE(fee);
        std::filesystem::remove(test.programFolder.path() / CurrentLogName);
        dialogs.shown.clear();
        settings.MonthlyBasicRate = *Currency::parse(fee);
        LoadSettings(context, settings);
        const std::vector<LogRecord> records = logRecords();
        ASSERT_EQ(records.size(), std::string(fee) == "0" ? 0u : 1u);
        if (!records.empty()) {
            EXPECT_EQ(records[0].Amount.toPlainText(), fee);
        }
        // The file that cannot be read is told, once; its month is then not even tried.
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0], "The settings file was not read.\n" +
                                     test.settingsPath().string() +
                                     ": Is a directory\nTollmark goes on with the settings it has "
                                     "without one, and cannot save settings into it.");
    }
}

TEST_F(StartupTest, WelcomeAndAboutText)
{
    test.systemInfo.version = (0x0616u << 16) | 0x0A03u; // DOS 6.22, Windows 3.10
    test.systemInfo.freeSpace = 2u * 1024u * 1024u;
    test.systemInfo.freeResources = 61;
    EXPECT_EQ(DosVersion(context), "6.22");
    EXPECT_EQ(WinVersion(context), "3.10");
    EXPECT_EQ(FreeMemory(context), "2048 KB Free");
    EXPECT_EQ(FreeResources(context), 61);
    test.systemInfo.version = 0x05000A03u;
    EXPECT_EQ(DosVersion(context), "5.00");

    ShowWelcome(context, view);
    using P = RecordingStartupView::Printed;
    auto same = [](const std::vector<P> &got, const std::vector<P> &want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].text, want[i].text);
            EXPECT_EQ(got[i].points, want[i].points);
            EXPECT_EQ(got[i].bold, want[i].bold);
            EXPECT_EQ(got[i].x, want[i].x);
        }
    };
    // Centred lines stand in the middle of the outer width (text: 100 twips a character).
    const std::vector<P> welcome = {{"   Welcome to:", 15, true, 0},
                                    {"Tollmark", 18, false, (4665 - 800) / 2},
                                    {"V 4.09", 15, false, (4665 - 600) / 2},
                                    {"", 8.5, false, 0}};
    same(view.printed, welcome);

    test.systemInfo.version = (0x0616u << 16) | 0x0A03u;
    view.caption = "About...";
    ShowWelcome(context, view);
    std::vector<P> about = welcome;
    about.push_back({"  DOS V 6.22   2048 KB Free", 9.75, false, 0});
    about.push_back({"  Windows V 3.10  Resources 61% Free", 9.75, false, 0});
    about.push_back({"", 9.75, false, 0});
    same(view.printed, about);
}

TEST_F(StartupTest, TheAboutBoxDrawsItsTextWhateverRuns)
{
    view.caption = "About...";
    start();
    EXPECT_EQ(view.texts().size(), 7u);
    EXPECT_TRUE(programs.starts.empty());
    EXPECT_FALSE(std::filesystem::exists(test.settingsPath())); // no settings read, no fee
}

TEST_F(StartupTest, AStartRunsInItsOrderUpToTheMeterWindow)
{
    writeStartable("C");
    std::vector<std::string> seen;
    onEvents = [&] {
        // A second activation while the start-up waits changes nothing.
        sequence.Activate();
        const std::string pointer = std::to_string(test.screen.pointer);
        if (seen.empty() || seen.back() != pointer)
            seen.push_back(pointer);
    };
    view.onShowMeter = [&] {
        EXPECT_EQ(shown.LogFile, CurrentLogName);
        EXPECT_NE(found.hCimStatic, 0);
    };
    start();
    EXPECT_EQ(programs.starts.size(), 1u);
    EXPECT_EQ(test.screen.pointerHistory, (std::vector<int>{11, 0}));
    // Hourglass while the settings load and the client starts; the default pointer while its
    // windows are searched.
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "11", "0"}));
    EXPECT_EQ(view.events, (std::vector<std::string>{"unload", "meter"}));
    EXPECT_EQ(view.texts().front(), "   Welcome to:");
    EXPECT_EQ(found.hCimMain, cim->mainWindow());
    EXPECT_EQ(found.CimInstance, 7);
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(sequence.running());
}

TEST_F(StartupTest, AnEmptyOrMissingFileAsksForAStartOption)
{
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty file" : "no file");
        std::filesystem::remove(test.settingsPath());
        if (empty)
            writeSettings("");
        settings = Settings();
        view = RecordingStartupView();
        dialogs.shown.clear();
        start();
        EXPECT_EQ(settings.ExtendedRate, Currency());
        EXPECT_EQ(settings.MeterLimit, Currency());
        EXPECT_EQ(messages(), (std::vector<std::string>{"Choose your startup Option"}));
        EXPECT_EQ(dialogs.shown[0].title, "Tollmark4");
        EXPECT_EQ(dialogs.shown[0].style, 0);
        EXPECT_EQ(view.events, (std::vector<std::string>{"unload", "settings"}));
        EXPECT_TRUE(programs.starts.empty());
        EXPECT_EQ(settingsText(), "[Startup]\r\nMonthly-Basic-Rate=0\\Jan\r\n");
        EXPECT_TRUE(logRecords().empty());
        EXPECT_EQ(test.screen.pointer, 0);
    }
}

TEST_F(StartupTest, AClientThatRunsAlreadyEndsTheProgram)
{
    struct Case
    {
        const char *className;
        const char *title;
    };
    for (const Case &c : {Case{"Notepad", "COMPUSERVE INFORMATION MANAGER"},
                          Case{"Cim:Main", "Service: Mail Center"}}) {
        SCOPED_TRACE(c.title);
        ModelWindowSystem other(test.desktop, "other");
        ASSERT_NE(other.CreateWindow(0, c.className, c.title, WS_VISIBLE | WS_OVERLAPPEDWINDOW), 0);
        writeStartable("B");
        programs.endRequested.reset();
        dialogs.shown.clear();
        view = RecordingStartupView();
        start();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text,
                  "One  instance of Wincim is already running ! Cannot start another.");
        EXPECT_EQ(dialogs.shown[0].title, " Wincim");
        EXPECT_EQ(dialogs.shown[0].style, 16);
        EXPECT_TRUE(programs.endRequested.has_value());
        EXPECT_TRUE(programs.starts.empty());
        EXPECT_TRUE(view.events.empty());
        EXPECT_FALSE(std::filesystem::exists(test.programFolder.path() / CurrentLogName));
    }
}

TEST_F(StartupTest, ARateSectionTheFileLacksIsToldOnce)
{
    struct Case
    {
        const char *file; // "" for none
        const char *commandLine;
        bool told;
    };
    for (const Case &c :
         {Case{"[Startup]\r\nStart-OPT=x\r\n[Evening]\r\nCB-Rate=1\r\n", "Evneing", true},
          Case{"[Startup]\r\nStart-OPT=x\r\n[Evening]\r\n", "evening", false},
          Case{"", "Evening", false}, Case{"[Other]\r\n", "", false}}) {
        SCOPED_TRACE(std::string(c.commandLine) + " with " + c.file);
        std::filesystem::remove(test.settingsPath());
        if (*c.file)
            writeSettings(c.file);
        StartupSequence fresh(context, view, settings, shown, found);
        dialogs.shown.clear();
        programs.commandLine = c.commandLine;
        fresh.Load();
        fresh.Activate();
        const std::vector<std::string> told = messages();
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), "Choose your startup Option");
        if (c.told) {
            ASSERT_EQ(told.size(), 2u);
            EXPECT_NE(told[0].find("[Evneing]"), std::string::npos);
            EXPECT_NE(told[0].find(test.settingsPath().string()), std::string::npos);
            // Once a run: the start-up that follows the settings window says nothing more.
            dialogs.shown.clear();
            view.visible = true;
            fresh.Load();
            fresh.Activate();
            EXPECT_EQ(messages(), (std::vector<std::string>{"Choose your startup Option"}));
        } else {
            EXPECT_EQ(told.size(), 1u) << told.front();
        }
        view.visible = true;
    }
}

} // namespace

// At start the scratch files that killed operations left go: in the program's directory (the
// removal's "temp.inf" among them), in the Windows directory, and beside the files the settings
// file and the log book lead to through links; a "temp.inf" away from the program's directory and
// a user's own files stay.
TEST_F(StartupTest, LeftoversOfKilledOperationsGoAtStart)
{
    TestFolder elsewhere;
    elsewhere.write("Tollmark.Ini", "[Startup]\r\n");
    elsewhere.write("Tally.lg4", "");
    std::filesystem::create_symlink(elsewhere.path() / "Tollmark.Ini", test.settingsPath());
    std::filesystem::create_symlink(elsewhere.path() / "Tally.lg4",
                                    test.programFolder.path() / "Tally.lg4");
    const std::vector<std::filesystem::path> left = {
        test.programFolder.path() / "temp.inf",
        test.programFolder.path() / ".TALLY.txt.tollmark-tmp",
        test.windowsFolder.path() / ".Tollmark.Ini.tollmark-tmp",
        elsewhere.path() / ".Tollmark.Ini.tollmark-tmp",
        elsewhere.path() / ".Tally.lg4.tollmark-tmp"};
    const std::vector<std::filesystem::path> kept = {test.programFolder.path() / "temp.txt",
                                                     test.programFolder.path() / ".notes.tmp",
                                                     elsewhere.path() / "temp.inf"};
    for (const auto &list : {left, kept})
        for (const std::filesystem::path &p : list)
            std::ofstream(p) << "x";

    std::vector<std::string> removed = RemoveScratchLeftovers(context);
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected;
    for (const std::filesystem::path &p : left)
        expected.push_back(p.string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const std::filesystem::path &p : kept)
        EXPECT_TRUE(std::filesystem::exists(p)) << p;
    EXPECT_TRUE(std::filesystem::is_symlink(test.settingsPath()));
}
