// LogGrowthWatch: inotify on the program's folder, and the log book's size after each event.
#include "tools/meter-bench/LogGrowthWatch.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tollmark {

// Records the size of one file by watching its folder and measuring the file again after each
// batch of events. open() stores a first size, which bytes() and process() rely on, so neither may
// be called before it has succeeded. The events serve only as a wake-up; what they say is not
// looked at.
LogGrowthWatch::~LogGrowthWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LogGrowthWatch::open(const std::filesystem::path &folder, const std::string &name)
{
    m_folder = folder;
    m_name = name;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Watching the folder rather than the file also covers a file that is created, renamed or
    // deleted later.
    if (m_fd < 0 || ::inotify_add_watch(m_fd, folder.c_str(),
                                        IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO |
                                            IN_DELETE | IN_MOVED_FROM) < 0) {
        m_error = folder.string() + ": " + std::strerror(errno);
        return false;
    }
    m_sizes.push_back({Clock::now(), currentSize()});
    return true;
}

std::filesystem::path LogGrowthWatch::file() const
{
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(m_folder, ec))
        if (::strcasecmp(entry.path().filename().c_str(), m_name.c_str()) == 0)
            return entry.path();
    return {};
}

std::uintmax_t LogGrowthWatch::currentSize() const
{
    const std::filesystem::path f = file();
    std::error_code ec;
    const std::uintmax_t n = f.empty() ? 0 : std::filesystem::file_size(f, ec);
    // A missing file counts as 0 bytes, and so does a failed file_size(), which would otherwise
    // return the largest uintmax_t.
    return ec ? 0 : n;
}

void LogGrowthWatch::process()
{
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    // The descriptor is non-blocking, so the loop ends once the queue is empty.
    while (::read(m_fd, buffer, sizeof buffer) > 0)
        any = true;
    if (!any)
        return;
    const Clock::time_point now = Clock::now();
    const std::uintmax_t n = currentSize();
    // Growth from 70 to 140 to 210 bytes within one batch is recorded as 210 alone.
    if (n != m_sizes.back().bytes)
        m_sizes.push_back({now, n});
}

} // namespace tollmark
