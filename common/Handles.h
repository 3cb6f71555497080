// Handles: the 16-bit window and program-instance handles of the window system.
#pragma once

#include <cstdint>

namespace tollmark {

// A window handle; 0 means none. A handle whose window has gone behaves like 0 in every query.
using Hwnd = std::uint16_t;
// The instance handle a started program is known by; 0 means none.
using HInstance = std::uint16_t;

} // namespace tollmark
