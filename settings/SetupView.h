// SetupView: what the settings window's behaviour sees of the window and of the windows it meets.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tollmark {

// Controls are named as the window names them ("Label1", "Command3D4", "Panel3D1", "Label23",
// "Label24"); the window itself is "setupform".
class SetupView
{
public:
    virtual ~SetupView() = default;

    // Caption of the window, a label, a 3-D button or the help panel.
    virtual std::string Caption(std::string_view control) = 0;
    virtual void SetCaption(std::string_view control, std::string_view text) = 0;
    // The 3-D buttons.
    virtual bool Enabled(std::string_view button) = 0;
    virtual void SetEnabled(std::string_view button, bool enabled) = 0;
    virtual int BevelWidth(std::string_view button) = 0;
    virtual void SetBevelWidth(std::string_view button, int width) = 0;

    // The entry panel Insert (brought to the front when shown) and its field Text1.
    virtual bool EntryPanelVisible() = 0;
    virtual void SetEntryPanelVisible(bool visible) = 0;
    virtual std::string EntryText() = 0;
    virtual void SetEntryText(std::string_view text) = 0;
    // Gives Text1 the focus; on taking it the field selects its whole text.
    virtual void FocusEntry() = 0;

    // Whether the window is loaded and shown; an entry never waits past it.
    virtual bool IsOpen() = 0;
    // Closes (unloads) the window.
    virtual void Close() = 0;
    // The meter window's left and top edge in twips.
    virtual std::pair<int, int> MeterPosition() = 0;
    // Shows the start-up window again, which runs the start-up anew.
    virtual void ShowStartupWindow() = 0;
};

} // namespace tollmark
