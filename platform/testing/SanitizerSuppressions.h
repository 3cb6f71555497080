// SanitizerSuppressions: what a sanitizer build ignores of the system's libraries, in the test
// programs and in the programs they start.
#pragma once

#include "platform/testing/TestFolder.h"

#include <string>
#include <vector>

namespace tollmark {

// Fontconfig keeps a cache for the life of the process and never frees it, and libdbus, which Qt
// asks for a session bus on an X display, keeps a buffer of its own; neither is ours to fix.
inline constexpr const char *SystemLeakSuppressions = "leak:libfontconfig.so\n"
                                                      "leak:libdbus-1.so\n";
// libxkbcommon-x11, which Qt uses on an X display, copies atom names with strndup from replies
// that hold no terminating zero; strndup reads no further than it is told, but the address checker
// with strict_string_checks measures the whole string and reports a read past the end.
inline constexpr const char *SystemAddressSuppressions =
    "interceptor_via_lib:libxkbcommon-x11.so\n";

// The environment settings that give a program a test starts the same suppressions: both lists
// written into `folder` and named in ASAN_OPTIONS and LSAN_OPTIONS (the leaks ignored are not
// listed at the end), after what the test's own environment sets there. A program of another
// build reads none of it.
std::vector<std::string> sanitizerSuppressions(const TestFolder &folder);

// In a sanitizer build (ASAN_OPTIONS set): turns strict string checks off in this process's
// environment, so that the programs it starts (tollmark, the client), which inherit it, run
// without them, as the X keyboard library's reads above need.
void withoutStrictStringChecks();

} // namespace tollmark
