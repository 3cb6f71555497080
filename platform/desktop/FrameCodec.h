// FrameCodec: the desktop protocol's frames to bytes and back, validating every field.
#pragma once

#include "platform/desktop/DesktopMessage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tollmark {

// A frame is a 32-bit little-endian length of the rest of the frame, then the 16-bit message
// type, the 32-bit serial and the fields of that type, as the message table in
// DesktopProtocol.h lists them (PROTOCOL.md). decode() takes any bytes and never crashes: it
// answers that more bytes are needed, that a frame is malformed (with the reason), or gives the
// message and the size of its frame. The limits are DesktopLimits'.
class FrameCodec
{
public:
    struct Decoded
    {
        enum class State
        {
            Complete,
            NeedMore,
            Malformed
        };
        State state = State::NeedMore;
        std::size_t frameBytes = 0; // Complete: bytes the frame took
        DesktopMessage message;
        std::string error; // Malformed: why
    };
    static Decoded decode(const std::uint8_t *data, std::size_t size);

    // The bytes of the frame; empty when the message breaks a limit (a field too long, the frame
    // over 1 MiB) so it cannot be sent.
    static std::string encode(const DesktopMessage &message);
};

} // namespace tollmark
