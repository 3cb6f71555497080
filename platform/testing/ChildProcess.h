// ChildProcess: a program a test starts, with its standard error in a file; ended when it goes.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tollmark {

// Started with posix_spawn, no shell; standard input is /dev/null and standard error goes to
// `stderrFile`, standard output to `stdoutFile` when one is given. `extraEnvironment` entries
// ("NAME=value") override the test's own environment.
// Going out of scope ends the program (SIGTERM, then SIGKILL after two seconds) and reaps it.
class ChildProcess
{
public:
    ChildProcess(const std::vector<std::string> &command, const std::string &stderrFile,
                 const std::vector<std::string> &extraEnvironment = {},
                 const std::string &stdoutFile = {});
    // A log that several programs write into: both output streams go to its end.
    struct SharedLog
    {
        std::string path;
    };
    ChildProcess(const std::vector<std::string> &command, const SharedLog &log,
                 const std::vector<std::string> &extraEnvironment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Sends a signal and returns at once.
    void signal(int signal);
    // Sends a signal and waits until the program has ended.
    void stop(int signal);
    // Ends the program as going out of scope does: SIGTERM, then SIGKILL after two seconds.
    void end();
    // The exit code (128 + the signal for a killed program) once it has ended within `limit`;
    // nothing while it still runs.
    std::optional<int> exitCode(std::chrono::milliseconds limit);

private:
    struct Output
    {
        std::string stdoutFile; // empty: the test's own
        std::string stderrFile;
        bool shared = false; // one file for both, appended to
    };
    void start(const std::vector<std::string> &command,
               const std::vector<std::string> &extraEnvironment, const Output &output);

    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Runs `body` in a forked copy of the test and answers the value it returned, as the child's exit
// code; -1 when the child did not end normally. For checks that need a changed process: fewer
// rights (becomeOrdinaryUser), a file-size limit.
int exitCodeOfChild(const std::function<int()> &body);

// In a child made by exitCodeOfChild: gives up root for the ordinary user "nobody" (uid and gid
// 65534), so that permissions apply as they do to users; true when the process is not root now.
bool becomeOrdinaryUser();

// The standard output of `command` run through the shell, its error output dropped: how a test
// runs xdotool and the like and reads what they print.
std::string commandOutput(const std::string &command);

} // namespace tollmark
