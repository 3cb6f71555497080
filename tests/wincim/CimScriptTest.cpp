// Tests of the simulated client's script parser and command line.
#include "tools/wincim/CimScript.h"
#include "tools/wincim/CimCommandLine.h"

#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <random>

#include <sys/stat.h>

using namespace tollmark;
using Kind = CimScriptAction::Kind;

TEST(CimScript, ParsesEveryActionWithTimesCommentsAndBlankLines)
{
    // The uneven layout is deliberate input: a carriage return before a newline, a tab after the
    // time, an action in capitals, "8." without decimals and a last line without a newline must
    // all be accepted. Equal times on successive lines are accepted too.
    const auto ok = CimScript::parse(
        "# a whole session\n\n0 connect\r\n1.5\tgo QUOTES # the quotes\n  2.25  LEAVE\n3 open PC "
        "Forum +\n"
        "3 activate  PC Forum +  \n4 close PC Forum +\n5 dialog Terminal\n"
        "6 close-dialog Terminal\n7 minimize\n8. restore\n9.0009 disconnect\n"
        "9.5 ribbon-case UPPER\n9.5 ribbon-case normal\n9.5 ribbon-tools 18\n"
        "9.5 retitle PC Forum + -> PC Forum\n9.5 retitle a->b->c\n10 exit");
    ASSERT_TRUE(ok.ok()) << ok.message();
    // Times become whole milliseconds by cutting, not rounding: 9.0009 gives 9000. For ribbon-case
    // the argument stays as typed and the last field holds 1 for upper, 0 for normal. A retitle
    // splits at its first arrow, so "a->b->c" gives "a" and "b->c".
    const std::vector<CimScriptAction> expected = {
        {0, Kind::Connect, "", 3, "", 0},
        {1500, Kind::Go, "QUOTES", 4, "", 0},
        {2250, Kind::Leave, "", 5, "", 0},
        {3000, Kind::Open, "PC Forum +", 6, "", 0},
        {3000, Kind::Activate, "PC Forum +", 7, "", 0},
        {4000, Kind::Close, "PC Forum +", 8, "", 0},
        {5000, Kind::Dialog, "Terminal", 9, "", 0},
        {6000, Kind::CloseDialog, "Terminal", 10, "", 0},
        {7000, Kind::Minimize, "", 11, "", 0},
        {8000, Kind::Restore, "", 12, "", 0},
        {9000, Kind::Disconnect, "", 13, "", 0},
        {9500, Kind::RibbonCase, "UPPER", 14, "", 1},
        {9500, Kind::RibbonCase, "normal", 15, "", 0},
        {9500, Kind::RibbonTools, "18", 16, "", 18},
        {9500, Kind::Retitle, "PC Forum +", 17, "PC Forum", 0},
        {9500, Kind::Retitle, "a", 18, "b->c", 0},
        {10000, Kind::Exit, "", 19, "", 0},
    };
    EXPECT_EQ(*ok, expected);
    EXPECT_TRUE(CimScript::parse("").ok());
    // Text holding just comments and white space is a valid script with no actions, not an error.
    EXPECT_TRUE(CimScript::parse("# nothing\n   \n\t\n")->empty());
}

TEST(CimScript, RefusesABadLineNamingIt)
{
    struct Case
    {
        const char *line;
        const char *message;
    };
    // The time is checked against the line before: 0.5 after 1 is refused. A comment is cut off
    // before the action and argument are looked for, so "5 # go QUOTES" counts as a time with no
    // action.
    for (Case c :
         {Case{"jump", "line 2: bad time \"jump\""},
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
          {"5 open a\x01", "line 2: control character in the line"},
          {"5 ribbon-case lower", "line 2: ribbon-case takes upper or normal, found \"lower\""},
          {"5 ribbon-tools 101", "line 2: ribbon-tools takes a count from 0 to 100"},
          {"5 ribbon-tools 2.5", "line 2: ribbon-tools takes a count from 0 to 100"},
          {"5 ribbon-tools", "line 2: ribbon-tools needs an argument"},
          {"5 retitle PC Forum +", "line 2: retitle takes OLD TITLE -> NEW TITLE"},
          {"5 retitle -> PC Forum", "line 2: retitle takes OLD TITLE -> NEW TITLE"},
          {"5 retitle PC Forum + ->", "line 2: retitle takes OLD TITLE -> NEW TITLE"}}) {
        const auto r = CimScript::parse(std::string("1 connect\n") + c.line + "\n9 exit\n");
        EXPECT_FALSE(r.ok()) << c.line;
        // Just the beginning is compared, which lets a message go on with further help after the
        // expected words.
        EXPECT_EQ(r.message().substr(0, std::string(c.message).size()), c.message) << c.line;
    }
    // The limit is tested from both sides: 256 characters are refused and 255 load.
    const auto tooLong = CimScript::parse("1 open " + std::string(CimScript::MaxArgument + 1, 'x'));
    EXPECT_EQ(tooLong.message(), "line 1: argument longer than 255 characters");
    EXPECT_TRUE(CimScript::parse("1 open " + std::string(CimScript::MaxArgument, 'x')).ok());
    // A long bad word is shown shortened, so the message stays one line.
    const auto longWord = CimScript::parse("1 " + std::string(500, 'z'));
    EXPECT_EQ(longWord.message(), "line 1: unknown action \"" + std::string(40, 'z') + "...\"");
}

