// Tests of the simulated client's script parser and command line.
#include "tools/wincim/CimScript.h"
#include "tools/wincim/CimCommandLine.h"

#include <gtest/gtest.h>

#include <random>

using namespace tollmark;
using Kind = CimScriptAction::Kind;

TEST(CimScript, ParsesEveryActionWithTimesCommentsAndBlankLines)
{
    const auto ok = CimScript::parse(
        "# a whole session\n\n0 connect\r\n1.5\tgo QUOTES # the quotes\n  2.25  LEAVE\n3 open PC "
        "Forum +\n"
        "3 activate  PC Forum +  \n4 close PC Forum +\n5 dialog Terminal\n"
        "6 close-dialog Terminal\n7 minimize\n8. restore\n9.0009 disconnect\n10 exit");
    ASSERT_TRUE(ok.status.ok()) << ok.status.message();
    const std::vector<CimScriptAction> expected = {
        {0, Kind::Connect, "", 3},
        {1500, Kind::Go, "QUOTES", 4},
        {2250, Kind::Leave, "", 5},
        {3000, Kind::Open, "PC Forum +", 6},
        {3000, Kind::Activate, "PC Forum +", 7},
        {4000, Kind::Close, "PC Forum +", 8},
        {5000, Kind::Dialog, "Terminal", 9},
        {6000, Kind::CloseDialog, "Terminal", 10},
        {7000, Kind::Minimize, "", 11},
        {8000, Kind::Restore, "", 12},
        {9000, Kind::Disconnect, "", 13},
        {10000, Kind::Exit, "", 14},
    };
    EXPECT_EQ(ok.actions, expected);
    EXPECT_TRUE(CimScript::parse("").status.ok());
    EXPECT_TRUE(CimScript::parse("# nothing\n   \n\t\n").actions.empty());
}

TEST(CimScript, RefusesABadLineNamingIt)
{
    struct Case
    {
        const char *line;
        const char *message;
    };
    for (Case c : {Case{"jump", "line 2: bad time \"jump\""},
                   {"-1 connect", "line 2: bad time \"-1\""},
                   {"1,5 connect", "line 2: bad time \"1,5\""},
                   {"1e3 connect", "line 2: bad time \"1e3\""},
                   {". connect", "line 2: bad time \".\""},
                   {"1000000000 connect", "line 2: bad time \"1000000000\""},
                   {"0.5 connect", "line 2: time 0.5 is earlier than 1 on line 1"},
                   {"5", "line 2: missing action after the time"},
                   {"5 # go QUOTES", "line 2: missing action after the time"},
                   {"5 fly", "line 2: unknown action \"fly\""},
                   {"5 go", "line 2: go needs an argument"},
                   {"5 go   # QUOTES", "line 2: go needs an argument"},
                   {"5 open", "line 2: open needs an argument"},
                   {"5 close", "line 2: close needs an argument"},
                   {"5 activate", "line 2: activate needs an argument"},
                   {"5 dialog", "line 2: dialog needs an argument"},
                   {"5 close-dialog", "line 2: close-dialog needs an argument"},
                   {"5 connect now", "line 2: connect takes no argument, found \"now\""},
                   {"5 exit 0", "line 2: exit takes no argument, found \"0\""},
                   {"5 open a\x01", "line 2: control character in the line"}}) {
        const auto r = CimScript::parse(std::string("1 connect\n") + c.line + "\n9 exit\n");
        EXPECT_FALSE(r.status.ok()) << c.line;
        EXPECT_TRUE(r.actions.empty()) << c.line;
        EXPECT_EQ(r.status.message().substr(0, std::string(c.message).size()), c.message) << c.line;
    }
    const auto tooLong = CimScript::parse("1 open " + std::string(CimScript::MaxArgument + 1, 'x'));
    EXPECT_EQ(tooLong.status.message(), "line 1: argument longer than 255 characters");
    EXPECT_TRUE(CimScript::parse("1 open " + std::string(CimScript::MaxArgument, 'x')).status.ok());
    // A long bad word is shown shortened, so the message stays one line.
    const auto longWord = CimScript::parse("1 " + std::string(500, 'z'));
    EXPECT_EQ(longWord.status.message(),
              "line 1: unknown action \"" + std::string(40, 'z') + "...\"");
}

TEST(CimScript, NeverCrashesOnArbitraryBytes)
{
    std::mt19937 random(12345);
    using namespace std::string_literals;
    const std::string alphabet = "0123456789. \t\n\r#abcdefghijklmnopqrstuvwxyz-+\x00\xff"s;
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 200, '\0');
        for (char &c : text)
            c = (round % 2) ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        const auto r = CimScript::parse(text);
        if (!r.status.ok()) {
            EXPECT_EQ(r.status.message().rfind("line ", 0), 0u);
        }
        std::int64_t last = 0;
        for (const auto &a : r.actions) {
            EXPECT_GE(a.milliseconds, last);
            last = a.milliseconds;
        }
    }
}

TEST(CimCommandLine, ReadsOptionsAndTheScriptVariable)
{
    auto none = CimCommandLine::parse({}, std::string("/tmp/s.txt"));
    ASSERT_TRUE(none.status.ok());
    EXPECT_EQ(none.scriptPath, "/tmp/s.txt");
    EXPECT_EQ(none.connectDelayMilliseconds, 1000);
    EXPECT_FALSE(CimCommandLine::parse({}, std::string()).scriptPath);
    EXPECT_FALSE(CimCommandLine::parse({}, std::nullopt).scriptPath);

    // With arguments the variable is not consulted.
    auto some =
        CimCommandLine::parse({"--connect-delay", "2.5", "--startup-dialog", "--socket", "/tmp/d"},
                              std::string("/tmp/s.txt"));
    ASSERT_TRUE(some.status.ok()) << some.status.message();
    EXPECT_FALSE(some.scriptPath);
    EXPECT_EQ(some.connectDelayMilliseconds, 2500);
    EXPECT_TRUE(some.startupDialog);
    EXPECT_EQ(some.socketPath, "/tmp/d");
    EXPECT_EQ(CimCommandLine::parse({"--script", "a.txt"}, std::nullopt).scriptPath, "a.txt");
    EXPECT_EQ(
        CimCommandLine::parse({"--connect-delay", "0"}, std::nullopt).connectDelayMilliseconds, 0);

    struct Case
    {
        std::vector<std::string> args;
        const char *message;
    };
    for (const Case &c :
         {Case{{"--script"}, "--script needs a file name"},
          {{"--script", "a", "--script", "b"}, "--script given twice"},
          {{"--connect-delay"}, "--connect-delay needs a number of seconds"},
          {{"--connect-delay", "-1"}, "--connect-delay: bad number of seconds \"-1\""},
          {{"--connect-delay", "3601"}, "--connect-delay: bad number of seconds \"3601\""},
          {{"--connect-delay", "soon"}, "--connect-delay: bad number of seconds \"soon\""},
          {{"--socket"}, "--socket needs a path"},
          {{"--fast"}, "unknown option \"--fast\""}}) {
        const auto r = CimCommandLine::parse(c.args, std::nullopt);
        EXPECT_FALSE(r.status.ok()) << c.message;
        EXPECT_EQ(r.status.message().substr(0, std::string(c.message).size()), c.message);
    }
}
