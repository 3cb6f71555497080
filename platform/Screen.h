// Screen: the screen's size, the program-wide mouse pointer and the clipboard.
#pragma once

#include <string>

namespace tollmark {

// Mouse pointers.
enum : int
{
    POINTER_DEFAULT = 0,
    POINTER_HOURGLASS = 11
};

class Screen
{
public:
    virtual ~Screen() = default;
    virtual int WidthTwips() = 0;
    virtual int HeightTwips() = 0;
    virtual void SetMousePointer(int pointer) = 0;
    virtual int MousePointer() = 0;
    virtual void SetClipboardText(const std::string &text) = 0;
    virtual std::string ClipboardText() = 0;
};

} // namespace tollmark
