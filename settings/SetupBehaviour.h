// SetupBehaviour: what the settings window does, from activation to CLOSE.
#pragma once

#include "platform/Context.h"
#include "settings/Settings.h"
#include "settings/SetupView.h"

#include <array>
#include <functional>
#include <optional>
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

    // Caption, the stored start option marked, the displays and PortID from the settings.
    void Activate();
    // A start-option button pressed: it is marked and the others are not; "'GO' Commands" then
    // opens the GO command's entry. The option marked is the one CLOSE stores.
    void StartButtonClicked(StartButton button);
    // The entry panel's Save and Cancel, and CLOSE.
    void SaveClicked();
    void CancelClicked();
    void CloseClicked();
    // A display clicked: Network-off opens its entry on a single click, every other display on a
    // double-click.
    void DisplayClicked(SettingDisplay display);
    void DisplayDoubleClicked(SettingDisplay display);
    // Enter (13) in Text1 while the entry panel is shown saves the entry; true when it was taken.
    bool EntryKeyPress(int keyAscii);
    // The mouse over a control whose help text is `help` (null: it has none); `startOptions` says
    // it is the start options' frame, whose text shows only while no valid start option is stored.
    void MouseOver(const char *help, bool startOptions);

    // Opens the entry panel for a display, or for the GO command, with its prompt, and waits for
    // the entry to end.
    void EditDisplay(SettingDisplay display);
    void EditGoCommand();
    // CLOSE: writes every setting in its order and closes the window; without a start option it
    // asks for one and the window stays open. Opened by the start-up, it also stays open when the
    // file could not be written, since the start-up would read the old values again.
    void SaveSettings();

    bool entryPending() const { return m_pending; }

private:
    void markStartButton(StartButton button, bool marked);
    // "B", "C" or "D" as the buttons are marked; nothing while none is.
    std::optional<std::string> chosenStartOption() const;
    // The entry of the prompt of `code`; `take` gets the text typed when it was saved.
    void edit(std::string_view code, const std::function<void(const std::string &)> &take);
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
    // Which start-option buttons are marked (pressed in), by StartButton.
    std::array<bool, 3> m_startMarked{};
};

} // namespace tollmark
