// Tests of the desktop protocol's frame encoding and its validation of untrusted bytes.
#include "platform/desktop/FrameCodec.h"
#include "platform/WindowSystem.h"

#include <gtest/gtest.h>

#include <random>

using namespace tollmark;

namespace {

using State = FrameCodec::Decoded::State;

// The size travels with the pointer, so zero bytes inside a frame count as data instead of ending
// it.
FrameCodec::Decoded decodeString(const std::string &bytes)
{
    return FrameCodec::decode(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}

DesktopMessage make(MessageType type, std::uint32_t serial)
{
    DesktopMessage m;
    m.type = type;
    m.serial = serial;
    return m;
}

// Every message of the table with each of its fields set to a value unlike the default, so that
// a field the codec forgot or put in the wrong place shows; then the extremes of the limits.
std::vector<DesktopMessage> samples()
{
    std::vector<DesktopMessage> all;
    // Walking the protocol's own table brings a newly added type under test by itself. Serials
    // count up from 1000 here, so the back-to-back test can tell one frame from the next.
    for (const MessageLayout &layout : DesktopProtocol::messages()) {
        DesktopMessage m = make(layout.type, 1000u + static_cast<std::uint32_t>(all.size()));
        // Only fields named in the layout are set. Any other would not travel in the frame, would
        // come back as its default and would fail the comparison of whole messages.
        for (int i = 0; i < layout.fieldCount; ++i) {
            switch (layout.fields[i]) {
            case Field::Window:
                m.window = 0xFFFF;
                break;
            case Field::Parent:
                m.parent = 0x1234;
                break;
            case Field::Number:
                m.number = GWL_STYLE;
                break;
            case Field::Value:
                // The top bit is set, so this is negative as a signed number and shows a lost sign
                // or a lost high byte.
                m.value = std::int32_t(0x96CF0000u);
                break;
            case Field::Flags:
                m.flags = 0x50;
                break;
            case Field::Version:
                m.version = DesktopLimits::Version;
                break;
            case Field::Program:
                m.program = 0xDEADBEEF;
                break;
            case Field::Flag:
                m.flag = true;
                break;
            case Field::Name:
                m.name = "Cim:Main";
                break;
            case Field::Text:
                m.text = "Compuserve Information Manager";
                break;
            case Field::Keys:
                m.keys = KeyNotation::parse("^G+b%{F12}{ENTER}").value();
                // A character above 0x7F is negative where char is signed, so a wrong widening in
                // the codec would show here.
                m.keys.push_back(
                    KeyEvent{KeyEvent::Kind::Character, '\xE9', {}, false, false, false});
                break;
            case Field::Windows:
                m.windows = {{2, 0, 1}, {3, 2, 1}, {9, 0, 4}};
                break;
            case Field::Handles:
                m.handles = {9, 2, 0xFFFF};
                break;
            }
        }
        all.push_back(m);
    }
    // A class name of 255 and a text of 65536 characters are the longest accepted;
    // EncodingRefusesWhatBreaksALimit tries one more of each.
    DesktopMessage big =
        DesktopMessages::CreateWindow(7, std::string(255, 'c'), std::string(64 * 1024, 't'), -1);
    big.serial = 1;
    all.push_back(big);
    // Covers a false flag with an empty text, a pair the table loop does not produce because it
    // sets both fields.
    all.push_back(DesktopMessages::FindWindow("#32770", false, ""));
    return all;
}

} // namespace

TEST(FrameCodec, EveryMessageTypeSurvivesARoundTrip)
{
    std::string stream;
    std::vector<DesktopMessage> all = samples();
    // Guards against a table that comes back empty or short, with which the loops below would pass
    // having tested little.
    ASSERT_GT(all.size(), 30u);
    // The prefix loop steps by 1 + n / 64: each length up to 64 is tried, then 66, 68 and so on to
    // 128, then every third. Small frames are cut almost everywhere, while the 64 KiB one stays
    // affordable.
    for (const DesktopMessage &m : all) {
        std::string bytes = FrameCodec::encode(m);
        ASSERT_FALSE(bytes.empty()) << int(m.type);
        FrameCodec::Decoded d = decodeString(bytes);
        ASSERT_EQ(d.state, State::Complete) << int(m.type) << " " << d.error;
        EXPECT_EQ(d.frameBytes, bytes.size());
        EXPECT_EQ(d.message, m) << int(m.type);
        // Every shorter prefix asks for more bytes rather than failing or guessing.
        for (std::size_t n = 0; n < bytes.size(); n += 1 + n / 64)
            ASSERT_EQ(decodeString(bytes.substr(0, n)).state, State::NeedMore)
                << int(m.type) << " at " << n;
        stream += bytes;
    }
    // Frames back to back decode one after another.
    std::size_t pos = 0;
    // The decoder gets all the remaining bytes, so it must stop at the end of the first frame and
    // report that length. Comparing serials is enough, as the contents were compared above.
    for (const DesktopMessage &m : all) {
        FrameCodec::Decoded d = FrameCodec::decode(
            reinterpret_cast<const std::uint8_t *>(stream.data()) + pos, stream.size() - pos);
        ASSERT_EQ(d.state, State::Complete);
        EXPECT_EQ(d.message.serial, m.serial);
        pos += d.frameBytes;
    }
    EXPECT_EQ(pos, stream.size());
}

TEST(FrameCodec, MalformedFramesAreRefusedWithAReason)
{
    DesktopMessage text = make(MessageType::SetWindowText, 1);
    text.window = 5;
    text.text = "abc";
    const std::string good = FrameCodec::encode(text);
    // Writes the length lowest byte first, whether or not it matches `rest`. It counts the bytes
    // after itself, so a bare header (type 2, serial 4) has length 6, and 5 is too short.
    auto withLength = [](std::uint32_t length, std::string rest) {
        std::string b;
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<char>(length >> (8 * i)));
        return b + rest;
    };
    // Offsets in `good`: length 0, type 4, serial 6, window 10, text length 12, text 16. Setting
    // byte 12 to 0x7F claims 127 characters where 3 follow; setting byte 14 to 1 adds 65536 and
    // claims 65539.
    auto patched = [&](std::size_t at, char byte) {
        std::string b = good;
        b[at] = byte;
        return b;
    };
    std::string keys = FrameCodec::encode([] {
        DesktopMessage m = make(MessageType::SendKeys, 2);
        m.keys = KeyNotation::parse("{F1}a").value();
        return m;
    }());
    // Keys frame: header 10, count 4, then kind 1, mods, name length 2, "F1", then 'a'.
    struct Case
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"length below the header", withLength(5, std::string(5, '\0'))},
        {"length over 1 MiB", withLength(1024 * 1024, "")},
        {"unknown type", withLength(6, std::string("\x77\x00\x01\x00\x00\x00", 6))},
        {"left-over bytes",
         withLength(static_cast<std::uint32_t>(good.size() - 4 + 1), good.substr(4) + "x")},
        {"field cut short", withLength(7, good.substr(4, 7))},
        {"text length past the frame", patched(12, '\x7F')},
        {"text over 64 KiB", patched(14, '\x01')},
        {"NUL inside a text", patched(16, '\0')},
        {"bad flag byte",
         [] {
             // The flag is the last byte of this frame, and only 0 and 1 are meant to pass.
             DesktopMessage m = make(MessageType::ShowWindow, 3);
             std::string b = FrameCodec::encode(m);
             b.back() = 2;
             return b;
         }()},
        {"unknown key kind",
         [&] {
             std::string b = keys;
             b[14] = 5;
             return b;
         }()},
        {"unknown modifier",
         [&] {
             std::string b = keys;
             b[15] = 8;
             return b;
         }()},
        {"empty key name",
         [&] {
             std::string b = keys;
             b[16] = 0;
             return b;
         }()},
        {"bad key name",
         [&] {
             std::string b = keys;
             b[17] = 'f';
             return b;
         }()},
        {"key count past the frame",
         [&] {
             // Byte 13 is the highest of the four count bytes, so the count of 2 becomes 16777218.
             // The decoder has to refuse it against the bytes present.
             std::string b = keys;
             b[13] = 1;
             return b;
         }()},
    };
    for (const Case &c : cases) {
        FrameCodec::Decoded d = decodeString(c.bytes);
        EXPECT_EQ(d.state, State::Malformed) << c.what;
        EXPECT_FALSE(d.error.empty()) << c.what;
    }
    // The unpatched frames decode, so the refusals above come from the changed bytes and not from
    // a bad starting frame.
    EXPECT_EQ(decodeString(good).state, State::Complete);
    EXPECT_EQ(decodeString(keys).state, State::Complete);
}

