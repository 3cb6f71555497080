// HiddenStartupView: a start-up window that shows nothing, for running LoadSettings and the rest
// of the start-up outside the program (it draws its welcome text on the way).
#pragma once

#include "startup/StartupView.h"

#include <string>
#include <string_view>

namespace tollmark {

class HiddenStartupView : public StartupView
{
public:
    bool IsVisible() override { return true; }
    std::string Caption() override { return {}; }
    int WidthTwips() override { return 4665; }
    void Cls() override {}
    void SetFontSize(double) override {}
    void SetFontBold(bool) override {}
    int TextWidth(std::string_view text) override { return static_cast<int>(text.size()) * 100; }
    void SetCurrentX(int) override {}
    void Print(std::string_view) override {}
    void Unload() override {}
    void ShowMeterWindow() override {}
    void ShowSettingsWindow() override {}
};

} // namespace tollmark
