// LinuxSystemInfo: the About box's version and free figures, taken from the Linux host.
#pragma once

#include "platform/SystemInfo.h"

#include <string_view>

namespace tollmark {

// What the figures mean here:
//   GetVersion, low word: always Windows 3.10 (0x0A03), the system Tollmark emulates.
//   GetVersion, high word (the DOS word): the host's kernel version, major.minor from uname, so
//     Linux 6.1 shows as "6.01"; major capped at 255 and minor at 99 so the two-decimal text
//     stays a faithful reading.
//   GetFreeSpace: the memory available to new programs (MemAvailable of /proc/meminfo) in
//     bytes, capped at 4 GiB - 1 as the 32-bit call can hold no more.
//   GetFreeSystemResources: the share of this process's file-descriptor table still free
//     (soft RLIMIT_NOFILE against the open descriptors), 0 to 100: like the old USER and GDI
//     heaps, a per-process table whose exhaustion stops a program opening windows and files.
class LinuxSystemInfo : public SystemInfo
{
public:
    std::uint32_t GetVersion() override;
    std::uint32_t GetFreeSpace(unsigned flags) override;
    int GetFreeSystemResources(unsigned flags) override;

    // The DOS word for a kernel release text such as "6.1.0-18-amd64"; 0 when it has no version.
    static std::uint16_t dosWordFor(std::string_view release);
    // MemAvailable in bytes from the text of /proc/meminfo, capped; 0 when absent.
    static std::uint32_t freeBytesFrom(std::string_view meminfo);
    // Percentage free of a table of `limit` entries with `used` in use, rounded down, 0 to 100.
    static int percentFree(long long used, long long limit);
};

} // namespace tollmark