TEST(FrameCodec, EncodingRefusesWhatBreaksALimit)
{
    DesktopMessage m = make(MessageType::CreateWindow, 1);
    m.name = std::string(256, 'c');
    EXPECT_TRUE(FrameCodec::encode(m).empty());
    // Back to a valid name, so that only the text can be the cause of the next refusals.
    m.name = "c";
    m.text = std::string(64 * 1024 + 1, 't');
    EXPECT_TRUE(FrameCodec::encode(m).empty());
    // The explicit length keeps the NUL; built from the bare literal, the string would end after
    // "a".
    m.text = std::string("a\0b", 3);
    EXPECT_TRUE(FrameCodec::encode(m).empty());
    DesktopMessage k = make(MessageType::SendKeys, 1);
    // A character key takes 3 bytes, so 400000 of them need 1200000 bytes, over the limit of
    // 1048576, while 300000 need 900000 and fit.
    k.keys.assign(400000, KeyEvent{KeyEvent::Kind::Character, 'a', {}, false, false, false});
    EXPECT_TRUE(FrameCodec::encode(k).empty()); // over 1 MiB
    k.keys.resize(300000);
    EXPECT_FALSE(FrameCodec::encode(k).empty());
}

TEST(FrameCodec, RandomBytesNeverCrashTheDecoder)
{
    // A fixed seed makes each run try the same mutations, so a failure can be repeated.
    std::mt19937 rng(4711);
    std::vector<DesktopMessage> all = samples();
    int complete = 0;
    for (int round = 0; round < 20000; ++round) {
        // Mutations of valid frames reach deeper than pure noise.
        std::string b = FrameCodec::encode(all[rng() % all.size()]);
        if (b.size() > 4096)
            b.resize(4096);
        int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i)
            b[rng() % b.size()] = static_cast<char>(rng());
        FrameCodec::Decoded d = decodeString(b);
        // NeedMore and Malformed are both acceptable answers to a damaged frame; only a completed
        // one makes claims that can be checked.
        if (d.state == State::Complete) {
            ++complete;
            EXPECT_LE(d.frameBytes, b.size());
            // Whatever decodes also encodes back to a frame of the same size.
            EXPECT_EQ(FrameCodec::encode(d.message).size(), d.frameBytes);
        }
    }
    // Shows that the checks inside the branch ran at least once.
    EXPECT_GT(complete, 0);
}
