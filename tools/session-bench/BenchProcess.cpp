// BenchProcess: spawning and ending the measured programs, and reading their figures from /proc.
#include "tools/session-bench/BenchProcess.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs a program as a child process and reads what a process costs from /proc. The constructor
// spawns the child, exitCode() polls for its end and stop() forces it; they share m_pid, positive
// only after a successful spawn, and m_status, set once the child has been reaped. The two free
// functions take any pid and answer with nothing when /proc has no figures for it.
extern char **environ;

namespace tollmark {

namespace {

std::string nameOf(const std::string &entry)
{
    return entry.substr(0, entry.find('='));
}

std::string readText(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

BenchProcess::BenchProcess(const std::vector<std::string> &command,
                           const std::vector<std::string> &environment, const std::string &logFile)
{
    if (command.empty())
        return;
    std::vector<std::string> args(command);
    std::vector<std::string> env(environment);
    // Inherited entries follow the caller's, minus those whose name the caller sets: with
    // "DISPLAY=:5" given, an inherited "DISPLAY=:0" is dropped.
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string &ours : environment)
            replaced = replaced || nameOf(ours) == nameOf(entry);
        if (!replaced)
            env.push_back(entry);
    }
    // These pointers lead into the strings of args and env, so both vectors must be complete
    // first: growing one later could move its strings.
    std::vector<char *> argv, envp;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    // Comes after the open of descriptor 1, so that errors land in the log file too.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

BenchProcess::~BenchProcess()
{
    stop();
}

// Looks before it checks the deadline, so a limit of zero still polls once. The kernel hands out
// the status a single time, hence the copy in m_status for later calls.
std::optional<int> BenchProcess::exitCode(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!m_status && m_pid > 0) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_status;
}

void BenchProcess::stop()
{
    // A reaped child's pid may already belong to another process, so it must not be signalled.
    if (m_pid <= 0 || m_status)
        return;
    ::kill(m_pid, SIGTERM);
    if (!exitCode(std::chrono::seconds(2))) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_status = 128 + SIGKILL;
    }
}

std::optional<double> processorSeconds(pid_t pid)
{
    const std::string folder = "/proc/" + std::to_string(pid);
    // Each thread's run time in nanoseconds: the first field of its schedstat.
    std::error_code ec;
    double total = 0;
    bool any = false;
    for (const auto &task : std::filesystem::directory_iterator(folder + "/task", ec)) {
        std::istringstream in(readText(task.path().string() + "/schedstat"));
        long long ns = 0;
        if (in >> ns) {
            total += double(ns) / 1e9;
            any = true;
        }
    }
    if (any)
        return total;
    // Without schedstat: user and system time of the whole process, in clock ticks.
    const std::string stat = readText(folder + "/stat");
    // The program name stands in parentheses and may itself hold spaces or ")", so fields are
    // counted from the last one.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // Index 0 is the state, field 3 of the line, so 11 and 12 are fields 14 and 15.
    for (int i = 0; i < 13 && in >> field; ++i) {
        if (i == 11)
            utime = std::stoll(field);
        if (i == 12)
            stime = std::stoll(field);
    }
    if (!in)
        return std::nullopt;
    // At 100 ticks a second, 250 + 50 ticks give 3.0 seconds.
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

std::optional<long> residentKiB(pid_t pid)
{
    std::istringstream in(readText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(in, line);) {
        // stol skips the blanks before the number and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return std::nullopt;
}

} // namespace tollmark
