// ProcessFigures: the /proc files of a process, read for its figures.
#include "platform/testing/ProcessFigures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tollmark {

namespace {

// Turns text from /proc into processor time, resident memory and voluntary context switches. A
// file that cannot be opened reads as empty text, so the parsers find no figure and answer nothing
// instead of zero. Processor time and switches are summed over the threads listed under task.
std::string readText(const std::filesystem::path &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path procOf(pid_t pid)
{
    return std::filesystem::path("/proc") / std::to_string(pid);
}

} // namespace

// Prefers the nanoseconds in each thread's schedstat: 1500000000 and 500000000 give 2.0 seconds.
// Without any such figure it falls back to the clock ticks in stat.
std::optional<double> processorSeconds(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const std::filesystem::path folder = procOf(pid);
    std::error_code ec;
    double total = 0;
    bool any = false;
    for (const auto &task : std::filesystem::directory_iterator(folder / "task", ec)) {
        std::istringstream in(readText(task.path() / "schedstat"));
        long long ns = 0;
        if (in >> ns) {
            total += static_cast<double>(ns) / 1e9;
            any = true;
        }
    }
    if (any)
        return total;
    // Fields 14 and 15 of stat (user and system time), counted after the command's parenthesis.
    const std::string stat = readText(folder / "stat");
    // The last parenthesis, since the command name may itself contain ')' or spaces. Two
    // characters on, past the blank, field 3 begins.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 > stat.size())
        return std::nullopt;
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    long long ticks = 0;
    // With 250 and 50 ticks at 100 a second, the answer is 3.0. Text that ends too early leaves
    // the stream failed, which gives nothing.
    for (int n = 3; n <= 15 && in >> field; ++n)
        if (n >= 14)
            ticks += std::atoll(field.c_str());
    if (!in)
        return std::nullopt;
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::optional<long> residentKiB(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    std::istringstream in(readText(procOf(pid) / "status"));
    // "VmRSS:" is six characters long, and atol skips the blanks after it and stops at the unit.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return std::nullopt;
}

std::optional<long long> wakeups(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    long long sum = 0;
    // Tells a true sum of zero from having found no counter at all.
    bool any = false;
    std::error_code ec;
    for (const auto &task : std::filesystem::directory_iterator(procOf(pid) / "task", ec)) {
        std::istringstream in(readText(task.path() / "status"));
        // The match must be at the line's start, or "nonvoluntary_ctxt_switches:" would count too;
        // the number follows the 24 characters of the label.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                sum += std::atoll(line.c_str() + 24);
                any = true;
            }
    }
    return any ? std::optional<long long>(sum) : std::nullopt;
}

} // namespace tollmark
