// DesktopMessage: one message of the desktop wire protocol, decoded, and a maker for each message.
#pragma once

#include "common/Handles.h"
#include "platform/KeyNotation.h"
#include "platform/desktop/DesktopProtocol.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

// One window of a ListWindows reply; the list is in tree order (each window before its
// children, siblings top first, top-level windows in z-order).
struct WindowListEntry
{
    Hwnd window = 0;
    Hwnd parent = 0;
    std::uint32_t program = 0;
    friend bool operator==(const WindowListEntry &, const WindowListEntry &) = default;
};

// Every field kind has its member here (DesktopProtocol.h); a message uses those of its fields
// and leaves the others at their defaults.
struct DesktopMessage
{
    MessageType type = MessageType::Hello;
    std::uint32_t serial = 0; // pairs a reply with its request, an acknowledgement with its keys
    Hwnd window = 0;
    Hwnd parent = 0;
    std::int32_t number = 0;
    std::int32_t value = 0;
    std::uint32_t flags = 0;
    std::uint16_t version = 0;
    std::uint32_t program = 0;
    bool flag = false;
    std::string name;
    std::string text;
    std::vector<KeyEvent> keys;
    std::vector<WindowListEntry> windows;
    std::vector<Hwnd> handles;

    friend bool operator==(const DesktopMessage &, const DesktopMessage &) = default;
};

// The C++ type a field kind is given as.
template <Field> struct FieldArgument;
template <> struct FieldArgument<Field::Window>
{
    using Type = Hwnd;
};
template <> struct FieldArgument<Field::Parent>
{
    using Type = Hwnd;
};
template <> struct FieldArgument<Field::Number>
{
    using Type = std::int32_t;
};
template <> struct FieldArgument<Field::Value>
{
    using Type = std::int32_t;
};
template <> struct FieldArgument<Field::Flags>
{
    using Type = std::uint32_t;
};
template <> struct FieldArgument<Field::Version>
{
    using Type = std::uint16_t;
};
template <> struct FieldArgument<Field::Program>
{
    using Type = std::uint32_t;
};
template <> struct FieldArgument<Field::Flag>
{
    using Type = bool;
};
template <> struct FieldArgument<Field::Name>
{
    using Type = std::string_view;
};
template <> struct FieldArgument<Field::Text>
{
    using Type = std::string_view;
};
template <> struct FieldArgument<Field::Keys>
{
    using Type = const std::vector<KeyEvent> &;
};
template <> struct FieldArgument<Field::Windows>
{
    using Type = const std::vector<WindowListEntry> &;
};
template <> struct FieldArgument<Field::Handles>
{
    using Type = const std::vector<Hwnd> &;
};

// The member of `message` that a field kind fills.
template <Field kind> auto &fieldOf(DesktopMessage &message)
{
#define TOLLMARK_DESKTOP_MEMBER(k, member, wire)                                                   \
    if constexpr (kind == Field::k)                                                                \
        return message.member;                                                                     \
    else
    TOLLMARK_DESKTOP_FIELD_KINDS(TOLLMARK_DESKTOP_MEMBER)
#undef TOLLMARK_DESKTOP_MEMBER
    static_assert(kind != kind, "a field kind without a member");
}

// Makers: DesktopMessages::GetWindow(window, relation) is the GetWindow message with those fields,
// its serial 0 (the sender numbers it). One for every message of the table, with its fields as
// arguments in wire order.
namespace DesktopMessages {

#define TOLLMARK_DESKTOP_PARAMS(...) __VA_OPT__(TOLLMARK_DESKTOP_PARAM1(__VA_ARGS__))
#define TOLLMARK_DESKTOP_PARAM(kind, name) typename FieldArgument<Field::kind>::Type name
#define TOLLMARK_DESKTOP_PARAM1(f, ...)                                                            \
    TOLLMARK_DESKTOP_PARAM f __VA_OPT__(, TOLLMARK_DESKTOP_PARAM2(__VA_ARGS__))
#define TOLLMARK_DESKTOP_PARAM2(f, ...)                                                            \
    TOLLMARK_DESKTOP_PARAM f __VA_OPT__(, TOLLMARK_DESKTOP_PARAM3(__VA_ARGS__))
#define TOLLMARK_DESKTOP_PARAM3(f, ...)                                                            \
    TOLLMARK_DESKTOP_PARAM f __VA_OPT__(, TOLLMARK_DESKTOP_PARAM4(__VA_ARGS__))
#define TOLLMARK_DESKTOP_PARAM4(f, ...)                                                            \
    TOLLMARK_DESKTOP_PARAM f __VA_OPT__(, TOLLMARK_DESKTOP_PARAM5(__VA_ARGS__))
#define TOLLMARK_DESKTOP_PARAM5(f, ...)                                                            \
    TOLLMARK_DESKTOP_PARAM f __VA_OPT__(, TOLLMARK_DESKTOP_PARAM6(__VA_ARGS__))
#define TOLLMARK_DESKTOP_PARAM6(f, ...)                                                            \
    TOLLMARK_DESKTOP_PARAM f __VA_OPT__(, TOLLMARK_DESKTOP_PARAM7(__VA_ARGS__))
#define TOLLMARK_DESKTOP_PARAM7(f, ...)                                                            \
    TOLLMARK_DESKTOP_PARAM f __VA_OPT__(, TOLLMARK_DESKTOP_PARAM8(__VA_ARGS__))
#define TOLLMARK_DESKTOP_PARAM8(f, ...) TOLLMARK_DESKTOP_PARAM f
#define TOLLMARK_DESKTOP_ASSIGN(kind, name) fieldOf<Field::kind>(m) = name;
#define TOLLMARK_DESKTOP_MAKER(type_, code, answer, meaning, ...)                                  \
    inline DesktopMessage type_(TOLLMARK_DESKTOP_PARAMS(__VA_ARGS__))                              \
    {                                                                                              \
        DesktopMessage m;                                                                          \
        m.type = MessageType::type_;                                                               \
        TOLLMARK_DESKTOP_EACH(TOLLMARK_DESKTOP_ASSIGN, __VA_ARGS__)                                \
        return m;                                                                                  \
    }
TOLLMARK_DESKTOP_MESSAGES(TOLLMARK_DESKTOP_MAKER)
#undef TOLLMARK_DESKTOP_MAKER
#undef TOLLMARK_DESKTOP_ASSIGN

} // namespace DesktopMessages

} // namespace tollmark
