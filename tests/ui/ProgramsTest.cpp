// Tests of the Qt programs as a user meets them: their command lines, a terminal free of the
// toolkit's notes, and a window whose load runs until the program ends.
#include "platform/testing/Eventually.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/VirtualDisplay.h"
#include "ui/ToolkitMessages.h"

#include <QImage>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

using namespace tollmark;

namespace {

// `code` is the exit code, or 128 plus the signal number when a signal ended the program: 139 for
// signal 11. It also stays -1 when the program could not be started.
struct Outcome
{
    int code = -1; // -1: did not end within the bound
    std::string out;
    std::string err;
};

// Runs `command` in `folder` with the test's environment less the variables in `unset` plus
// `extra` ("NAME=value"), its output kept in files there, and waits for its end.
Outcome run(const TestFolder &folder, const std::vector<std::string> &command,
            const std::vector<std::string> &unset = {}, const std::vector<std::string> &extra = {},
            std::chrono::seconds limit = std::chrono::seconds(60))
{
    std::vector<std::string> args(command);
    // The pointers lead into the strings of `args`, so that vector must not change once they are
    // taken. The same holds for `env` and `envp` below.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The extras go in front of the inherited variables. When a name is in both, a lookup that
    // takes the first match, as getenv does in glibc, finds the extra one.
    std::vector<std::string> env(extra);
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        bool keep = true;
        // The comparison includes the "=", so unsetting "DISPLAY" leaves a variable such as
        // "DISPLAY_NAME" in place.
        for (const std::string &u : unset)
            keep &= entry.compare(0, u.size() + 1, u + "=") != 0;
        if (keep)
            env.push_back(entry);
    }
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = folder.str() + "/.stdout", err = folder.str() + "/.stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.str().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Files take any amount of output. With a pipe that is read after the end, a program that
    // writes a lot would block on the full pipe and run into the time limit.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    Outcome outcome;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        // WNOHANG makes each try return at once, so the wait can stop at `limit`. A program still
        // running then is killed and waited for, which leaves no zombie, and `code` keeps its -1.
        const bool ended =
            eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        } else if (WIFEXITED(status)) {
            outcome.code = WEXITSTATUS(status);
        } else {
            outcome.code = 128 + WTERMSIG(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = folder.read(".stdout");
    outcome.err = folder.read(".stderr");
    // Removed once read, so that the folder holds just what the program itself wrote; the command
    // line test checks that it is empty.
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return outcome;
}

// Outside the handler because Qt takes a plain function pointer, which cannot capture a local
// list.
std::vector<std::string> messages;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    messages.push_back(message.toStdString());
}

} // namespace

TEST(ToolkitMessages, OnlyTheToolkitsNotesAboutItsEnvironmentAreDropped)
{
    struct Case
    {
        QtMsgType type;
        const char *category;
        const char *message;
        bool dropped;
    };
    const Case table[] = {
        {QtWarningMsg, "default",
         "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", true},
        {QtWarningMsg, "default", "This plugin does not support propagateSizeHints()", true},
        {QtWarningMsg, "default", "This plugin does not support raise()", true},
        {QtWarningMsg, nullptr, "This plugin does not support lower()", true},
        // A runtime folder that others may read is a warning worth reading.
        {QtWarningMsg, "default",
         "QStandardPaths: wrong permissions on runtime directory /run/user/0, 0755 instead of 0700",
         false},
        {QtCriticalMsg, "default", "This plugin does not support raise()", false},
        {QtWarningMsg, "qt.qpa.xcb", "This plugin does not support raise()", false},
        {QtWarningMsg, "default", "QObject::connect: No such signal QTimer::tick()", false},
        {QtWarningMsg, "default", "", false},
    };
    for (const Case &c : table)
        EXPECT_EQ(isToolkitChatter(c.type, c.category, QString::fromUtf8(c.message)), c.dropped)
            << c.message;

    // Installed over another handler, it passes every other message on to that one.
    qInstallMessageHandler(keepMessage);
    quietToolkitMessages();
    // This second call finds the filter itself installed. If it were taken as the handler to pass
    // messages on to, a message would go round without end; the list below shows each kept message
    // once.
    quietToolkitMessages();
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
    qWarning("Tally.lg4: cannot be read");
    qInfo("This plugin does not support raise()");
    EXPECT_EQ(messages, (std::vector<std::string>{"Tally.lg4: cannot be read",
                                                  "This plugin does not support raise()"}));
}

