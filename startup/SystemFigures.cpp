// SystemFigures: the figures of the About box from GetVersion, GetFreeSpace and
// GetFreeSystemResources.
#include "startup/SystemFigures.h"

#include <cstdio>

namespace tollmark {

namespace {

// major + minor / 100 with exactly two decimals, worked in hundredths so that no real arithmetic
// can round 6.22 to 6.21.
std::string twoDecimals(unsigned major, unsigned minor)
{
    const unsigned hundredths = major * 100 + minor;
    char text[16];
    std::snprintf(text, sizeof text, "%u.%02u", hundredths / 100, hundredths % 100);
    return text;
}

} // namespace

std::string DosVersion(const Context &context)
{
    const std::uint32_t high = context.systemInfo.GetVersion() >> 16;
    return twoDecimals(high / 256, high % 256);
}

std::string WinVersion(const Context &context)
{
    const std::uint32_t low = context.systemInfo.GetVersion() & 0xFFFFu;
    return twoDecimals(low % 256, low / 256);
}

std::string FreeMemory(const Context &context)
{
    return std::to_string(context.systemInfo.GetFreeSpace(0) / 1024) + " KB Free";
}

int FreeResources(const Context &context)
{
    return context.systemInfo.GetFreeSystemResources(0);
}

} // namespace tollmark
