// Fuzz target: the keystroke notation parser takes any text without crashing, and what it accepts
// parses the same way again.
#include "platform/KeyNotation.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    auto a = tollmark::KeyNotation::parse(text);
    auto b = tollmark::KeyNotation::parse(text);
    if (a.ok() != b.ok() || (a.ok() && *a != *b))
        std::abort();
    if (!a.ok() && a.message().empty())
        std::abort();
    return 0;
}
