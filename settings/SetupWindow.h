// SetupWindow: the settings window's events wired to its behaviour, and the window as its view.
#pragma once

#include "platform/Context.h"
#include "settings/SetupBehaviour.h"
#include "settings/SetupView.h"
#include "ui/Form.h"
#include "ui/ProgramWindows.h"

#include <optional>

class QLabel;

namespace tollmark {

class setupform;
class SSCommand;

// Load centres the window; Activate, clicks, double-clicks, mouse movement and Enter in Text1
// reach SetupBehaviour; Text1 selects its whole text when it takes the focus. Labels show their
// help text when the mouse moves over them, as every other control does.
class SetupWindow : public SetupView
{
public:
    SetupWindow(const Context &context, setupform &form, const ProgramWindows &windows,
                Settings &settings);

    SetupBehaviour &behaviour() { return m_behaviour; }

    void SetWindowCaption(std::string_view text) override;
    std::string DisplayText(SettingDisplay display) override;
    void SetDisplayText(SettingDisplay display, std::string_view text) override;
    void SetPortText(std::string_view text) override;
    void SetGoCaption(std::string_view text) override;
    void SetPrompt(std::string_view text) override;
    void SetHelpText(std::string_view text) override;
    void SetStartButton(StartButton button, bool enabled, int bevelWidth) override;
    bool EntryPanelVisible() override;
    void SetEntryPanelVisible(bool visible) override;
    std::string EntryText() override;
    void SetEntryText(std::string_view text) override;
    void FocusEntry() override;
    bool IsOpen() override;
    void Close() override;
    std::pair<int, int> MeterPosition() override;
    void ShowStartupWindow() override;

private:
    QLabel *display(SettingDisplay display) const;
    SSCommand *startButton(StartButton button) const;
    // The display a control is, if it is one.
    std::optional<SettingDisplay> displayOf(const Form::Control &control) const;

    const Context &m_context;
    setupform &m_form;
    const ProgramWindows &m_windows;
    SetupBehaviour m_behaviour;
};

} // namespace tollmark
