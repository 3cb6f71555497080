// PlainSetupView: a settings window that shows nothing, for running its behaviour outside the
// program: captions and button states are kept as set.
#pragma once

#include "settings/SetupView.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace tollmark {

// Buttons start enabled with bevel width 5, as the window designs them; the window is open until
// Close().
class PlainSetupView : public SetupView
{
public:
    std::string Caption(std::string_view control) override
    {
        return captions[std::string(control)];
    }
    void SetCaption(std::string_view control, std::string_view text) override
    {
        captions[std::string(control)] = std::string(text);
    }
    bool Enabled(std::string_view button) override
    {
        return !disabled.contains(std::string(button));
    }
    void SetEnabled(std::string_view button, bool enabled) override
    {
        if (enabled)
            disabled.erase(std::string(button));
        else
            disabled[std::string(button)] = true;
    }
    int BevelWidth(std::string_view button) override
    {
        auto it = bevels.find(std::string(button));
        return it == bevels.end() ? 5 : it->second;
    }
    void SetBevelWidth(std::string_view button, int width) override
    {
        bevels[std::string(button)] = width;
    }
    bool EntryPanelVisible() override { return entryVisible; }
    void SetEntryPanelVisible(bool visible) override { entryVisible = visible; }
    std::string EntryText() override { return entry; }
    void SetEntryText(std::string_view text) override { entry = std::string(text); }
    void FocusEntry() override {}
    bool IsOpen() override { return open; }
    void Close() override { open = false; }
    std::pair<int, int> MeterPosition() override { return meterPosition; }
    void ShowStartupWindow() override {}

    std::map<std::string, std::string> captions;
    std::map<std::string, bool> disabled;
    std::map<std::string, int> bevels;
    bool entryVisible = false;
    std::string entry;
    bool open = true;
    std::pair<int, int> meterPosition{0, 0};
};

} // namespace tollmark
