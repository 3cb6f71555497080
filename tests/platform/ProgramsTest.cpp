// Tests of program start, module usage and the folder rules on Linux.
#include "platform/linux/LinuxPrograms.h"
#include "platform/testing/Eventually.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

using namespace tollmark;

TEST(LinuxPrograms, CommandLineJoinsArgumentsWithBlanks)
{
    char a0[] = "tollmark", a1[] = "Evening", a2[] = "Rates";
    char *argv[] = {a0, a1, a2, nullptr};
    EXPECT_EQ(LinuxPrograms(3, argv).CommandLine(), "Evening Rates");
    EXPECT_EQ(LinuxPrograms(1, argv).CommandLine(), "");
}

TEST(LinuxPrograms, StartsFromTheCurrentDirectoryWithoutRegardToCase)
{
    TestFolder folder;
    folder.write("WinCim.Exe", "#!/bin/sh\nsleep 0.3\n");
    std::filesystem::permissions(folder.path() / "WinCim.Exe", std::filesystem::perms::owner_all);
    char a0[] = "tollmark";
    char *argv[] = {a0, nullptr};
    LinuxPrograms programs(1, argv);
    std::string before = programs.CurrentDirectory();
    ASSERT_TRUE(programs.SetCurrentDirectory(folder.str()).ok());
    auto started = programs.StartProgram("wincim.exe", {}, SW_SHOWNORMAL);
    ASSERT_TRUE(started.ok()) << started.message();
    EXPECT_NE(*started, 0);
    EXPECT_EQ(programs.GetModuleUsage(*started), 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (programs.GetModuleUsage(*started) == 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(programs.GetModuleUsage(*started), 0);
    EXPECT_EQ(programs.GetModuleUsage(0), 0);
    EXPECT_FALSE(programs.StartProgram("missing.exe", {}, SW_SHOWNORMAL).ok());
    EXPECT_FALSE(programs.SetCurrentDirectory((folder.path() / "nope").string()).ok());
    EXPECT_EQ(programs.CurrentDirectory(), folder.str());
    ASSERT_TRUE(programs.SetCurrentDirectory(before).ok());
}

// A program nobody asks about again (the viewer of Help) is collected once it has ended, instead
// of lingering as a zombie until Tollmark ends: as soon as the meter asks about the client, and
// as soon as the event pump hears of the end, which it does while the meter is busy with a
// connection and asks about nothing.
TEST(LinuxPrograms, ProgramsThatEndedAreCollectedWhenAnyIsAskedAboutOrTheEndIsHeard)
{
    struct Way
    {
        const char *what;
        void (*step)(LinuxPrograms &, HInstance client);
    } ways[] = {
        {"the client asked about",
         [](LinuxPrograms &programs, HInstance client) {
             EXPECT_EQ(programs.GetModuleUsage(client), 1);
         }},
        {"the end heard", [](LinuxPrograms &programs, HInstance) { programs.takeEnded(); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        TestFolder folder;
        folder.write("viewer", "#!/bin/sh\necho $$ > '" + folder.str() + "/viewer.pid'\n");
        folder.write("client", "#!/bin/sh\nsleep 5\n");
        for (const char *name : {"viewer", "client"})
            std::filesystem::permissions(folder.path() / name, std::filesystem::perms::owner_all);
        char a0[] = "tollmark";
        char *argv[] = {a0, nullptr};
        LinuxPrograms programs(1, argv);
        const std::string before = programs.CurrentDirectory();
        ASSERT_TRUE(programs.SetCurrentDirectory(folder.str()).ok());
        auto client = programs.StartProgram("client", {}, SW_SHOWNORMAL);
        ASSERT_TRUE(client.ok()) << client.message();
        ASSERT_TRUE(programs.StartProgram("viewer", {}, SW_SHOWNORMAL).ok());
        ASSERT_TRUE(programs.SetCurrentDirectory(before).ok());
        pid_t viewer = 0;
        ASSERT_TRUE(eventually([&] {
            const std::string pid = folder.read("viewer.pid");
            return !pid.empty() && (viewer = std::stoi(pid)) > 0;
        }));
        // Ended but not collected, the viewer stays in the process table (kill answers for it).
        auto reaped = [&] { return ::kill(viewer, 0) != 0 && errno == ESRCH; };
        EXPECT_TRUE(eventually([&] {
            way.step(programs, *client);
            return reaped();
        }));
    }
}

// Tollmark ignores SIGXFSZ, so that a write past a file-size limit fails instead of ending it in
// the middle of a record; the client it starts gets the default back and decides for itself.
TEST(LinuxPrograms, TheClientDoesNotInheritAnIgnoredFileSizeSignal)
{
    TestFolder folder;
    folder.write("wincim.exe", "#!/bin/sh\ngrep SigIgn /proc/$$/status > '" + folder.str() +
                                   "/ignored.tmp'\nmv '" + folder.str() + "/ignored.tmp' '" +
                                   folder.str() + "/ignored'\n");
    std::filesystem::permissions(folder.path() / "wincim.exe", std::filesystem::perms::owner_all);
    char a0[] = "tollmark";
    char *argv[] = {a0, nullptr};
    LinuxPrograms programs(1, argv);
    const auto before = std::signal(SIGXFSZ, SIG_IGN);
    auto started =
        programs.StartProgram((folder.path() / "wincim.exe").string(), {}, SW_SHOWNORMAL);
    std::signal(SIGXFSZ, before);
    ASSERT_TRUE(started.ok()) << started.message();
    ASSERT_TRUE(eventually([&] { return !folder.read("ignored").empty(); }));
    // "SigIgn:\t<hexadecimal mask>", bit N - 1 for signal N.
    const std::string line = folder.read("ignored");
    const unsigned long long mask = std::stoull(line.substr(line.find('\t') + 1), nullptr, 16);
    EXPECT_EQ(mask & (1ULL << (SIGXFSZ - 1)), 0u) << line;
}

TEST(LinuxPrograms, FolderRules)
{
    TestFolder folder;
    ::setenv("TOLLMARK_HOME", (folder.path() / "home").c_str(), 1);
    ::setenv("WINDIR", (folder.path() / "win").c_str(), 1);
    char a0[] = "tollmark";
    char *argv[] = {a0, nullptr};
    LinuxPrograms programs(1, argv);
    EXPECT_EQ(programs.ProgramDirectory(), (folder.path() / "home").string());
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "home"));
    EXPECT_EQ(programs.WindowsDirectory(), (folder.path() / "win").string());
    ::unsetenv("TOLLMARK_HOME");
    ::unsetenv("WINDIR");
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    ::setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    EXPECT_EQ(LinuxPrograms::defaultProgramDirectory(), "/xdg/data/tollmark");
    EXPECT_EQ(LinuxPrograms::defaultWindowsDirectory(), "/xdg/config/tollmark");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(LinuxPrograms::defaultProgramDirectory(), "/home/u/.local/share/tollmark");
    EXPECT_EQ(LinuxPrograms::defaultWindowsDirectory(), "/home/u/.config/tollmark");
}

// Every way a client's folder fails says what was wrong with it and the system's reason: a folder
// that is not there or is a FIFO, a folder without wincim.exe, a wincim.exe that is a folder, a
// FIFO or a link to /dev/null, one that may not run, and one the system refuses to start. A
// relative folder is taken from the current directory, which starts as the one Tollmark was
// started in (StartDirectory).
TEST(LinuxPrograms, AClientFolderThatDoesNotStartSaysWhy)
{
    TestFolder folder;
    for (const char *dir : {"empty", "dir/wincim.exe", "pipe", "null", "noexec", "garbage"})
        std::filesystem::create_directories(folder.path() / dir);
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder.path() / "pipe/wincim.exe").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", folder.path() / "null/wincim.exe");
    folder.write("noexec/wincim.exe", "#!/bin/sh\n");
    std::filesystem::permissions(folder.path() / "noexec/wincim.exe", std::filesystem::perms(0644));
    folder.write("garbage/wincim.exe", std::string(64, '\x01'));
    std::filesystem::permissions(folder.path() / "garbage/wincim.exe",
                                 std::filesystem::perms(0755));
    const auto in = [&](const std::string &relative) { return folder.str() + "/" + relative; };
    struct Case
    {
        const char *folder;
        std::string message;
    } cases[] = {
        {"missing", in("missing") + ": the folder was not found (No such file or directory)"},
        {"fifo", in("fifo") + ": not a folder (Not a directory)"},
        {"empty", in("empty/wincim.exe") + ": not found (No such file or directory)"},
        {"dir", in("dir/wincim.exe") + ": not a program (Is a directory)"},
        {"pipe", in("pipe/wincim.exe") + ": not a program (a FIFO)"},
        {"null", in("null/wincim.exe") + ": not a program (a character device)"},
        {"noexec", in("noexec/wincim.exe") + ": not allowed to run (Permission denied)"},
        {"garbage", in("garbage/wincim.exe") + ": could not be started (Exec format error)"},
    };
    struct Back
    {
        std::filesystem::path to = std::filesystem::current_path();
        ~Back() { std::filesystem::current_path(to); }
    } back;
    std::filesystem::current_path(folder.path());
    char a0[] = "tollmark";
    char *argv[] = {a0, nullptr};
    LinuxPrograms programs(1, argv);
    EXPECT_EQ(programs.StartDirectory(), folder.str());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(programs.SetCurrentDirectory(programs.StartDirectory()).ok());
        const Status entered = programs.SetCurrentDirectory(c.folder);
        const std::string message =
            entered ? programs.StartProgram("wincim.exe", {}, SW_SHOWNORMAL).message()
                    : entered.message();
        EXPECT_EQ(message, c.message);
    }
}