TEST(CimScript, NeverCrashesOnArbitraryBytes)
{
    // The fixed seed produces the same 2000 texts on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    using namespace std::string_literals;
    // The s suffix keeps the zero byte and the 0xff after it; a plain literal turned into a string
    // would end at the zero.
    const std::string alphabet = "0123456789. \t\n\r#abcdefghijklmnopqrstuvwxyz-+\x00\xff"s;
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 200, '\0');
        // Odd rounds use arbitrary bytes. Even rounds draw from characters that scripts use, which
        // gives them a better chance of getting past the time check and into the later ones.
        for (char &c : text)
            c = (round % 2) ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        const auto r = CimScript::parse(text);
        if (!r) {
            // Searching backwards from position 0 can match only at the start, so this requires
            // every refusal to begin with "line ".
            EXPECT_EQ(r.message().rfind("line ", 0), 0u);
            continue;
        }
        // Starting at 0 also rules out a negative first time; equal times pass.
        std::int64_t last = 0;
        for (const auto &a : *r) {
            EXPECT_GE(a.milliseconds, last);
            last = a.milliseconds;
        }
    }
}

TEST(CimScript, LoadsOnlyARegularFileOfBoundedSize)
{
    TestFolder folder;
    const std::string dir = folder.str() + "/";
    // These ten bytes also begin full.txt, where the "#" and the final newline bring the overhead
    // to the 12 subtracted from MaxBytes.
    folder.write("ok.txt", "0 connect\n");
    // Exactly the most a script may hold: a comment line filling it.
    folder.write("full.txt", "0 connect\n#" + std::string(CimScript::MaxBytes - 12, 'x') + "\n");
    // Blank lines alone would parse as an empty script, so nothing but the size can cause this
    // refusal.
    folder.write("over.txt", std::string(CimScript::MaxBytes + 1, '\n'));
    folder.write("bad.txt", "0 fly\n");
    // Opening a FIFO for reading normally blocks until a writer comes, so a loader that did so
    // would hang here instead of failing.
    ASSERT_EQ(::mkfifo((dir + "fifo").c_str(), 0600), 0);

    struct Case
    {
        const char *name;
        const char *message; // after the file's name; "" when it loads
    };
    for (const Case &c : {Case{"ok.txt", ""},
                          {"full.txt", ""},
                          {"over.txt", ": larger than 1048576 bytes"},
                          {"bad.txt", ": line 1: unknown action \"fly\""},
                          {"fifo", ": Not a regular file (a FIFO)"}}) {
        const auto r = CimScript::load(dir + c.name);
        // A file that loads yields "" on both sides, so one comparison covers success and failure.
        // Errors begin with the full path, and a parse error keeps its line number after it.
        EXPECT_EQ(r.ok() ? std::string() : r.message(),
                  *c.message ? dir + c.name + c.message : std::string());
        if (r) {
            // This must stop the test on a wrong count, because front() on an empty list is
            // undefined. The filler comment in full.txt adds no action.
            ASSERT_EQ(r->size(), 1u) << c.name;
            EXPECT_EQ(r->front().kind, Kind::Connect);
        }
    }
}

TEST(CimCommandLine, ReadsOptionsAndTheScriptVariable)
{
    // With no arguments, the second parameter supplies the script path.
    auto none = CimCommandLine::parse({}, std::string("/tmp/s.txt"));
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->scriptPath, "/tmp/s.txt");
    EXPECT_EQ(none->connectDelayMilliseconds, 1000);
    // An empty variable counts the same as an unset one: there is no script path.
    EXPECT_FALSE(CimCommandLine::parse({}, std::string())->scriptPath);
    EXPECT_FALSE(CimCommandLine::parse({}, std::nullopt)->scriptPath);

    // With arguments the variable is not consulted.
    auto some =
        CimCommandLine::parse({"--connect-delay", "2.5", "--startup-dialog", "--socket", "/tmp/d"},
                              std::string("/tmp/s.txt"));
    ASSERT_TRUE(some.ok()) << some.message();
    EXPECT_FALSE(some->scriptPath);
    EXPECT_EQ(some->connectDelayMilliseconds, 2500);
    EXPECT_TRUE(some->startupDialog);
    EXPECT_EQ(some->socketPath, "/tmp/d");
    EXPECT_EQ(CimCommandLine::parse({"--script", "a.txt"}, std::nullopt)->scriptPath, "a.txt");
    // Zero is a valid delay and must not fall back to the default of 1000.
    EXPECT_EQ(
        CimCommandLine::parse({"--connect-delay", "0"}, std::nullopt)->connectDelayMilliseconds, 0);

    struct Case
    {
        std::vector<std::string> args;
        const char *message;
    };
    // An option takes the next word as its value even if it starts with a dash, so "-1" is
    // reported as a bad number, not as an unknown option. 3601 is well formed but above the
    // accepted range.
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
        EXPECT_FALSE(r.ok()) << c.message;
        EXPECT_EQ(r.message().substr(0, std::string(c.message).size()), c.message);
    }
}
