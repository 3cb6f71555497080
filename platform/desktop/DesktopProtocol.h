// DesktopProtocol: every message of the desktop wire protocol and every limit, declared once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tollmark {

// The limits of the protocol and of what one program may hold on the desktop. The frame codec,
// the window model, the server, the client and PROTOCOL.md all take them from here.
struct DesktopLimits
{
    static constexpr std::uint16_t Version = 2;
    static constexpr std::size_t HeaderBytes = 4 + 2 + 4;     // length, type, serial
    static constexpr std::size_t MaxFrameBytes = 1024 * 1024; // the whole frame, length included
    static constexpr std::size_t MaxNameBytes = 255;          // class and program names
    static constexpr std::size_t MaxTextBytes = 64 * 1024;    // window texts, titles, messages
    static constexpr std::size_t MaxKeyNameBytes = 16;
    // The largest Hello: what a connection may send before it has been welcomed.
    static constexpr std::size_t MaxGreetingBytes = HeaderBytes + 2 + 4 + MaxNameBytes;
    // A program that leaves this much of replies and notices unread is dropped.
    static constexpr std::size_t MaxUnreadBytes = 16 * 1024 * 1024;
    // What the server keeps for all programs together: the replies and notices they have not
    // read yet and the frames they have begun but not finished. When the programs together would
    // take more, the one holding the most is dropped.
    static constexpr std::size_t BufferBudgetBytes = 64 * 1024 * 1024;
    // A frame begun must be complete within this time, or its program is dropped.
    static constexpr int FrameTimeoutMilliseconds = 5000;
    // The window handles of the desktop: every 16-bit number but 0 and 1. A program may take one
    // only while more are free than it holds windows, so that no program, nor several of them,
    // can take the last ones from the others.
    static constexpr std::size_t Handles = 65534;
    // What one program may hold at once (the server's --max-windows and --max-text change them):
    // its windows, and the bytes of their class names and texts together.
    static constexpr std::size_t WindowsPerProgram = 16384;
    static constexpr std::size_t TextBytesPerProgram = 1024 * 1024;
    // How long the receiver of keystrokes may take (the server's --key-timeout, at most this).
    static constexpr int KeyTimeoutMilliseconds = 5000;
};

// The kinds of field a message is made of. Each fills one member of DesktopMessage and has one
// wire form (PROTOCOL.md): K(kind, member, wire form).
#define TOLLMARK_DESKTOP_FIELD_KINDS(K)                                                            \
    K(Window, window, "hwnd")                                                                      \
    K(Parent, parent, "hwnd")                                                                      \
    K(Number, number, "i32")                                                                       \
    K(Value, value, "i32")                                                                         \
    K(Flags, flags, "u32")                                                                         \
    K(Version, version, "u16")                                                                     \
    K(Program, program, "u32")                                                                     \
    K(Flag, flag, "bool")                                                                          \
    K(Name, name, "name")                                                                          \
    K(Text, text, "text")                                                                          \
    K(Keys, keys, "keys")                                                                          \
    K(Windows, windows, "windows")                                                                 \
    K(Handles, handles, "handles")

