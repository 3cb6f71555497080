// SetupWindow: the settings window's events wired to its behaviour, and the window as its view.
#pragma once

#include "platform/Context.h"
#include "settings/SetupBehaviour.h"
#include "settings/SetupView.h"
#include "ui/ProgramWindows.h"

namespace tollmark {

class setupform;

// Load centres the window; Activate, clicks, double-clicks, mouse movement and Enter in Text1
// reach SetupBehaviour; Text1 selects its whole text when it takes the focus. Labels show their
// help text when the mouse moves over them, as every other control does.
class SetupWindow : public SetupView
{
public:
    SetupWindow(const Context &context, setupform &form, const ProgramWindows &windows,
                Settings &settings);

    SetupBehaviour &behaviour() { return m_behaviour; }

    std::string Caption(std::string_view control) override;
    void SetCaption(std::string_view control, std::string_view text) override;
    bool Enabled(std::string_view button) override;
    void SetEnabled(std::string_view button, bool enabled) override;
    int BevelWidth(std::string_view button) override;
    void SetBevelWidth(std::string_view button, int width) override;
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
    const Context &m_context;
    setupform &m_form;
    const ProgramWindows &m_windows;
    SetupBehaviour m_behaviour;
};

} // namespace tollmark
