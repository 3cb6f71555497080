// ProcessFigures: what a running program costs, read from /proc: processor time, resident memory
// and wake-ups.
#pragma once

#include <optional>
#include <sys/types.h>

namespace tollmark {

// The processor time all threads of the process have used so far, in seconds: each thread's run
// time from the scheduler (nanoseconds) where the kernel keeps it, else the user and system time of
// the process in clock ticks. Nothing once the process has gone.
std::optional<double> processorSeconds(pid_t pid);
// Its resident memory in KiB; nothing once it has gone.
std::optional<long> residentKiB(pid_t pid);
// The voluntary context switches of all its threads so far: each a sleep that something ended, so
// a wake-up. Nothing once it has gone.
std::optional<long long> wakeups(pid_t pid);

} // namespace tollmark
