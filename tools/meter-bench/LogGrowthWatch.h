// LogGrowthWatch: the size of the log book in a folder, each change stamped with the moment the
// file system told of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tollmark {

class LogGrowthWatch
{
public:
    using Clock = std::chrono::steady_clock;
    struct Size
    {
        Clock::time_point at;
        std::uintmax_t bytes;
    };

    LogGrowthWatch() = default;
    ~LogGrowthWatch();
    LogGrowthWatch(const LogGrowthWatch &) = delete;
    LogGrowthWatch &operator=(const LogGrowthWatch &) = delete;

    // Watches `folder` for changes to the file `name` (found without regard to case); false, with
    // the reason in error(), when the folder cannot be watched.
    bool open(const std::filesystem::path &folder, const std::string &name);
    const std::string &error() const { return m_error; }
    int descriptor() const { return m_fd; }
    void process();
    std::uintmax_t bytes() const { return m_sizes.back().bytes; }
    const std::vector<Size> &sizes() const { return m_sizes; }
    std::filesystem::path file() const;

private:
    std::uintmax_t currentSize() const;

    int m_fd = -1;
    std::filesystem::path m_folder;
    std::string m_name;
    std::vector<Size> m_sizes;
    std::string m_error;
};

} // namespace tollmark
