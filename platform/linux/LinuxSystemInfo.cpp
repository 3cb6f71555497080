// LinuxSystemInfo: uname, /proc/meminfo and the descriptor table.
#include "platform/linux/LinuxSystemInfo.h"

#include "platform/AtomicFile.h"

#include <charconv>
#include <filesystem>
#include <sys/resource.h>
#include <sys/utsname.h>

namespace tollmark {

// Turns facts about the host into the packed numbers of the old Windows calls. The overrides fetch
// raw figures from uname, /proc and the descriptor limit and hand them to static helpers that work
// on their arguments alone, so the arithmetic can be tried without the host. A release of "6.1.0"
// gives 0x0601, which GetVersion places above 0x0A03 to make 0x06010A03.
std::uint16_t LinuxSystemInfo::dosWordFor(std::string_view release)
{
    unsigned major = 0, minor = 0;
    const char *p = release.data(), *end = release.data() + release.size();
    auto r1 = std::from_chars(p, end, major);
    if (r1.ec != std::errc())
        return 0;
    if (r1.ptr < end && *r1.ptr == '.') {
        auto r2 = std::from_chars(r1.ptr + 1, end, minor);
        if (r2.ec != std::errc())
            minor = 0;
    }
    major = major > 255 ? 255 : major;
    minor = minor > 99 ? 99 : minor;
    return static_cast<std::uint16_t>((major << 8) | minor);
}

std::uint32_t LinuxSystemInfo::freeBytesFrom(std::string_view meminfo)
{
    std::size_t at = meminfo.find("MemAvailable:");
    if (at == std::string_view::npos)
        return 0;
    std::size_t i = at + 13;
    while (i < meminfo.size() && meminfo[i] == ' ')
        ++i;
    unsigned long long kb = 0;
    auto r = std::from_chars(meminfo.data() + i, meminfo.data() + meminfo.size(), kb);
    if (r.ec != std::errc())
        return 0;
    // The test comes before the multiplication so that no huge figure can wrap: 4194303 kB is the
    // largest converted, to 4294966272 bytes, and anything above it takes the cap.
    unsigned long long bytes = kb > (0xFFFFFFFFull / 1024) ? 0xFFFFFFFFull : kb * 1024;
    return static_cast<std::uint32_t>(bytes > 0xFFFFFFFFull ? 0xFFFFFFFFull : bytes);
}

int LinuxSystemInfo::percentFree(long long used, long long limit)
{
    if (limit <= 0)
        return 0;
    if (used < 0)
        used = 0;
    if (used >= limit)
        return 0;
    // With 37 used of 1024 this is 987 * 100 / 1024, which gives 96.
    return static_cast<int>((limit - used) * 100 / limit);
}

std::uint32_t LinuxSystemInfo::GetVersion()
{
    struct utsname u;
    std::uint16_t dos = ::uname(&u) == 0 ? dosWordFor(u.release) : 0;
    return (static_cast<std::uint32_t>(dos) << 16) | 0x0A03u;
}

std::uint32_t LinuxSystemInfo::GetFreeSpace(unsigned)
{
    Expected<std::string> text = readWholeFile("/proc/meminfo");
    return text ? freeBytesFrom(*text) : 0;
}

int LinuxSystemInfo::GetFreeSystemResources(unsigned)
{
    struct rlimit rl;
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return 100;
    long long used = 0;
    std::error_code ec;
    // Reading the directory itself holds a descriptor open, so the count includes that one.
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++used;
    return percentFree(used, static_cast<long long>(rl.rlim_cur));
}

} // namespace tollmark
