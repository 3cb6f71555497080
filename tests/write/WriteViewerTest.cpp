// Tests of write.exe: its command line, its window, and the program itself.
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestFolder.h"
#include "tests/ui/QtTestApp.h"
#include "tools/write/TextViewer.h"
#include "tools/write/WriteCommandLine.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace tollmark;

// Checks a text viewer on three levels: how its arguments are parsed, how its window class behaves
// in this process, and how the built program behaves as a child process. The first two run tables
// of cases or names through a loop, while the program tests start WRITE_EXE on Qt's offscreen
// platform, so they need no display. Tests that touch files make a TestFolder of their own, which
// also receives the child's stderr to be read back.
TEST(WriteCommandLine, TakesOneFileAndRefusesUnknownOptions)
{
    struct Case
    {
        // "--" ends the options, so the "-odd name" after it is a file although it starts with a
        // dash.
        std::vector<std::string> arguments;
        std::string error; // empty: accepted
        std::string file;
        bool help;
    } cases[] = {
        {{"/home/ann/readme.wri"}, "", "/home/ann/readme.wri", false},
        {{"--help"}, "", "", true},
        {{"-h", "x"}, "", "", true},
        {{"--", "-odd name"}, "", "-odd name", false},
        {{"--bogus", "readme.wri"}, "unknown option '--bogus'", "", false},
        {{"-x"}, "unknown option '-x'", "", false},
        {{}, "no file given", "", false},
        {{"a", "b"}, "one file at a time, not 2", "", false},
    };
    for (const Case &c : cases) {
        const WriteCommandLine line = WriteCommandLine::parse(c.arguments);
        EXPECT_EQ(line.status.message(), c.error);
        // ok() has to agree with the message, so a refusal without a text, or a text on an
        // accepted line, fails here.
        EXPECT_EQ(line.status.ok(), c.error.empty());
        EXPECT_EQ(line.file, c.file);
        EXPECT_EQ(line.help, c.help);
    }
}

TEST(TextViewer, ShowsTheFileReadOnlyWithItsNameInTheTitle)
{
    // Qt needs a QApplication before the first widget is built, so this comes ahead of any
    // TextViewer.
    qtTestApp();
    TestFolder folder;
    struct Case
    {
        std::string bytes;
        // CR LF is expected back as a single \n, and a leading UTF-8 byte order mark is not part
        // of the text.
        QString shown;
    } cases[] = {
        {"Tollmark\r\nF10 saves\r\n", QStringLiteral("Tollmark\nF10 saves\n")},
        {"Caf\xC3\xA9\n", QStringLiteral("Caf\u00E9\n")},
        // Not UTF-8: the Windows code page, as old read-me files were written.
        {"Caf\xE9 \x80", QStringLiteral("Caf\u00E9 \u20AC")},
        {"\xEF\xBB\xBFwith a mark", QStringLiteral("with a mark")},
    };
    for (const Case &c : cases) {
        folder.write("readme.wri", c.bytes);
        TextViewer viewer;
        ASSERT_TRUE(viewer.open(QString::fromStdString(folder.str() + "/readme.wri")).ok());
        EXPECT_EQ(viewer.text()->toPlainText(), c.shown);
        EXPECT_TRUE(viewer.text()->isReadOnly());
        EXPECT_EQ(viewer.windowTitle(), QStringLiteral("readme.wri - Write"));
    }
}

TEST(TextViewer, SaysInItsWindowWhyAFileCannotBeShown)
{
    qtTestApp();
    TestFolder folder;
    for (const std::string name : {"missing.wri", ""}) {
        const QString path = QString::fromStdString(folder.str() + "/" + name);
        TextViewer viewer;
        const Status s = viewer.open(path);
        ASSERT_FALSE(s.ok());
        // The window has to carry the very text the caller gets in the status.
        EXPECT_EQ(viewer.text()->toPlainText().toStdString(), s.message());
        // rfind with position 0 tests only the start of the message; the reason after the colon is
        // left open.
        EXPECT_EQ(s.message().rfind(path.toStdString() + " cannot be shown: ", 0), 0u)
            << s.message();
    }
}

namespace {
// Gives -1 when no exit code came within 20 seconds, which matches neither the 0 nor the 2 the
// tests expect.
int runWrite(const std::vector<std::string> &arguments, const std::string &stderrFile)
{
    std::vector<std::string> command{WRITE_EXE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess write(command, stderrFile, {"QT_QPA_PLATFORM=offscreen"});
    return write.exitCode(std::chrono::seconds(20)).value_or(-1);
}
} // namespace

TEST(WriteProgram, AnswersHelpAndRefusesUnknownOptionsNamingThem)
{
    TestFolder folder;
    const std::string errors = folder.str() + "/stderr.txt";
    EXPECT_EQ(runWrite({"--help"}, errors), 0);
    EXPECT_EQ(folder.read("stderr.txt"), "");
    EXPECT_EQ(runWrite({"--bogus"}, errors), 2);
    const std::string said = folder.read("stderr.txt");
    // Only the first line is compared, so more text may follow it.
    EXPECT_EQ(said.substr(0, said.find('\n')), "write.exe: unknown option '--bogus'");
}

TEST(WriteProgram, StaysOpenOnTheFileUntilClosed)
{
    TestFolder folder;
    folder.write("readme.wri", "Tollmark\n");
    ChildProcess write({WRITE_EXE, folder.str() + "/readme.wri"}, folder.str() + "/stderr.txt",
                       {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(write.started());
    // A viewer is still running once a short wait for its end has passed.
    EXPECT_FALSE(write.exitCode(std::chrono::milliseconds(300)).has_value());
    // The stderr file is read after this, so what the viewer wrote while it ran counts too.
    write.stop(SIGTERM);
    EXPECT_EQ(folder.read("stderr.txt"), "");
}
