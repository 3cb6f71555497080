// SetupBehaviour: what the settings window does, from activation to CLOSE.
#pragma once

#include "platform/Context.h"
#include "settings/Settings.h"
#include "settings/SetupView.h"

#include <functional>
#include <string>
#include <string_view>

namespace tollmark {

inline constexpr const char *ChooseOptionsMessage = "Choose Options for Startup of Wincim!.";

// One object for the whole run, beside the window. Amounts typed into the displays reach the
// settings and the file only at CLOSE; a GO command is stored at once.
//
// An entry (EditValue) waits, processing window events, until Save, Enter or Cancel ends it. A
// CLOSE or another entry asked for meanwhile ends the pending entry as Cancel does (its text is
// not taken) and is carried out once that entry's wait is over, so no wait outlives the window
// or is left waiting under another. An entry also ends when the window is no longer open.
class SetupBehaviour
{
public:
    SetupBehaviour(const Context &context, SetupView &view, Settings &settings);

    // True while the window was opened by the start-up for a missing start option (the start-up
    // sets it when it sends the user here); CLOSE with a start option clears it. While it is set,
    // CLOSE stores no meter position and stays open when the file could not be written, and the
    // log window leaves the meter window's order alone.
    bool SetupFromStartup = false;

    // Caption, start-option marks, the displays and PortID from the settings.
    void Activate();
    // Clicks: the start-option buttons "Command3D2", "Command3D3", "Command3D4", Save
    // "Command3D1", Cancel "Command3D5", CLOSE "Command1", and "Label17" (which opens its entry
    // on a single click).
    void Click(std::string_view control);
    // Double-clicks: a display opens its entry.
    void DblClick(std::string_view control);
    // Enter (13) in Text1 while the entry panel is shown saves the entry; true when it was taken.
    bool EntryKeyPress(int keyAscii);
    // The help text of the control under the mouse.
    void MouseMove(std::string_view control);

    // Opens the entry panel for `target` (a display or Command3D4) with the prompt of `code` and
    // waits for the entry to end.
    void EditValue(std::string_view target, std::string_view code);
    // CLOSE: writes every setting in its order and closes the window; without a start option it
    // asks for one and the window stays open. Opened by the start-up, it also stays open when the
    // file could not be written, since the start-up would read the old values again.
    void SaveSettings();

    bool entryPending() const { return m_pending; }

private:
    void markStartButton(std::string_view chosen);
    // Asks for `action` once the pending entry has ended (which it ends now), or does it at once.
    void afterEntry(std::function<void()> action, bool isClose);

    const Context &m_context;
    SetupView &m_view;
    Settings &m_settings;
    bool EntrySaved = false;
    bool EntryCancelled = false;
    bool m_pending = false;
    std::function<void()> m_afterEntry;
    bool m_closeAfterEntry = false;
};

} // namespace tollmark
