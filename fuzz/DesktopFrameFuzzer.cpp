// Fuzz target: the desktop frame decoder, fed arbitrary bytes as a program might send them.
#include "platform/desktop/FrameCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace tollmark;
    // Decode frame after frame as the server does; whatever decodes must encode to the same bytes.
    std::size_t pos = 0;
    while (pos < size) {
        FrameCodec::Decoded d = FrameCodec::decode(data + pos, size - pos);
        if (d.state != FrameCodec::Decoded::State::Complete)
            break;
        std::string again = FrameCodec::encode(d.message);
        if (again.size() != d.frameBytes ||
            again.compare(0, again.size(), reinterpret_cast<const char *>(data + pos),
                          d.frameBytes) != 0)
            std::abort();
        pos += d.frameBytes;
    }
    return 0;
}
