// Tests of program start, module usage and the folder rules on Linux.
#include "platform/linux/LinuxPrograms.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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
