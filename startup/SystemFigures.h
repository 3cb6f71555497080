// SystemFigures: the version and free-memory figures the About box shows.
#pragma once

#include "platform/Context.h"

#include <string>

namespace tollmark {

// The DOS version from the high word of GetVersion, "6.22" (major and minor, two decimals).
std::string DosVersion(const Context &context);
// The Windows version from the low word of GetVersion, "3.10".
std::string WinVersion(const Context &context);
// Free memory in whole kilobytes: "2048 KB Free".
std::string FreeMemory(const Context &context);
// Free system resources in per cent.
int FreeResources(const Context &context);

} // namespace tollmark
