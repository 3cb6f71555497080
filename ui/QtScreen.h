// QtScreen: the screen's size in twips, the program-wide mouse pointer and the clipboard on Qt.
#pragma once

#include "platform/Screen.h"

namespace tollmark {

// Pointer 11 shows the hourglass over every window of the program until pointer 0 restores the
// default; other classic pointer numbers (1 arrow, 2 cross, 3 I-beam) are shown too.
class QtScreen : public Screen
{
public:
    ~QtScreen() override;
    int WidthTwips() override;
    int HeightTwips() override;
    void SetMousePointer(int pointer) override;
    int MousePointer() override { return m_pointer; }
    void SetClipboardText(const std::string &text) override;
    std::string ClipboardText() override;

private:
    int m_pointer = POINTER_DEFAULT;
    bool m_overriding = false;
};

} // namespace tollmark
