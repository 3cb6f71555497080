// Fuzz target: profile text of any bytes reads without crashing, and a written value reads back.
#include "platform/ProfileText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    (void)tollmark::ProfileText::lookup(text, "Startup", "Extended-Rate");
    std::string edited = tollmark::ProfileText::withValue(text, "Startup", "Extended-Rate", "4.8");
    auto back = tollmark::ProfileText::lookup(edited, "Startup", "Extended-Rate");
    if (!back || *back != "4.8")
        std::abort();
    return 0;
}
