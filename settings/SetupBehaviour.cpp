// SetupBehaviour: activation, start options, entries, help texts and SaveSettings.
#include "settings/SetupBehaviour.h"

#include "common/Text.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsTable.h"
#include "settings/SetupTexts.h"

#include <variant>

namespace tollmark {

namespace {

constexpr const char *ResetEntryText = "Insert Value";
constexpr const char *GoCode = "go"; // the GO command's entry

// The start option each button chooses.
constexpr const char *OptionOf[] = {"B", "C", "D"};

// The amounts CLOSE takes from the displays, in the order it has always written them (the
// monthly fee follows with its month).
constexpr SettingDisplay SavedAmounts[] = {
    SettingDisplay::ExtendedRate, SettingDisplay::MeterLimit,  SettingDisplay::PremiumRate,
    SettingDisplay::BasicPrime,   SettingDisplay::SpecialRate, SettingDisplay::CBRate,
    SettingDisplay::NewsRate,     SettingDisplay::BasicOff,    SettingDisplay::NetworkPrime,
    SettingDisplay::NetworkOff};

Currency &amountOf(Settings &settings, SettingDisplay display)
{
    return settings.*std::get<Currency Settings::*>(setting(setupDisplay(display).key).member);
}

std::size_t indexOf(StartButton button)
{
    return static_cast<std::size_t>(button);
}

} // namespace

SetupBehaviour::SetupBehaviour(const Context &context, SetupView &view, Settings &settings)
    : m_context(context), m_view(view), m_settings(settings)
{
}

void SetupBehaviour::Activate()
{
    m_view.SetWindowCaption("Tollmark[" + m_settings.RateSection + "].INI");
    // The stored option is marked; what the other buttons show stays as it was.
    if (m_settings.StartOpt == "B") {
        markStartButton(StartButton::ConnectBasic, true);
    } else if (m_settings.StartOpt == "C") {
        markStartButton(StartButton::Wincim, true);
    } else if (m_settings.StartOpt == "D") {
        markStartButton(StartButton::GoCommands, true);
        m_view.SetGoCaption("Go " + m_settings.GoCommand);
    }
    for (const SetupDisplay &d : setupDisplays())
        m_view.SetDisplayText(d.display, amountOf(m_settings, d.display).toPattern00());
    m_view.SetPortText(m_settings.PortID);
}

void SetupBehaviour::markStartButton(StartButton button, bool marked)
{
    m_startMarked[indexOf(button)] = marked;
    // A marked button is pressed in and takes no click, but for the GO button, which stays raised
    // a little and takes clicks to change the command.
    if (button == StartButton::GoCommands)
        m_view.SetStartButton(button, true, marked ? 2 : 5);
    else
        m_view.SetStartButton(button, !marked, marked ? 1 : 5);
}

void SetupBehaviour::StartButtonClicked(StartButton button)
{
    for (StartButton b : {StartButton::ConnectBasic, StartButton::Wincim, StartButton::GoCommands})
        markStartButton(b, b == button);
    if (button == StartButton::GoCommands)
        afterEntry([this] { EditGoCommand(); }, false);
}

std::optional<std::string> SetupBehaviour::chosenStartOption() const
{
    // A button marked by the stored option and one the user pressed can both be marked (the
    // window came back with the stored option marked again): the first of them counts.
    for (StartButton b : {StartButton::ConnectBasic, StartButton::Wincim, StartButton::GoCommands})
        if (m_startMarked[indexOf(b)])
            return std::string(OptionOf[indexOf(b)]);
    return std::nullopt;
}

void SetupBehaviour::SaveClicked()
{
    EntrySaved = true;
}

void SetupBehaviour::CancelClicked()
{
    m_view.SetEntryPanelVisible(false);
    EntryCancelled = true;
}

void SetupBehaviour::CloseClicked()
{
    afterEntry([this] { SaveSettings(); }, true);
}

void SetupBehaviour::DisplayClicked(SettingDisplay display)
{
    // Network-off takes its entry on a single click.
    if (display == SettingDisplay::NetworkOff)
        afterEntry([this] { EditDisplay(SettingDisplay::NetworkOff); }, false);
}

void SetupBehaviour::DisplayDoubleClicked(SettingDisplay display)
{
    // Network-off takes its entry on the first click of a double-click already.
    if (display != SettingDisplay::NetworkOff)
        afterEntry([this, display] { EditDisplay(display); }, false);
}

bool SetupBehaviour::EntryKeyPress(int keyAscii)
{
    if (keyAscii != 13 || !m_view.EntryPanelVisible())
        return false;
    EntrySaved = true;
    return true;
}

void SetupBehaviour::MouseOver(const char *help, bool startOptions)
{
    if (startOptions) {
        const std::string &opt = m_settings.StartOpt;
        if (opt == "A" || opt == "B" || opt == "C" || opt == "D")
            return;
    }
    if (help)
        m_view.SetHelpText(help);
}

void SetupBehaviour::afterEntry(std::function<void()> action, bool isClose)
{
    if (!m_pending) {
        action();
        return;
    }
    // A CLOSE asked for is not replaced by an entry asked for after it.
    if (isClose || !m_closeAfterEntry) {
        m_afterEntry = std::move(action);
        m_closeAfterEntry = isClose;
    }
    m_view.SetEntryPanelVisible(false);
    EntryCancelled = true;
}

void SetupBehaviour::EditDisplay(SettingDisplay display)
{
    edit(setupDisplay(display).code, [this, display](const std::string &text) {
        if (std::optional<Currency> amount = Currency::parse(text))
            m_view.SetDisplayText(display, amount->toPattern00());
    });
}

void SetupBehaviour::EditGoCommand()
{
    edit(GoCode, [this](const std::string &text) {
        m_settings.GoCommand = upperCased(trimmedRight(text));
        m_view.SetGoCaption("GO " + m_settings.GoCommand);
        const Status written =
            WriteSetting(m_context, m_settings, setting("Go-Command"), m_settings.GoCommand);
        if (!written.ok())
            ReportSettingsWriteFailure(m_context, "The GO command was not saved.", written);
    });
}

void SetupBehaviour::edit(std::string_view code,
                          const std::function<void(const std::string &)> &take)
{
    const char *prompt = setupPromptFor(code);
    if (!prompt || m_pending)
        return;
    m_view.SetEntryPanelVisible(true);
    m_view.SetPrompt(prompt);
    EntrySaved = false;
    EntryCancelled = false;
    m_pending = true;
    m_view.FocusEntry();
    PollRest rest(m_context.pump);
    while (!EntrySaved && !EntryCancelled && m_view.IsOpen()) {
        rest();
        m_context.pump.DoEvents();
    }
    m_pending = false;

    if (EntrySaved && !EntryCancelled)
        take(m_view.EntryText());
    m_view.SetEntryPanelVisible(false);
    m_view.SetEntryText(ResetEntryText);

    if (m_afterEntry) {
        std::function<void()> next = std::move(m_afterEntry);
        m_afterEntry = nullptr;
        m_closeAfterEntry = false;
        if (m_view.IsOpen())
            next();
    }
}

void SetupBehaviour::SaveSettings()
{
    // Everything CLOSE writes goes into the file in one replacement.
    SettingsBatch writes(m_context, m_settings);
    // Opened by the start-up, which reads the file again once the window closes, the window
    // stays open with what was typed when the file could not be written.
    auto report = [&](const Status &written) {
        if (!written)
            ReportSettingsWriteFailure(m_context,
                                       SetupFromStartup
                                           ? "Your settings were not saved, and Tollmark starts "
                                             "with what that file holds. Press CLOSE again once "
                                             "it can be written."
                                           : "Your settings were not saved; they are in use until "
                                             "Tollmark ends.",
                                       written);
    };

    if (!SetupFromStartup) {
        const auto [left, top] = m_view.MeterPosition();
        m_settings.TimerXY = formatTimerXY(left, top);
        writes.set(setting("TimerXY"), m_settings.TimerXY);
    }
    for (SettingDisplay display : SavedAmounts) {
        Currency &amount = amountOf(m_settings, display);
        if (std::optional<Currency> shown = Currency::parse(m_view.DisplayText(display)))
            amount = *shown;
        writes.set(setting(setupDisplay(display).key), formatAmountSetting(amount));
    }
    const bool wasZero = m_settings.MonthlyBasicRate.isZero();
    if (std::optional<Currency> shown =
            Currency::parse(m_view.DisplayText(SettingDisplay::MonthlyBasicRate)))
        m_settings.MonthlyBasicRate = *shown;
    const std::string month = wasZero ? std::string() : m_context.clock.Now().format("mmm");
    writes.set(setting("Monthly-Basic-Rate"),
               formatMonthlyBasicRate(m_settings.MonthlyBasicRate, month));

    const std::optional<std::string> option = chosenStartOption();
    if (!option) {
        // What was set so far is stored all the same.
        const Status written = writes.write();
        m_context.dialogs.MsgBox(ChooseOptionsMessage, MB_OK, ApplicationTitle);
        report(written);
        return;
    }
    m_settings.StartOpt = *option;
    writes.set(setting("Start-OPT"), m_settings.StartOpt);
    const Status written = writes.write();
    report(written);
    if (!written && SetupFromStartup)
        return;

    if (SetupFromStartup) {
        SetupFromStartup = false;
        m_view.Close();
        m_context.pump.DoEvents();
        m_view.ShowStartupWindow();
    } else {
        m_view.Close();
    }
}

} // namespace tollmark
