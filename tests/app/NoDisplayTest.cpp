// Tests of the windowed programs started where their display cannot be opened: each says so in one
// line, naming the display and how to run without one, and ends with exit code 1 instead of the
// toolkit's abort.
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace tollmark;
using namespace std::chrono_literals;

namespace {

// An X display number that no server holds here.
std::string freeDisplay()
{
    int n = 4242;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        ++n;
    return ":" + std::to_string(n);
}

// An X authority file with one cookie of the kind X servers take, for any display: a server
// started with it turns away the programs that do not show that cookie.
std::string authorityFile(const TestFolder &folder)
{
    auto field = [](const std::string &bytes) {
        return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size())} +
               bytes;
    };
    const std::string entry = std::string("\xff\xff", 2) + field("") + field("") +
                              field("MIT-MAGIC-COOKIE-1") + field("tollmark-test-key");
    folder.write("Xauthority", entry);
    return folder.str() + "/Xauthority";
}

} // namespace

TEST(NoDisplay, EachWindowedProgramSaysSoInOneLineAndEndsWithCode1)
{
    // The environment tests run under chooses the offscreen platform; these programs choose
    // their own.
    ::unsetenv("QT_QPA_PLATFORM");
    const std::string display = freeDisplay();
    // A display whose server answers and turns the program away, as one of another user's does.
    const TestFolder keys;
    const VirtualDisplay refusing(640, 480, authorityFile(keys));
    ASSERT_TRUE(refusing.started()) << refusing.error();
    struct Case
    {
        const char *program;
        std::vector<std::string> environment;
        std::vector<std::string> expected; // parts of the line
    };
    const std::vector<std::vector<std::string>> programs = {
        {TOLLMARK_EXE}, {WINCIM_EXE}, {WRITE_EXE, "readme.wri"}};
    const std::vector<Case> cases = {
        {"an X display that does not answer",
         {"DISPLAY=" + display, "WAYLAND_DISPLAY="},
         {"\"" + display + "\"", "does not answer", "QT_QPA_PLATFORM=offscreen"}},
        {"an X display that refuses the program",
         {"DISPLAY=" + refusing.name(), "WAYLAND_DISPLAY=", "XAUTHORITY=" + keys.str() + "/none"},
         {"\"" + refusing.name() + "\"", "refused", "Authorization required",
          "QT_QPA_PLATFORM=offscreen"}},
        {"no display named", {"DISPLAY=", "WAYLAND_DISPLAY="}, {"DISPLAY is not set", "offscreen"}},
        // A Wayland session: the programs go through XWayland, here not started.
        {"Wayland without XWayland",
         {"DISPLAY=", "WAYLAND_DISPLAY=wayland-tollmark-test"},
         {"DISPLAY is not set", "XWayland", "offscreen"}},
        // Unless the user asks for Wayland itself.
        {"Wayland asked for",
         {"DISPLAY=", "WAYLAND_DISPLAY=wayland-tollmark-test", "QT_QPA_PLATFORM=wayland"},
         {"Wayland display \"wayland-tollmark-test\"", "offscreen"}},
    };
    for (const Case &c : cases) {
        for (const std::vector<std::string> &command : programs) {
            const std::string &program = command.front();
            SCOPED_TRACE(c.program + (" / " + program));
            TestFolder folder;
            std::vector<std::string> environment = c.environment;
            environment.push_back("XDG_RUNTIME_DIR=" + folder.str());
            ChildProcess child(command, folder.str() + "/stderr", environment);
            EXPECT_EQ(child.exitCode(20s), std::optional<int>(1));
            const std::string said = folder.read("stderr");
            const std::string name = std::filesystem::path(program).filename().string();
            EXPECT_EQ(said.rfind(name + ": ", 0), 0u) << said;
            EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
            for (const std::string &part : c.expected)
                EXPECT_NE(said.find(part), std::string::npos) << part << " in: " << said;
        }
    }
}
