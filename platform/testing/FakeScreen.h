// FakeScreen: a screen of fixed size with a recorded mouse pointer and an in-memory clipboard.
#pragma once

#include "platform/Screen.h"

#include <vector>

namespace tollmark {

class FakeScreen : public Screen
{
public:
    int widthTwips = 9600; // 640 x 480 pixels at 15 twips a pixel
    int heightTwips = 7200;
    int pointer = 0;
    std::vector<int> pointerHistory;
    std::string clipboard;

    int WidthTwips() override { return widthTwips; }
    int HeightTwips() override { return heightTwips; }
    void SetMousePointer(int p) override
    {
        pointer = p;
        pointerHistory.push_back(p);
    }
    int MousePointer() override { return pointer; }
    void SetClipboardText(const std::string &text) override { clipboard = text; }
    std::string ClipboardText() override { return clipboard; }
};

} // namespace tollmark
