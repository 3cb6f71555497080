// SetupView: what the settings window's behaviour sees of the window and of the windows it meets.
#pragma once

#include "settings/SetupTexts.h"

#include <string>
#include <string_view>
#include <utility>

namespace tollmark {

// The three start-option buttons, by the option each chooses.
enum class StartButton
{
    ConnectBasic, // "Connect Basic", start option "B"
    Wincim,       // "Wincim", start option "C"
    GoCommands,   // "'GO' Commands", start option "D"
};

// Each part of the window by its role; the window knows which control plays it.
class SetupView
{
public:
    virtual ~SetupView() = default;

    virtual void SetWindowCaption(std::string_view text) = 0;
    // The displays' texts.
    virtual std::string DisplayText(SettingDisplay display) = 0;
    virtual void SetDisplayText(SettingDisplay display, std::string_view text) = 0;
    // The COM port's field, the GO button's caption, the entry panel's prompt and the help panel.
    virtual void SetPortText(std::string_view text) = 0;
    virtual void SetGoCaption(std::string_view text) = 0;
    virtual void SetPrompt(std::string_view text) = 0;
    virtual void SetHelpText(std::string_view text) = 0;
    // A start-option button's look: whether it takes clicks, and its bevel width (1 pressed in,
    // 2 the GO button chosen, 5 out).
    virtual void SetStartButton(StartButton button, bool enabled, int bevelWidth) = 0;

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
