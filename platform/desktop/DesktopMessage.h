// DesktopMessage: one message of the desktop wire protocol, decoded (see PROTOCOL.md).
#pragma once

#include "common/Handles.h"
#include "platform/KeyNotation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tollmark {

// Message types on the wire. Requests go from a program to the server, replies and keystroke
// deliveries from the server to a program.
enum class MessageType : std::uint16_t
{
    Hello = 1,
    FindWindow = 2,
    GetWindow = 3,
    GetClassName = 4,
    GetWindowText = 5,
    GetTopWindow = 6,
    IsWindowVisible = 7,
    GetWindowLong = 8,
    ActivateWindowByTitle = 9,
    SendKeys = 10,
    CreateWindow = 11,
    DestroyWindow = 12,
    SetWindowText = 13,
    SetWindowLong = 14,
    ShowWindow = 15,
    SetWindowPos = 16,
    AcceptKeys = 17,
    ListWindows = 18,
    KeysDone = 19,

    Welcome = 0x81,
    HandleReply = 0x82,
    BoolReply = 0x83,
    IntReply = 0x84,
    TextReply = 0x85,
    StatusReply = 0x86,
    WindowListReply = 0x87,
    Keys = 0x90,
    Activated = 0x95,
};

// One window of a ListWindows reply; the list is in tree order (each window before its
// children, siblings top first, top-level windows in z-order).
struct WindowListEntry
{
    Hwnd window = 0;
    Hwnd parent = 0;
    std::uint32_t program = 0;
    friend bool operator==(const WindowListEntry &, const WindowListEntry &) = default;
};

// The fields a message type uses are listed in PROTOCOL.md; the others stay at their defaults.
struct DesktopMessage
{
    MessageType type = MessageType::Hello;
    std::uint32_t serial = 0;  // pairs a reply with its request, an acknowledgement with its keys
    Hwnd window = 0;           // the window asked about; the parent for CreateWindow
    std::int32_t number = 0;   // relation, index, style, insertAfter, int reply
    std::int32_t value = 0;    // SetWindowLong's new value
    std::uint32_t flags = 0;   // SetWindowPos flags
    std::uint16_t version = 0; // Hello, Welcome
    std::uint32_t program = 0; // Welcome: the program's id
    bool flag = false;         // has-title, visible, on, found, ok, bool reply
    std::string name;          // class name, program name
    std::string text;          // title, window text, status message
    std::vector<KeyEvent> keys;
    std::vector<WindowListEntry> windows;

    friend bool operator==(const DesktopMessage &, const DesktopMessage &) = default;
};

} // namespace tollmark