// The messages, in three groups: M(type, code, answer, meaning, fields...), each field written
// (kind, name). `answer` is the message that answers this one (None: no answer).
//
// Requests, from a program to the server; the answer carries the request's serial. Any request
// may instead be answered by ErrorReply when it would take the program over one of its limits.
#define TOLLMARK_DESKTOP_REQUESTS(M)                                                               \
    M(Hello, 1, Welcome, "the program's first frame; another version is refused",                  \
      (Version, version), (Name, program))                                                         \
    M(FindWindow, 2, HandleReply, "first top-level window of the class (and title), no case",      \
      (Name, className), (Flag, hasTitle), (Text, title))                                          \
    M(GetWindow, 3, HandleReply, "relation GW_HWNDFIRST 0 ... GW_CHILD 5", (Window, window),       \
      (Number, relation))                                                                          \
    M(GetClassName, 4, TextReply, "the whole class name", (Window, window))                        \
    M(GetWindowText, 5, TextReply, "the whole text; the program truncates", (Window, window))      \
    M(GetTopWindow, 6, HandleReply, "the topmost child", (Window, window))                         \
    M(IsWindowVisible, 7, BoolReply, "the window and every parent visible", (Window, window))      \
    M(GetWindowLong, 8, IntReply, "index GWL_STYLE -16", (Window, window), (Number, index))        \
    M(ActivateWindowByTitle, 9, StatusReply, "whole title, no case", (Text, title))                \
    M(SendKeys, 10, StatusReply, "answered once the receiver acknowledged, failed or timed out",   \
      (Keys, keys))                                                                                \
    M(CreateWindow, 11, HandleReply, "0 = refused", (Parent, parent), (Name, className),           \
      (Text, text), (Number, style))                                                               \
    M(DestroyWindow, 12, BoolReply, "the window and its children", (Window, window))               \
    M(SetWindowText, 13, BoolReply, "false: not an own window", (Window, window), (Text, text))    \
    M(SetWindowLong, 14, IntReply, "the previous value", (Window, window), (Number, index),        \
      (Value, value))                                                                              \
    M(ShowWindow, 15, BoolReply, "showing a top-level window activates it", (Window, window),      \
      (Flag, visible))                                                                             \
    M(SetWindowPos, 16, BoolReply,                                                                 \
      "insertAfter 0 TOP, 1 BOTTOM, -1 TOPMOST, -2 NOTOPMOST or a sibling", (Window, window),      \
      (Number, insertAfter), (Flags, flags))                                                       \
    M(AcceptKeys, 17, BoolReply, "this program receives keystrokes and activation notices",        \
      (Flag, on))                                                                                  \
    M(ListWindows, 18, WindowListReply, "the whole tree")                                          \
    M(KeysDone, 19, None, "serial = the Keys frame's serial")                                      \
    M(Subscribe, 20, BoolReply, "on: notices of the whole tree first, then of every change",       \
      (Flag, on))                                                                                  \
    M(Sync, 21, BoolReply, "answered after every notice sent before it")

// Answers, from the server to the program that asked.
#define TOLLMARK_DESKTOP_REPLIES(M)                                                                \
    M(Welcome, 0x81, None, "the program's id, never 0", (Version, version), (Program, program))    \
    M(HandleReply, 0x82, None, "0 = none", (Window, window))                                       \
    M(BoolReply, 0x83, None, "false: refused or none", (Flag, result))                             \
    M(IntReply, 0x84, None, "0 for a missing window", (Number, result))                            \
    M(TextReply, 0x85, None, "found false for a missing window", (Flag, found), (Text, text))      \
    M(StatusReply, 0x86, None, "the reason when not ok", (Flag, ok), (Text, message))              \
    M(WindowListReply, 0x87, None,                                                                 \
      "tree order: each window before its children, siblings and top-level windows top first",     \
      (Window, active), (Windows, windows))                                                        \
    M(ErrorReply, 0x88, None, "the request was refused: it would break a limit", (Text, message))

// From the server unasked: keystrokes to process, and to a subscribed program every change of
// the window tree. A window's notice comes before any notice that names it, and every notice of
// a change comes before the answer to the request that caused it.
#define TOLLMARK_DESKTOP_NOTICES(M)                                                                \
    M(Keys, 0x90, KeysDone, "serial = a delivery id; to the program of the active window",         \
      (Window, target), (Keys, keys))                                                              \
    M(WindowNotice, 0x91, None, "a window is new or changed; flags bit 0: topmost",                \
      (Window, window), (Parent, parent), (Program, program), (Number, style), (Flags, flags),     \
      (Name, className), (Text, text))                                                             \
    M(GoneNotice, 0x92, None, "the window and all its children are gone", (Window, window))        \
    M(OrderNotice, 0x93, None, "the children of parent (0: the top-level windows), top first",     \
      (Parent, parent), (Handles, order))                                                          \
    M(ActiveNotice, 0x94, None, "the active window (0: none)", (Window, window))                   \
    M(Activated, 0x95, None,                                                                       \
      "to a program that accepts keys: another program activated its window by title (also when "  \
      "it was active already); before that request's answer",                                      \
      (Window, window))

