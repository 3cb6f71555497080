// BenchProcess: a program the benchmark starts, and what it costs: processor time and memory.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tollmark {

// Started with posix_spawn (no shell), standard input /dev/null, standard output and error into
// `logFile`; `environment` entries ("NAME=value") replace the benchmark's own. Ended (SIGTERM,
// then SIGKILL after two seconds) when it goes out of scope.
class BenchProcess
{
public:
    BenchProcess(const std::vector<std::string> &command,
                 const std::vector<std::string> &environment, const std::string &logFile);
    ~BenchProcess();
    BenchProcess(const BenchProcess &) = delete;
    BenchProcess &operator=(const BenchProcess &) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // The exit code (128 + the signal) once the program has ended within `limit`.
    std::optional<int> exitCode(std::chrono::milliseconds limit);
    void stop();

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Processor time a process has used, all its threads together, in seconds (from the scheduler's
// nanosecond counts where the kernel keeps them, else from the clock ticks); nothing once it is
// gone.
std::optional<double> processorSeconds(pid_t pid);
// Its resident memory in KiB; nothing once it is gone.
std::optional<long> residentKiB(pid_t pid);

} // namespace tollmark
