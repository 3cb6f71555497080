// DesktopProtocol: the message table as data, and PROTOCOL.md's tables made from it.
#include "platform/desktop/DesktopProtocol.h"

#include <array>
#include <initializer_list>
#include <vector>

namespace tollmark {

namespace {

// Turns the message lists of the header into one constant table and answers lookups and
// documentation from it. table() holds the rows in declaration order, byCode() points into those
// rows by type code, and markdown() walks them once for each group. Both tables are built on first
// use and never change afterwards, so the pointers and spans handed out stay valid until static
// objects are destroyed at exit. A message added to the header's lists reaches all of this without
// a change here.
MessageLayout makeLayout(MessageLayout::Group group, MessageType type, const char *name,
                         MessageType answer, const char *meaning,
                         std::initializer_list<Field> fields,
                         std::initializer_list<const char *> names)
{
    MessageLayout s;
    s.type = type;
    s.name = name;
    s.group = group;
    s.answer = answer;
    s.meaning = meaning;
    // There is no bounds check: TOLLMARK_DESKTOP_EACH stops the build at a ninth field, which
    // matches MaxFields.
    for (Field f : fields)
        s.fields[s.fieldCount++] = f;
    // Kinds and names are expanded from the same field list, so both have the same length and
    // fieldNames[i] belongs to fields[i].
    int i = 0;
    for (const char *n : names)
        s.fieldNames[i++] = n;
    return s;
}

#define TOLLMARK_DESKTOP_KIND(kind, name) Field::kind,
#define TOLLMARK_DESKTOP_NAME(kind, name) #name,
// The code is left unused because the enumerator already carries it. A message without fields,
// such as Sync, expands to two empty braces, and the trailing comma lets rows follow one another
// in an initializer.
#define TOLLMARK_DESKTOP_ROW(group_, type_, code, answer, meaning, ...)                            \
    makeLayout(MessageLayout::Group::group_, MessageType::type_, #type_, MessageType::answer,      \
               meaning, {TOLLMARK_DESKTOP_EACH(TOLLMARK_DESKTOP_KIND, __VA_ARGS__)},               \
               {TOLLMARK_DESKTOP_EACH(TOLLMARK_DESKTOP_NAME, __VA_ARGS__)}),
// The header's lists do not say which group they belong to, so each list gets a wrapper that puts
// its group in front.
#define TOLLMARK_DESKTOP_REQUEST(...) TOLLMARK_DESKTOP_ROW(Request, __VA_ARGS__)
#define TOLLMARK_DESKTOP_REPLY(...) TOLLMARK_DESKTOP_ROW(Reply, __VA_ARGS__)
#define TOLLMARK_DESKTOP_NOTICE(...) TOLLMARK_DESKTOP_ROW(Notice, __VA_ARGS__)

const std::vector<MessageLayout> &table()
{
    // The three lists join into one initializer, requests first, then replies, then notices. This
    // is the order messages() shows.
    static const std::vector<MessageLayout> all{
        TOLLMARK_DESKTOP_REQUESTS(TOLLMARK_DESKTOP_REQUEST)
            TOLLMARK_DESKTOP_REPLIES(TOLLMARK_DESKTOP_REPLY)
                TOLLMARK_DESKTOP_NOTICES(TOLLMARK_DESKTOP_NOTICE)};
    return all;
}

#undef TOLLMARK_DESKTOP_REQUEST
#undef TOLLMARK_DESKTOP_REPLY
#undef TOLLMARK_DESKTOP_NOTICE
#undef TOLLMARK_DESKTOP_ROW
#undef TOLLMARK_DESKTOP_NAME
#undef TOLLMARK_DESKTOP_KIND

// The table by type code; built once.
const std::array<const MessageLayout *, 256> &byCode()
{
    // The braces set every slot to null, so a code without a message, such as 0 for None, looks up
    // as null. The index is not range-checked, so each code in the header must stay below 256; the
    // highest is 0x95, or 149.
    static const std::array<const MessageLayout *, 256> index = [] {
        std::array<const MessageLayout *, 256> a{};
        for (const MessageLayout &s : table())
            a[static_cast<std::uint16_t>(s.type)] = &s;
        return a;
    }();
    return index;
}

// GetWindow, for example, gives "hwnd window" and "i32 relation", each in backquotes with a comma
// between them.
std::string fieldList(const MessageLayout &s)
{
    if (s.fieldCount == 0)
        return "—";
    std::string out;
    for (int i = 0; i < s.fieldCount; ++i) {
        if (i > 0)
            out += ", ";
        out +=
            "`" + std::string(DesktopProtocol::wireForm(s.fields[i])) + " " + s.fieldNames[i] + "`";
    }
    return out;
}

// Requests print in decimal and the codes from 0x80 up in hexadecimal, as the header writes them:
// 149 gives 9 and 5, so 0x95. Two digits are enough only for codes below 256.
std::string codeOf(MessageType type)
{
    unsigned code = static_cast<std::uint16_t>(type);
    static const char digits[] = "0123456789ABCDEF";
    if (code < 0x80)
        return std::to_string(code);
    return std::string("0x") + digits[code >> 4] + digits[code & 15];
}

std::string withThousands(std::size_t n)
{
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 65534 gets one
        // before its third digit and becomes 65,534. The test on i keeps 255 from starting with a
        // comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace

std::span<const MessageLayout> DesktopProtocol::messages()
{
    return table();
}

// A MessageType can hold any 16-bit number, so the range is checked before the 256-slot index is
// read.
const MessageLayout *DesktopProtocol::layout(MessageType type)
{
    std::uint16_t code = static_cast<std::uint16_t>(type);
    return code < 256 ? byCode()[code] : nullptr;
}

bool DesktopProtocol::isRequest(MessageType type)
{
    const MessageLayout *s = layout(type);
    return s && s->group == MessageLayout::Group::Request;
}

const char *DesktopProtocol::wireForm(Field kind)
{
    // One case is generated for each field kind and there is no default; the empty string below is
    // reached only by a value that is no enumerator.
    switch (kind) {
#define TOLLMARK_DESKTOP_WIRE(k, member, wire)                                                     \
    case Field::k:                                                                                 \
        return wire;
        TOLLMARK_DESKTOP_FIELD_KINDS(TOLLMARK_DESKTOP_WIRE)
#undef TOLLMARK_DESKTOP_WIRE
    }
    return "";
}

std::string DesktopProtocol::markdown()
{
    using L = DesktopLimits;
    std::string out;
    // The figures come from DesktopLimits, so the text follows a changed limit. Times are cut to
    // whole seconds by integer division: 5000 prints as 5, but 5500 would as well.
    out += "Version **" + std::to_string(L::Version) + "**. Limits: a whole frame at most **" +
           withThousands(L::MaxFrameBytes) + "** bytes; `name` at most **" +
           withThousands(L::MaxNameBytes) + "** bytes, `text` at most **" +
           withThousands(L::MaxTextBytes) + "**, a key name 1 to **" +
           std::to_string(L::MaxKeyNameBytes) + "**; before its Welcome a program may send one " +
           "Hello of at most **" + std::to_string(L::MaxGreetingBytes) +
           "** bytes; a frame must be complete within **" +
           std::to_string(L::FrameTimeoutMilliseconds / 1000) +
           " s** of its first byte; a program that leaves **" + withThousands(L::MaxUnreadBytes) +
           "** bytes of answers and notices unread is dropped, and when all programs together "
           "leave more than **" +
           withThousands(L::BufferBudgetBytes) +
           "** bytes of unread answers and notices and unfinished frames with the server, the "
           "one that leaves the most is dropped. The desktop has **" +
           withThousands(L::Handles) +
           "** window handles; a program may take one only while more are free than it holds "
           "windows. Each program may hold at most **" +
           withThousands(L::WindowsPerProgram) + "** windows and **" +
           withThousands(L::TextBytesPerProgram) +
           "** bytes of class names and texts together (`--max-windows`, `--max-text`); the "
           "receiver of keystrokes has **" +
           std::to_string(L::KeyTimeoutMilliseconds / 1000) + " s** (`--key-timeout`, at most " +
           "that).\n";
    // An empty answerHeading drops the answer column. The replies use this, since each of them has
    // None as its answer.
    const struct
    {
        MessageLayout::Group group;
        const char *title;
        const char *answerHeading;
    } groups[] = {
        {MessageLayout::Group::Request, "Requests (program → server)", "answer"},
        {MessageLayout::Group::Reply, "Answers (server → the program that asked)", ""},
        {MessageLayout::Group::Notice, "Unasked (server → program)", "answered by"},
    };
    for (const auto &g : groups) {
        out += "\n**" + std::string(g.title) + "**\n\n";
        bool withAnswer = *g.answerHeading != '\0';
        out += withAnswer ? "| type | fields | " + std::string(g.answerHeading) +
                                " | meaning |\n"
                                "|---|---|---|---|\n"
                          : std::string("| type | fields | meaning |\n|---|---|---|\n");
        // Filtering the whole table for each group keeps the declaration order within it.
        for (const MessageLayout &s : messages()) {
            if (s.group != g.group)
                continue;
            out += "| " + codeOf(s.type) + " " + s.name + " | " + fieldList(s) + " | ";
            if (withAnswer) {
                // None has no row, so layout() returns null and the cell reads "none"; for Keys it
                // reads "19 KeysDone".
                const MessageLayout *a = layout(s.answer);
                out += (a ? codeOf(a->type) + " " + a->name : std::string("none")) + " | ";
            }
            out += std::string(s.meaning) + " |\n";
        }
    }
    return out;
}

} // namespace tollmark
