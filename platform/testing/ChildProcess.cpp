// ChildProcess: spawning, signalling and reaping the programs tests start.
#include "platform/testing/ChildProcess.h"

#include <cstdio>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts a program with its streams redirected, then follows it through two fields: a positive
// m_pid means the spawn succeeded, and a set m_status means the program has ended and been reaped.
// Both constructors go through start(), and end() builds on exitCode() and stop(). Signals are
// sent only between those two states, because the system may give a reaped pid to another process.
// The free functions keep no state: one forks the test itself, the other reads a shell command's
// output.
extern char **environ;

namespace tollmark {

ChildProcess::ChildProcess(const std::vector<std::string> &command, const std::string &stderrFile,
                           const std::vector<std::string> &extraEnvironment,
                           const std::string &stdoutFile)
{
    start(command, extraEnvironment, {stdoutFile, stderrFile, false});
}

ChildProcess::ChildProcess(const std::vector<std::string> &command, const SharedLog &log,
                           const std::vector<std::string> &extraEnvironment)
{
    start(command, extraEnvironment, {log.path, log.path, true});
}

void ChildProcess::start(const std::vector<std::string> &command,
                         const std::vector<std::string> &extraEnvironment, const Output &output)
{
    // m_pid stays -1, so started() is false and the other methods return at once.
    if (command.empty())
        return;
    // A copy, because posix_spawn wants writable char pointers; argv points into these strings, so
    // args must not change afterwards.
    std::vector<std::string> args(command);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The extra settings replace the test's own: a variable set twice would count once for one
    // program and the other time for another (a shell keeps the last, exec the first).
    std::vector<std::string> env(extraEnvironment);
    // With "TZ=UTC" given, an inherited "TZ=CET" has the name "TZ", matches up to the '=' at index
    // 2 and is dropped; "TZDIR=/x" does not match and is kept.
    for (char **e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string &extra : extraEnvironment)
            replaced |= extra.size() > name.size() && extra.compare(0, name.size(), name) == 0 &&
                        extra[name.size()] == '=';
        if (!replaced)
            env.emplace_back(entry);
    }
    // Taken only once env is complete: growing the vector could move the strings and leave these
    // pointers dangling.
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The child carries out the actions in the order added, so stream 1 must be open before it is
    // duplicated onto 2. O_APPEND puts each write at the file's current end, even when other
    // programs write to it too.
    if (output.shared) {
        posix_spawn_file_actions_addopen(&actions, 1, output.stdoutFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        if (!output.stdoutFile.empty())
            posix_spawn_file_actions_addopen(&actions, 1, output.stdoutFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, output.stderrFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // argv[0] is used as a path, with no search of PATH. Failure comes back as the return value,
    // and m_pid is reset because its content is then unspecified.
    if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    end();
}

void ChildProcess::end()
{
    if (m_pid <= 0 || m_status)
        return;
    ::kill(m_pid, SIGTERM);
    // exitCode() reaps the program if it ends in time. SIGKILL cannot be caught or ignored, so the
    // unbounded wait in stop() is kept for that case.
    if (!exitCode(std::chrono::seconds(2)))
        stop(SIGKILL);
}

void ChildProcess::signal(int signal)
{
    if (m_pid > 0 && !m_status)
        ::kill(m_pid, signal);
}

// Blocks without a limit: a program that ignores the signal holds the caller here. One ended by
// SIGKILL (9) gets the status 137.
void ChildProcess::stop(int signal)
{
    if (m_pid <= 0 || m_status)
        return;
    ::kill(m_pid, signal);
    int status = 0;
    if (::waitpid(m_pid, &status, 0) == m_pid)
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<int> ChildProcess::exitCode(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The state is checked before the deadline, so a limit of zero still polls once. A status
    // already collected is returned again without another waitpid.
    while (!m_status && m_pid > 0) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_status;
}

int exitCodeOfChild(const std::function<int()> &body)
{
    pid_t child = ::fork();
    if (child < 0)
        return -1;
    // _exit skips exit handlers and the flushing of stdio buffers, so output the test had buffered
    // before the fork is not written twice. Only the low eight bits of the result survive: 256
    // would arrive as 0.
    if (child == 0)
        ::_exit(body());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool becomeOrdinaryUser()
{
    if (::geteuid() != 0)
        return true;
    // The group goes first; once the user id is no longer root, the process may not change its
    // group.
    return ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

std::string commandOutput(const std::string &command)
{
    std::string out;
    if (FILE *pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        // A line longer than 255 characters arrives in pieces that join up again in out. If popen
        // fails, the result is empty.
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

} // namespace tollmark
