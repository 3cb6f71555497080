// Tests of the read-me's installation and of starting the viewer on it.
#include "logbook/Help.h"

#include "tests/logbook/LogFixture.h"

using namespace tollmark;

namespace {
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
    EXPECT_FALSE(exists("readme.wri"));
}

TEST_F(HelpTest, ReadmeTellsWhatAUserNeeds)
{
    const std::string text(ReadmeText());
    for (const char *topic :
         {"three windows", "F10", "F12", "Double-click", "Right button", "\"+\"", "\"$\"", "\"%\"",
          "\"Start\"", "Tollmark.Ini", "~/.config/tollmark", "[Evening]", "Tally.lg4",
          "~/.local/share/tollmark", "gauge", "spending limit", "UTF-8"})
        EXPECT_NE(text.find(topic), std::string::npos) << topic;
}

TEST_F(HelpTest, StartsTheViewerOnTheReadmeWithoutAShell)
{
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
    programs.onStart = [](const FakePrograms::StartCall &) -> Expected<HInstance> { return 7; };
    for (const Case &c : cases) {
        programs.starts.clear();
        shared.WindowsPath = c.windowsPath;
        StartHelp(context);
        ASSERT_EQ(programs.starts.size(), 1u);
        EXPECT_EQ(programs.starts[0].file, c.viewer);
        EXPECT_EQ(programs.starts[0].arguments,
                  std::vector<std::string>{(folder.path() / "readme.wri").string()});
        EXPECT_EQ(programs.starts[0].showStyle, SW_SHOWNORMAL);
    }
    EXPECT_TRUE(dialogs.shown.empty());
    // Help puts back a read-me that went missing.
    EXPECT_EQ(bytes("readme.wri"), std::string(ReadmeText()));
}

TEST_F(HelpTest, MissingViewerIsToldOnceAndNamed)
{
    shared.WindowsPath = "/nowhere";
    StartHelp(context);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              "The help viewer could not be started.\n/nowhere/write.exe: no such program\n"
              "\"WindowsPath\" in Tollmark.Ini names the folder that holds write.exe.");
    EXPECT_EQ(dialogs.shown[0].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(dialogs.shown[0].title, "Tollmark4");
}
