// SpyPrinter: the lines tollmark-spy prints for the window tree, one window a line.
#pragma once

#include "platform/desktop/DesktopMessage.h"
#include "platform/desktop/VisibleText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tollmark {

// Line format (docs/desktop.md):  two blanks a level of depth, then
//   HHHH CLASS "TEXT" SSSSSSSS visible|hidden[ active]
// with the handle and the style in upper-case hex (4 and 8 digits), the text in double quotes
// with backslash escapes for the quote, the backslash and control characters, the class name with
// the same escapes but for the quote (see VisibleText); "visible" when the window and every parent
// carry WS_VISIBLE.
class SpyPrinter
{
public:
    static std::string quoted(std::string_view text);
    static std::string escaped(std::string_view text) { return VisibleText::escaped(text); }
    static std::string line(int depth, Hwnd window, std::string_view className,
                            std::string_view text, std::int32_t style, bool visible, bool active);
};

} // namespace tollmark
