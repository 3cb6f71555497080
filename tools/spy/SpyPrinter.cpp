// SpyPrinter: formatting of one window line and of quoted window texts.
#include "SpyPrinter.h"

#include "platform/desktop/VisibleText.h"

#include <cstdio>

namespace tollmark {

// Formats values the caller has already read from the desktop; line() joins indentation, handle,
// class, quoted text, style and state in that order.
std::string SpyPrinter::quoted(std::string_view text)
{
    return "\"" + VisibleText::escaped(text, true) + "\"";
}

std::string SpyPrinter::line(int depth, Hwnd window, std::string_view className,
                             std::string_view text, std::int32_t style, bool visible, bool active)
{
    char head[16], tail[16];
    std::snprintf(head, sizeof head, "%04X ", static_cast<unsigned>(window));
    // Converted to unsigned so that a negative style prints its bit pattern: the lowest value
    // gives 80000000.
    std::snprintf(tail, sizeof tail, " %08X ",
                  static_cast<unsigned>(static_cast<std::uint32_t>(style)));
    // A negative depth counts as 0, since converted to size_t it would ask for an enormous string.
    std::string out(static_cast<std::size_t>(depth < 0 ? 0 : depth) * 2, ' ');
    out += head;
    out += VisibleText::escaped(className);
    out += ' ';
    out += quoted(text);
    out += tail;
    out += visible ? "visible" : "hidden";
    if (active)
        out += " active";
    return out;
}

} // namespace tollmark