TEST(ProgramCommandLines, HelpAnswersAndAnUnknownOptionIsRefusedByName)
{
    struct Case
    {
        std::vector<std::string> command;
        int code;
        const char *outStart; // the output begins with this; nullptr: no output
        const char *errNames; // the one line of error output names this; nullptr: none
    };
    std::vector<Case> table = {
        {{SCREENSHOTS, "--help"}, 0, "Usage: tollmark-screenshots", nullptr},
        {{SCREENSHOTS, "--bogus"}, 2, nullptr, "'--bogus'"},
        {{SCREENSHOTS, "-x", "pictures"}, 2, nullptr, "'-x'"},
        {{SCREENSHOTS}, 2, nullptr, "folder"},
        {{SCREENSHOTS, "one", "two"}, 2, nullptr, "'two'"},
#ifdef BENCH_PUMP
        {{BENCH_PUMP, "--help"}, 0, "Usage: tollmark-bench-pump", nullptr},
        {{BENCH_PUMP, "--seconds=3"}, 2, nullptr, "'--seconds=3'"},
        {{BENCH_PUMP, "three"}, 2, nullptr, "'three'"},
        {{BENCH_PUMP, "1", "10"}, 2, nullptr, "'10'"},
#endif
#ifdef BENCH_GRID
        {{BENCH_GRID, "--help"}, 0, "Usage: tollmark-bench-grid", nullptr},
        {{BENCH_GRID, "--bogus"}, 2, nullptr, "'--bogus'"},
#endif
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.command.back());
        TestFolder cwd;
        const Outcome o = run(cwd, c.command);
        EXPECT_EQ(o.code, c.code);
        if (c.outStart) {
            EXPECT_EQ(o.out.rfind(c.outStart, 0), 0u) << o.out;
        } else {
            EXPECT_EQ(o.out, "");
        }
        if (c.errNames) {
            EXPECT_NE(o.err.find(c.errNames), std::string::npos) << o.err;
            // The first line break is also the last character, so there is exactly one line. For
            // empty output both sides would be npos and equal, but then the check above has
            // already failed.
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
        } else {
            EXPECT_EQ(o.err, "");
        }
        // Nothing was written where the program ran: no folder named after an option.
        EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
    }
}

TEST(ProgramCommandLines, TheScreenshotToolWritesItsPicturesWithoutAWordOnTheTerminal)
{
    TestFolder cwd;
    // Without these two variables the tool has to choose its platform itself, and Qt has cause for
    // its note about the missing runtime folder. The error output must be empty all the same.
    const Outcome o = run(cwd, {SCREENSHOTS, "shots"}, {"XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.err, "");
    for (const char *name : {"startupform", "startupform-about", "Form2", "Form2-terminal", "Form3",
                             "Form3-add", "setupform", "setupform-insert"}) {
        const std::string path = std::string("shots/") + name + ".png";
        EXPECT_NE(o.out.find(path + "\n"), std::string::npos) << path;
        EXPECT_FALSE(QImage(QString::fromStdString((cwd.path() / path).string())).isNull()) << path;
    }
    // The start-up window shows its welcome text, and the About box two lines more: the dark
    // pixels of the letters on the white window, inside the frame and below any caption bar.
    auto ink = [&](const char *name, int top) {
        const QImage image(QString::fromStdString((cwd.path() / "shots" / name).string()));
        int dark = 0;
        for (int y = top; y < image.height() - 40; ++y)
            for (int x = 6; x < image.width() - 6; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    const int welcome = ink("startupform.png", 6);
    // Starts 20 rows lower than the count above to leave out the About box's caption bar, whose
    // dark pixels would otherwise count as text.
    const int about = ink("startupform-about.png", 26);
    EXPECT_GT(welcome, 200);
    EXPECT_GT(about, welcome + 200);
}

TEST(EndlessLoad, TheWindowIsOnTheScreenTakesAClickAndTheProgramEndsFromInside)
{
    VirtualDisplay display;
    ASSERT_TRUE(display.started()) << display.error();
    TestFolder folder;
    const std::string report = folder.str() + "/report";
    const std::vector<std::string> screen = {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb"};
    Outcome probe;
    // run blocks until the probe has ended, and the probe waits for a click, so it needs a thread
    // of its own. `probe` may be read after the join.
    std::thread program([&] {
        probe = run(folder, {ENDLESS_LOAD_PROBE, report}, {"XDG_RUNTIME_DIR"}, screen);
    });
    // Once the window is painted, a click on its button through the X server.
    int x = -1, y = -1;
    const bool ready = eventually([&] {
        std::istringstream in(folder.read("report"));
        std::string word;
        return in >> word >> x >> y && word == "ready";
    });
    Outcome click;
    if (ready) {
        // A folder of its own, because run writes and then removes .stdout and .stderr in the
        // folder it is given, and the probe is still using those in `folder`.
        TestFolder clickFolder;
        click = run(
            clickFolder,
            {"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"},
            {}, screen);
    }
    // Joined before the assertion, which returns from the test when it fails: destroying a thread
    // that is still joinable ends the whole test program. If the probe was never ready, no click
    // comes and this waits until run's 60 seconds are over.
    program.join();
    ASSERT_TRUE(ready) << "exit code " << probe.code << ": " << probe.err;
    EXPECT_EQ(click.code, 0) << click.err;
    EXPECT_EQ(probe.code, 3);
    EXPECT_EQ(probe.err, "");
    std::istringstream in(folder.read("report"));
    std::string line, word;
    // Skips the "ready" line, so that the next word read is the "done" written after the click.
    std::getline(in, line);
    int paints = 0, ticks = 0, deleted = 0;
    ASSERT_TRUE(in >> word >> paints >> ticks >> deleted) << folder.read("report");
    EXPECT_EQ(word, "done");
    EXPECT_GT(paints, 0);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(deleted, 1);
}
