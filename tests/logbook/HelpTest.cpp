// Tests of the read-me's installation and of starting the viewer on it.
#include "logbook/Help.h"

#include "platform/linux/LinuxPrograms.h"
#include "platform/testing/Eventually.h"
#include "tests/logbook/LogFixture.h"

#include <cstdlib>

using namespace tollmark;

namespace {
// Checks that the read-me is installed without touching a user's copy, and that help starts a
// viewer on it. Most tests use fake programs that record each start, so the viewer's path and its
// arguments can be compared without running anything. The last one swaps in the real Linux start
// and lets a small script play the viewer and write down what it received. StartHelp puts the
// read-me in place itself, so these tests need not install it first.
class HelpTest : public LogFixture
{
};
} // namespace

TEST_F(HelpTest, ReadmeIsInstalledOnlyWhereNoneIs)
{
    ASSERT_TRUE(InstallReadme(context).ok());
    EXPECT_EQ(bytes("readme.wri"), std::string(ReadmeText()));

    // A user's own copy, in any spelling, stays as it is.
    std::filesystem::remove(folder.path() / "readme.wri");
    folder.write("README.WRI", "my notes");
    ASSERT_TRUE(InstallReadme(context).ok());
    EXPECT_EQ(bytes("README.WRI"), "my notes");
    // A case-sensitive file system could hold both spellings side by side, so the absence of the
    // second file has to be checked by itself.
    EXPECT_FALSE(exists("readme.wri"));
}

TEST_F(HelpTest, ReadmeTellsWhatAUserNeeds)
{
    const std::string text(ReadmeText());
    // Only these words are looked for, in exactly this case; the sentences around them can change
    // freely.
    for (const char *topic :
         {"three windows", "F10", "F12", "Double-click", "Right button", "\"+\"", "\"$\"", "\"%\"",
          "\"Start\"", "Tollmark.Ini", "~/.config/tollmark", "[Evening]", "Tally.lg4",
          "~/.local/share/tollmark", "gauge", "spending limit", "UTF-8"})
        EXPECT_NE(text.find(topic), std::string::npos) << topic;
}

TEST_F(HelpTest, StartsTheViewerOnTheReadmeWithoutAShell)
{
    // The folder is trimmed of outer blanks, a closing slash is not doubled, and an empty setting
    // falls back to the Windows directory. A ";" is kept as part of the name.
    struct Case
    {
        std::string windowsPath;
        std::string viewer;
    } cases[] = {
        {"  /opt/win  ", "/opt/win/write.exe"},
        {"/opt/win/", "/opt/win/write.exe"},
        {"/opt/my folder; rm -rf ~", "/opt/my folder; rm -rf ~/write.exe"},
        {"", programs.windowsDirectory + "/write.exe"},
    };
    // The fake answers with a value and not an error, which StartHelp takes as a successful start,
    // so no dialog is due.
    programs.onStart = [](const FakePrograms::StartCall &) -> Expected<HInstance> { return 7; };
    for (const Case &c : cases) {
        programs.starts.clear();
        settings.WindowsPath = c.windowsPath;
        StartHelp(context, settings.WindowsPath);
        ASSERT_EQ(programs.starts.size(), 1u);
        EXPECT_EQ(programs.starts[0].file, c.viewer);
        EXPECT_EQ(programs.starts[0].arguments,
                  std::vector<std::string>{(folder.path() / "readme.wri").string()});
        EXPECT_EQ(programs.starts[0].showStyle, SW_SHOWNORMAL);
    }
    // Without a WindowsPath, the viewer installed beside Tollmark serves, unless the Windows
    // directory holds one of its own.
    TestFolder installed, windows;
    // An empty file will do, because the fake start runs nothing and just the presence of the name
    // counts.
    installed.write("write.exe", "");
    programs.companionDirectory = installed.path().string();
    programs.windowsDirectory = windows.path().string();
    settings.WindowsPath = "";
    // The order matters: the first pass has to find the Windows directory empty, since the file
    // written in the second stays there.
    for (const std::string &own : {std::string(), std::string("WRITE.EXE")}) {
        if (!own.empty())
            windows.write(own, "");
        programs.starts.clear();
        StartHelp(context, settings.WindowsPath);
        ASSERT_EQ(programs.starts.size(), 1u);
        // The search ignores case: WRITE.EXE is found, yet the path handed over ends in
        // "write.exe".
        EXPECT_EQ(programs.starts[0].file,
                  (own.empty() ? installed.path() : windows.path()).string() + "/write.exe");
    }
    EXPECT_TRUE(dialogs.shown.empty());
    // Help puts back a read-me that went missing.
    EXPECT_EQ(bytes("readme.wri"), std::string(ReadmeText()));
}

