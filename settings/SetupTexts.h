// SetupTexts: the settings window's prompts, help texts and displays as plain data, each once.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tollmark {

// The prompt the entry panel shows for an edit code.
struct SetupPrompt
{
    const char *code;
    const char *text;
};

// The help text the help panel shows for a control.
struct SetupHelpText
{
    const char *control;
    const char *text;
};

// The eleven LED-like displays of the settings window, by the setting each shows, in the order of
// the display table.
enum class SettingDisplay
{
    ExtendedRate,
    PremiumRate,
    MonthlyBasicRate,
    MeterLimit,
    SpecialRate,
    CBRate,
    NewsRate,
    BasicPrime,
    BasicOff,
    NetworkPrime,
    NetworkOff,
};

// One display: which it is, the label that shows it (its name in the window's design), the
// setting's key (its variable and section are in the settings table), the edit code that opens its
// entry, its text colour (&H00BBGGRR&) and whether the text is centred.
struct SetupDisplay
{
    SettingDisplay display;
    const char *label;
    const char *key;
    const char *code;
    std::uint32_t textColour;
    bool centred;
};

// Every prompt but those of "Bn" and "nn" starts with a line feed, so the text stands one line
// lower in the prompt box.
const std::array<SetupPrompt, 12> &setupPrompts();
// The prompt of `code`, or nullptr for an unknown code.
const char *setupPromptFor(std::string_view code);

// Texts exactly as shown, trailing blanks included. The Startup frame's text is shown only while
// no valid start option is stored.
const std::array<SetupHelpText, 38> &setupHelpTexts();
// The help text of a control, or nullptr when it has none.
const char *setupHelpTextFor(std::string_view control);

const std::array<SetupDisplay, 11> &setupDisplays();
// The row of `display`.
const SetupDisplay &setupDisplay(SettingDisplay display);
// The display shown by `label`, or nullptr.
const SetupDisplay *setupDisplayFor(std::string_view label);

} // namespace tollmark
