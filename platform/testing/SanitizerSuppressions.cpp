// SanitizerSuppressions: the suppression files and the options that name them.
#include "platform/testing/SanitizerSuppressions.h"

#include <cstdlib>

namespace tollmark {

// The returned entries, "ASAN_OPTIONS=..." and "LSAN_OPTIONS=...", hold only paths into `folder`,
// whose destructor deletes the files, so `folder` must outlive the start of the program that reads
// them.
std::vector<std::string> sanitizerSuppressions(const TestFolder &folder)
{
    folder.write(".asan.supp", SystemAddressSuppressions);
    folder.write(".lsan.supp", SystemLeakSuppressions);
    auto withOption = [](const char *name, const std::string &more) {
        const char *given = std::getenv(name);
        return std::string(name) + "=" + (given && *given ? std::string(given) + ":" : "") + more;
    };
    // An unset or empty variable adds no leading ":" before the suppressions.
    return {withOption("ASAN_OPTIONS", "suppressions=" + folder.str() + "/.asan.supp"),
            withOption("LSAN_OPTIONS",
                       "suppressions=" + folder.str() + "/.lsan.supp:print_suppressions=0")};
}

void withoutStrictStringChecks()
{
    // The search makes a second call change nothing, and without ASAN_OPTIONS the environment
    // stays untouched.
    if (const char *asan = std::getenv("ASAN_OPTIONS");
        asan && std::string(asan).find("strict_string_checks=0") == std::string::npos)
        ::setenv("ASAN_OPTIONS", (std::string(asan) + ":strict_string_checks=0").c_str(), 1);
}

} // namespace tollmark
