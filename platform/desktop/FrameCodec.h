// FrameCodec: the desktop protocol's frames to bytes and back, validating every field.
#pragma once

#include "platform/desktop/DesktopMessage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tollmark {

// A frame is a 32-bit little-endian length of the rest of the frame, then the 16-bit message
// type, the 32-bit serial and the fields of that type (PROTOCOL.md). decode() takes any bytes
// and never crashes: it answers that more bytes are needed, that a frame is malformed (with the
// reason), or gives the message and the size of its frame.
class FrameCodec
{
public:
    static constexpr std::uint16_t Version = 1;
    static constexpr std::size_t MaxFrameBytes = 1024 * 1024; // the whole frame, length included
    static constexpr std::size_t HeaderBytes = 4 + 2 + 4;
    static constexpr std::size_t MaxNameBytes = 255;       // class and program names
    static constexpr std::size_t MaxTextBytes = 64 * 1024; // window texts, titles, messages
    static constexpr std::size_t MaxKeyNameBytes = 16;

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

    // True for the types a program may send, false for those only the server sends.
    static bool isRequest(MessageType type);
};

} // namespace tollmark
