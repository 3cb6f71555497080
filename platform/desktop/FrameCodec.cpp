// FrameCodec: the bounds-checked reader and writer of the fields the message table lists.
#include "platform/desktop/FrameCodec.h"

namespace tollmark {

namespace {

// One bit each in the modifier byte of a keystroke, shared by decode() and encode(): shift with
// alt is 1 + 4 = 5. New values here change the frames themselves.
constexpr std::uint8_t ModShift = 1, ModCtrl = 2, ModAlt = 4;

// Plain ASCII ranges, so the locale has no say. Lower case, space and underscore are refused, on
// reading and on writing alike.
bool isKeyNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Reads fields in order from one frame's bytes. The first failure sticks: later reads give zero or
// an empty string and move nothing, so decode() can read several fields and ask failed()
// afterwards. The bytes are borrowed and must outlive the reader.
class Reader
{
public:
    Reader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool failed() const { return !m_error.empty(); }
    const std::string &error() const { return m_error; }
    std::size_t remaining() const { return m_size - m_pos; }
    // Keeps the first reason, since later failures often just follow from it. The reason must not
    // be empty, because an empty m_error means no failure.
    void fail(std::string why)
    {
        if (m_error.empty())
            m_error = std::move(why);
    }

    // Puts a little-endian number of up to 8 bytes together: 34 12 gives 0x34 | 0x12 << 8 =
    // 0x1234. The widening before the shift keeps high bytes from being lost.
    std::uint64_t unsignedOf(std::size_t bytes)
    {
        if (failed())
            return 0;
        // Compares with what is left instead of adding to m_pos, so a huge count cannot wrap
        // around. m_pos never passes m_size, which keeps remaining() from wrapping too.
        if (remaining() < bytes) {
            fail("frame ends inside a field");
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            v |= std::uint64_t(m_data[m_pos + i]) << (8 * i);
        m_pos += bytes;
        return v;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(unsignedOf(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(unsignedOf(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(unsignedOf(4)); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    // Accepts exactly 0 and 1, so each flag has a single encoding. After a failed read u8() gives
    // 0, and the answer is false.
    bool boolean()
    {
        std::uint8_t v = u8();
        if (v > 1)
            fail("a flag is neither 0 nor 1");
        return v == 1;
    }
    std::string bytes(std::size_t n)
    {
        if (failed())
            return {};
        if (remaining() < n) {
            fail("frame ends inside a text");
            return {};
        }
        std::string s(reinterpret_cast<const char *>(m_data + m_pos), n);
        m_pos += n;
        return s;
    }
    // A text is a 32-bit byte count followed by that many bytes, with no terminator. The limit is
    // checked before bytes() copies anything.
    std::string text(std::size_t limit, const char *what)
    {
        std::uint32_t n = u32();
        if (failed())
            return {};
        if (n > limit) {
            fail(std::string(what) + " longer than " + std::to_string(limit) + " bytes");
            return {};
        }
        std::string s = bytes(n);
        // The string was built with an explicit length, so a NUL inside it survives the copy and
        // can be found here.
        if (s.find('\0') != std::string::npos)
            fail(std::string(what) + " holds a NUL");
        return s;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    // Offset of the next unread byte; it moves only when a whole field was there.
    std::size_t m_pos = 0;
    std::string m_error;
};

// Collects the frame's bytes for encode(). A value that may not be sent sets tooLong instead of
// stopping at once; encode() looks at it after each field and then drops everything written.
class Writer
{
public:
    std::string out;
    // Also set for a NUL in a text and for a bad key name, not just for length.
    bool tooLong = false;

    // Writes the low `bytes` bytes of v, lowest first, the mirror of Reader::unsignedOf. Higher
    // bits are dropped silently, so the width must suit the value.
    void unsignedOf(std::uint64_t v, std::size_t bytes)
    {
        for (std::size_t i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void text(const std::string &s, std::size_t limit)
    {
        if (s.size() > limit || s.find('\0') != std::string::npos) {
            tooLong = true;
            return;
        }
        unsignedOf(s.size(), 4);
        out += s;
    }
};

} // namespace

FrameCodec::Decoded FrameCodec::decode(const std::uint8_t *data, std::size_t size)
{
    Decoded result;
    // The length itself takes four bytes; with fewer there is nothing to judge yet.
    if (!data || size < 4)
        return result; // NeedMore
    std::uint32_t length = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                           std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24;
    // Judged before waiting for the rest: a senseless length would otherwise keep the caller
    // collecting bytes for a frame that can never be valid. Both limits count the whole frame,
    // hence the 4 taken off.
    if (length < DesktopLimits::HeaderBytes - 4 || length > DesktopLimits::MaxFrameBytes - 4) {
        result.state = Decoded::State::Malformed;
        result.error = "frame length " + std::to_string(length) + " out of range";
        return result;
    }
    // size is at least 4 here, so the subtraction cannot wrap; size + 4 style sums are avoided.
    if (size - 4 < length)
        return result; // NeedMore
    // The reader sees this frame only. Bytes of a following frame in the same buffer are neither
    // read nor counted as left over.
    Reader r(data + 4, length);
    std::uint16_t rawType = r.u16();
    DesktopMessage &m = result.message;
    m.type = static_cast<MessageType>(rawType);
    m.serial = r.u32();
    const MessageLayout *layout = DesktopProtocol::layout(m.type);
    if (!layout) {
        result.state = Decoded::State::Malformed;
        result.error = "unknown message type " + std::to_string(rawType);
        return result;
    }
    // The layout's order is the order on the wire, and encode() walks the same table. A field
    // added to the table needs a case in both switches.
    for (int i = 0; i < layout->fieldCount; ++i) {
        switch (layout->fields[i]) {
        case Field::Window:
            m.window = r.u16();
            break;
        case Field::Parent:
            m.parent = r.u16();
            break;
        case Field::Number:
            m.number = r.i32();
            break;
        case Field::Value:
            m.value = r.i32();
            break;
        case Field::Flags:
            m.flags = r.u32();
            break;
        case Field::Version:
            m.version = r.u16();
            break;
        case Field::Program:
            m.program = r.u32();
            break;
        case Field::Flag:
            m.flag = r.boolean();
            break;
        case Field::Name:
            m.name = r.text(DesktopLimits::MaxNameBytes, "name");
            break;
        case Field::Text:
            m.text = r.text(DesktopLimits::MaxTextBytes, "text");
            break;
        case Field::Keys: {
            std::uint32_t count = r.u32();
            // A keystroke takes at least 3 bytes: kind, modifiers, and a character or name length.
            // With 10 bytes left, 10 / 3 = 3, so a count of 4 is refused before reserve() could
            // ask for memory the frame cannot justify. Dividing avoids an overflowing product.
            if (!r.failed() && count > r.remaining() / 3) {
                r.fail("more keystrokes than the frame holds");
                break;
            }
            m.keys.reserve(count);
            for (std::uint32_t k = 0; k < count && !r.failed(); ++k) {
                KeyEvent e;
                std::uint8_t kind = r.u8();
                std::uint8_t mods = r.u8();
                // Any bit above the low three is refused: 5 passes as shift and alt, 8 does not.
                if (mods & ~(ModShift | ModCtrl | ModAlt))
                    r.fail("unknown modifier bits");
                e.shift = mods & ModShift;
                e.ctrl = mods & ModCtrl;
                e.alt = mods & ModAlt;
                if (kind == 0) {
                    e.kind = KeyEvent::Kind::Character;
                    e.character = static_cast<char>(r.u8());
                } else if (kind == 1) {
                    e.kind = KeyEvent::Kind::Named;
                    std::uint8_t n = r.u8();
                    if (!r.failed() && (n == 0 || n > DesktopLimits::MaxKeyNameBytes))
                        r.fail("key name length out of range");
                    e.name = r.bytes(n);
                    for (char c : e.name)
                        if (!isKeyNameChar(c))
                            r.fail("key name with a bad character");
                } else {
                    r.fail("unknown key kind");
                }
                // May add a half-read keystroke after a failure; the loop then ends and the whole
                // message is discarded below.
                m.keys.push_back(std::move(e));
            }
            break;
        }
        case Field::Windows: {
            std::uint32_t count = r.u32();
            // Each entry is 2 + 2 + 4 = 8 bytes, so this bounds the reserve() as for the
            // keystrokes.
            if (!r.failed() && count > r.remaining() / 8) {
                r.fail("more windows than the frame holds");
                break;
            }
            m.windows.reserve(count);
            for (std::uint32_t k = 0; k < count && !r.failed(); ++k) {
                WindowListEntry e;
                e.window = r.u16();
                e.parent = r.u16();
                e.program = r.u32();
                m.windows.push_back(e);
            }
            break;
        }
        case Field::Handles: {
            std::uint32_t count = r.u32();
            if (!r.failed() && count > r.remaining() / 2) {
                r.fail("more handles than the frame holds");
                break;
            }
            m.handles.reserve(count);
            for (std::uint32_t k = 0; k < count && !r.failed(); ++k)
                m.handles.push_back(r.u16());
            break;
        }
        }
        if (r.failed())
            break;
    }
    // Every byte must belong to a field, so a sender with a longer layout is noticed instead of
    // half understood.
    if (!r.failed() && r.remaining() != 0)
        r.fail("bytes left over after the last field");
    if (r.failed()) {
        result.state = Decoded::State::Malformed;
        result.error = r.error();
        // Fields read before the failure are wiped, so no caller acts on part of a message.
        result.message = DesktopMessage();
        return result;
    }
    result.state = Decoded::State::Complete;
    // Counts the length prefix as well: a length of 6 gives 10, the distance to the next frame.
    result.frameBytes = 4 + std::size_t(length);
    return result;
}

std::string FrameCodec::encode(const DesktopMessage &m)
{
    const MessageLayout *layout = DesktopProtocol::layout(m.type);
    if (!layout)
        return {};
    Writer w;
    w.unsignedOf(0, 4); // length, filled in below
    w.unsignedOf(static_cast<std::uint16_t>(m.type), 2);
    w.unsignedOf(m.serial, 4);
    for (int i = 0; i < layout->fieldCount; ++i) {
        switch (layout->fields[i]) {
        case Field::Window:
            w.unsignedOf(m.window, 2);
            break;
        case Field::Parent:
            w.unsignedOf(m.parent, 2);
            break;
        case Field::Number:
            // Negative numbers travel as two's complement: -2 is written FE FF FF FF, and i32()
            // reads it back.
            w.unsignedOf(static_cast<std::uint32_t>(m.number), 4);
            break;
        case Field::Value:
            w.unsignedOf(static_cast<std::uint32_t>(m.value), 4);
            break;
        case Field::Flags:
            w.unsignedOf(m.flags, 4);
            break;
        case Field::Version:
            w.unsignedOf(m.version, 2);
            break;
        case Field::Program:
            w.unsignedOf(m.program, 4);
            break;
        case Field::Flag:
            w.unsignedOf(m.flag ? 1 : 0, 1);
            break;
        case Field::Name:
            w.text(m.name, DesktopLimits::MaxNameBytes);
            break;
        case Field::Text:
            w.text(m.text, DesktopLimits::MaxTextBytes);
            break;
        case Field::Keys:
            w.unsignedOf(m.keys.size(), 4);
            for (const KeyEvent &e : m.keys) {
                bool named = e.kind == KeyEvent::Kind::Named;
                w.unsignedOf(named ? 1 : 0, 1);
                w.unsignedOf(
                    (e.shift ? ModShift : 0) | (e.ctrl ? ModCtrl : 0) | (e.alt ? ModAlt : 0), 1);
                if (!named) {
                    w.unsignedOf(static_cast<std::uint8_t>(e.character), 1);
                    continue;
                }
                // The same rules decode() applies to a key name, so a name the other side would
                // refuse is not sent.
                bool good = !e.name.empty() && e.name.size() <= DesktopLimits::MaxKeyNameBytes;
                for (char c : e.name)
                    good = good && isKeyNameChar(c);
                if (!good)
                    w.tooLong = true;
                // The length has one byte; a longer name would be cut to its low bits here, but
                // tooLong is already set and the frame is dropped.
                w.unsignedOf(e.name.size(), 1);
                w.out += e.name;
            }
            break;
        case Field::Windows:
            w.unsignedOf(m.windows.size(), 4);
            for (const WindowListEntry &e : m.windows) {
                w.unsignedOf(e.window, 2);
                w.unsignedOf(e.parent, 2);
                w.unsignedOf(e.program, 4);
            }
            break;
        case Field::Handles:
            w.unsignedOf(m.handles.size(), 4);
            for (Hwnd h : m.handles)
                w.unsignedOf(h, 2);
            break;
        }
        // Checked after each field, so an oversized message stops early instead of being built to
        // the end.
        if (w.tooLong || w.out.size() > DesktopLimits::MaxFrameBytes)
            return {};
    }
    // The prefix does not count itself: a message without fields has 4 + 2 + 4 = 10 bytes and
    // carries length 6.
    std::uint32_t length = static_cast<std::uint32_t>(w.out.size() - 4);
    for (int i = 0; i < 4; ++i)
        w.out[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return w.out;
}

} // namespace tollmark
