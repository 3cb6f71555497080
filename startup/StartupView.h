// StartupView: what the start-up routines see of the start-up window and of the windows it opens.
#pragma once

#include <string>
#include <string_view>

namespace tollmark {

// The start-up window draws its text the classic way: a font size and weight, a horizontal
// position, then a line printed there, after which the next line starts at the left edge below
// it. The Qt window keeps what was printed as its content, so the text survives repaints.
class StartupView
{
public:
    virtual ~StartupView() = default;

    virtual bool IsVisible() = 0;
    virtual std::string Caption() = 0;
    // The outer width, frame included, in twips.
    virtual int WidthTwips() = 0;

    // Clears the drawn text; the next line is printed at the top-left corner.
    virtual void Cls() = 0;
    virtual void SetFontSize(double points) = 0;
    virtual void SetFontBold(bool bold) = 0;
    // The width of `text` in the current font, in twips.
    virtual int TextWidth(std::string_view text) = 0;
    virtual void SetCurrentX(int twips) = 0;
    virtual void Print(std::string_view text) = 0;

    // Unloads the start-up window.
    virtual void Unload() = 0;
    // Shows the meter window Form2 (its load runs the meter and returns only when the program
    // ends).
    virtual void ShowMeterWindow() = 0;
    // Shows the settings window setupform (not modal) as opened by the start-up for a missing
    // start option (SetupFromStartup).
    virtual void ShowSettingsWindow() = 0;
};

} // namespace tollmark