#define TOLLMARK_DESKTOP_MESSAGES(M)                                                               \
    TOLLMARK_DESKTOP_REQUESTS(M) TOLLMARK_DESKTOP_REPLIES(M) TOLLMARK_DESKTOP_NOTICES(M)

// Applies OP to each (kind, name) pair of a field list (at most eight fields a message).
#define TOLLMARK_DESKTOP_EACH(OP, ...) __VA_OPT__(TOLLMARK_DESKTOP_EACH1(OP, __VA_ARGS__))
#define TOLLMARK_DESKTOP_EACH1(OP, f, ...) OP f __VA_OPT__(TOLLMARK_DESKTOP_EACH2(OP, __VA_ARGS__))
#define TOLLMARK_DESKTOP_EACH2(OP, f, ...) OP f __VA_OPT__(TOLLMARK_DESKTOP_EACH3(OP, __VA_ARGS__))
#define TOLLMARK_DESKTOP_EACH3(OP, f, ...) OP f __VA_OPT__(TOLLMARK_DESKTOP_EACH4(OP, __VA_ARGS__))
#define TOLLMARK_DESKTOP_EACH4(OP, f, ...) OP f __VA_OPT__(TOLLMARK_DESKTOP_EACH5(OP, __VA_ARGS__))
#define TOLLMARK_DESKTOP_EACH5(OP, f, ...) OP f __VA_OPT__(TOLLMARK_DESKTOP_EACH6(OP, __VA_ARGS__))
#define TOLLMARK_DESKTOP_EACH6(OP, f, ...) OP f __VA_OPT__(TOLLMARK_DESKTOP_EACH7(OP, __VA_ARGS__))
#define TOLLMARK_DESKTOP_EACH7(OP, f, ...) OP f __VA_OPT__(TOLLMARK_DESKTOP_EACH8(OP, __VA_ARGS__))
#define TOLLMARK_DESKTOP_EACH8(OP, f, ...) OP f __VA_OPT__(static_assert(false, "too many fields");)

enum class MessageType : std::uint16_t
{
    None = 0, // answers nothing / is answered by nothing
#define TOLLMARK_DESKTOP_ENUM(type, code, ...) type = code,
    TOLLMARK_DESKTOP_MESSAGES(TOLLMARK_DESKTOP_ENUM)
#undef TOLLMARK_DESKTOP_ENUM
};

enum class Field : std::uint8_t
{
#define TOLLMARK_DESKTOP_ENUM(kind, member, wire) kind,
    TOLLMARK_DESKTOP_FIELD_KINDS(TOLLMARK_DESKTOP_ENUM)
#undef TOLLMARK_DESKTOP_ENUM
};

// What the table says of one message.
struct MessageLayout
{
    enum class Group
    {
        Request,
        Reply,
        Notice
    };
    static constexpr int MaxFields = 8;
    MessageType type = MessageType::None;
    const char *name = "";
    Group group = Group::Request;
    MessageType answer = MessageType::None;
    const char *meaning = "";
    int fieldCount = 0;
    Field fields[MaxFields] = {};
    const char *fieldNames[MaxFields] = {};
};

class DesktopProtocol
{
public:
    // Every message, in the order of the table.
    static std::span<const MessageLayout> messages();
    // The message of that type; null for a type the table does not have.
    static const MessageLayout *layout(MessageType type);
    static bool isRequest(MessageType type);
    // The wire form of a field kind ("hwnd", "i32", ...).
    static const char *wireForm(Field kind);
    // The message tables and the limits as PROTOCOL.md shows them.
    static std::string markdown();
};

} // namespace tollmark
