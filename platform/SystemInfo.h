// SystemInfo: the version, free-memory and free-resources figures of the About box.
#pragma once

#include <cstdint>

namespace tollmark {

class SystemInfo
{
public:
    virtual ~SystemInfo() = default;
    // Low word: the Windows version, major in the low byte and minor in the high byte (3.10 is
    // 0x0A03). High word: the DOS version, major in the high byte and minor in the low byte.
    virtual std::uint32_t GetVersion() = 0;
    // Free memory in bytes.
    virtual std::uint32_t GetFreeSpace(unsigned flags) = 0;
    // Free system resources as a percentage, 0 to 100.
    virtual int GetFreeSystemResources(unsigned flags) = 0;
};

} // namespace tollmark
