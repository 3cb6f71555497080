// Fuzz target: a GO command typed into the settings window, as any bytes: it is stored at once,
// upper-cased without trailing blanks, and the next start reads back what was stored.
#include "common/Text.h"
#include "fuzz/FuzzContext.h"
#include "settings/SetupBehaviour.h"
#include "startup/LoadSettings.h"
#include "startup/StartupView.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tollmark;

namespace {

class PlainSetupView : public SetupView
{
public:
    void SetWindowCaption(std::string_view) override {}
    std::string DisplayText(SettingDisplay) override { return {}; }
    void SetDisplayText(SettingDisplay, std::string_view) override {}
    void SetPortText(std::string_view) override {}
    void SetGoCaption(std::string_view text) override { goCaption = std::string(text); }
    void SetPrompt(std::string_view) override {}
    void SetHelpText(std::string_view) override {}
    void SetStartButton(StartButton, bool, int) override {}
    bool EntryPanelVisible() override { return entryVisible; }
    void SetEntryPanelVisible(bool visible) override { entryVisible = visible; }
    std::string EntryText() override { return entry; }
    void SetEntryText(std::string_view text) override { entry = std::string(text); }
    void FocusEntry() override {}
    bool IsOpen() override { return true; }
    void Close() override {}
    std::pair<int, int> MeterPosition() override { return {0, 0}; }
    void ShowStartupWindow() override {}

    std::string goCaption;
    bool entryVisible = false;
    std::string entry;
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string typed(reinterpret_cast<const char *>(data), size);
    FuzzContext test;
    test.settings.RateSection = "Startup";
    PlainSetupView view;
    SetupBehaviour setup(test.context, view, test.settings);
    setup.Activate();
    // The user types the command and presses Enter while the entry waits.
    int turns = 0;
    test.pump.step = [&] {
        if (++turns == 1) {
            view.SetEntryText(typed);
            check(setup.EntryKeyPress(13));
        }
        check(turns < 100);
    };
    setup.StartButtonClicked(StartButton::GoCommands);
    check(!setup.entryPending() && !view.entryVisible);

    const std::string command = upperCased(trimmedRight(typed));
    check(test.settings.GoCommand == command);
    check(view.goCaption == "GO " + command);
    if (!test.dialogs.messages().empty())
        return 0; // refused (a line end in it) and reported

    // What the next start reads: the stored command as the reading rules give it back, at most
    // 54 characters up to a NUL. Those rules drop blanks, tabs and Ctrl+Z around a value and one
    // pair of quotes around it; a command without them reads back as stored.
    Settings &settings = test.settings;
    settings.GoCommand.clear();
    LoadSettings(test.context, settings);
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\x1a'; };
    std::string expected = textBeforeNul(std::string_view(command).substr(0, 54));
    bool plain = !expected.empty() && !blank(expected.front()) && !blank(expected.back()) &&
                 expected.front() != '"' && expected.front() != '\'';
    if (plain && expected.size() == std::min<std::size_t>(command.size(), 54))
        check(settings.GoCommand == expected);
    return 0;
}
