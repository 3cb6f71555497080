// Fuzz target: the simulated client's script parser on arbitrary bytes.
#include "tools/wincim/CimScript.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto r =
        tollmark::CimScript::parse(std::string_view(reinterpret_cast<const char *>(data), size));
    // Refusing the input is a valid outcome; only an accepted script is checked further.
    if (!r)
        return 0;
    // Starting at 0 makes a negative first time abort too; equal neighbouring times pass.
    std::int64_t last = 0;
    for (const auto &a : *r) {
        if (a.milliseconds < last || a.argument.size() > tollmark::CimScript::MaxArgument)
            std::abort();
        last = a.milliseconds;
    }
    return 0;
}
