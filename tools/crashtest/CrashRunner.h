// CrashRunner: runs a scenario in a child, kills it at a random moment and checks the files.
#pragma once

#include "tools/crashtest/CrashScenario.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tollmark {

// Where the kill found the child.
enum class Landing
{
    InOperation, // an operation had begun and not returned
    Between,     // before the first, between two or after the last operation
    Finished     // the child had ended by itself
};

struct RunResult
{
    Landing landing = Landing::Between;
    std::size_t completed = 0;       // operations the child finished
    std::vector<std::string> faults; // empty: the run passed
    int leftByKill = 0;              // scratch files the kill left, for the next start to remove
    bool halfway = false;            // the kill left one of the scenario's sound halfway states
    std::chrono::nanoseconds childTime{}; // what the child's operations took, when it finished
};

class CrashRunner
{
public:
    // Runs are made in folders below `workFolder`, one per run, removed after a run that passed.
    explicit CrashRunner(std::filesystem::path workFolder);

    // One run with layout seed `seed`; the child is killed `delay` after it signalled that it
    // starts its first operation, or left to finish when there is no delay.
    RunResult run(CrashScenario &scenario, std::uint64_t seed,
                  std::optional<std::chrono::nanoseconds> delay);

    // The folder a run used (kept when it failed).
    std::filesystem::path runFolder(const CrashScenario &scenario, std::uint64_t seed) const;

private:
    std::filesystem::path m_work;
};

const char *landingName(Landing landing);

} // namespace tollmark