TEST_F(HelpTest, MissingViewerIsToldOnceAndNamed)
{
    // No onStart is set in this test, so the fake's own refusal supplies the reason quoted in the
    // message.
    settings.WindowsPath = "/nowhere";
    StartHelp(context, settings.WindowsPath);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              "The help viewer could not be started.\n/nowhere/write.exe: no such program\n"
              "\"WindowsPath\" in Tollmark.Ini names the folder that holds write.exe.");
    EXPECT_EQ(dialogs.shown[0].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(dialogs.shown[0].title, "Tollmark4");
}

// The real program start: the viewer is a program file with one argument, never a shell command,
// so blanks and a ";" in the folders reach it as they are and run nothing.
TEST_F(HelpTest, RealStartHandsTheReadmePathOverAsOneArgument)
{
    // Had a shell read either path, the ";" or the "$(...)" would run touch and leave a file named
    // "injected" behind.
    const std::filesystem::path home = folder.path() / "program dir; touch injected";
    const std::filesystem::path viewerFolder = folder.path() / "win dir $(touch injected)";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(viewerFolder);
    const std::filesystem::path said = folder.path() / "arguments.txt";
    // One line is written for each argument, so a path split at its blanks would show as several
    // lines. The script writes to a ".part" file and renames it, so the waiting test never reads
    // half a list.
    folder.write("win dir $(touch injected)/write.exe",
                 "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + said.string() +
                     ".part' && mv '" + said.string() + ".part' '" + said.string() + "'\n");
    std::filesystem::permissions(viewerFolder / "write.exe", std::filesystem::perms(0755));
    // Set before the real programs object is built and kept until StartHelp has returned, so that
    // both see this folder as the program's home.
    ASSERT_EQ(::setenv("TOLLMARK_HOME", home.c_str(), 1), 0);

    // argv needs writable characters and a closing null pointer, as main would get them.
    char name[] = "tollmark";
    char *argv[] = {name, nullptr};
    LinuxPrograms linuxPrograms(1, argv);
    // Just the programs are real here; the clock, dialogs and the rest remain the fixture's.
    Context real{clock,           linuxPrograms, test.profile, dialogs, test.screen,
                 test.systemInfo, test.windows,  test.pump,    {}};
    settings.WindowsPath = viewerFolder.string();
    StartHelp(real, settings.WindowsPath);
    ::unsetenv("TOLLMARK_HOME");

    // The streamed part is evaluated only when the check fails, so front() is not reached while no
    // dialog was shown.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.messages().front();
    // The viewer is a process of its own and may still be running when StartHelp returns, hence
    // the wait.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(said); }));
    EXPECT_EQ(folder.read("arguments.txt"), (home / "readme.wri").string() + "\n");
    // A relative "touch" would land in whatever folder the command ran in, so the likely ones are
    // searched in turn.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "injected"));
    EXPECT_FALSE(std::filesystem::exists(home / "injected"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "injected"));
    EXPECT_EQ(folder.read("program dir; touch injected/readme.wri"), std::string(ReadmeText()));
}
