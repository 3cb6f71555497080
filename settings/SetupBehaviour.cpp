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
constexpr const char *Connect = "Command3D2"; // "Connect Basic", start option "B"
constexpr const char *Wincim = "Command3D3";  // "Wincim", start option "C"
constexpr const char *Go = "Command3D4";      // "'GO' Commands", start option "D"

Currency &amountOf(Settings &settings, std::string_view label)
{
    const SetupDisplay *display = setupDisplayFor(label);
    return settings.*std::get<Currency Settings::*>(setting(display->key).member);
}

} // namespace

SetupBehaviour::SetupBehaviour(const Context &context, SetupView &view, Settings &settings)
    : m_context(context), m_view(view), m_settings(settings)
{
}

void SetupBehaviour::Activate()
{
    m_view.SetCaption("setupform", "Tollmark[" + m_settings.RateSection + "].INI");
    if (m_settings.StartOpt == "B") {
        m_view.SetEnabled(Connect, false);
        m_view.SetBevelWidth(Connect, 1);
    } else if (m_settings.StartOpt == "C") {
        m_view.SetEnabled(Wincim, false);
        m_view.SetBevelWidth(Wincim, 1);
    } else if (m_settings.StartOpt == "D") {
        m_view.SetBevelWidth(Go, 2);
        m_view.SetCaption(Go, "Go " + m_settings.GoCommand);
    }
    for (const char *label : {"Label6", "Label7", "Label1", "Label4", "Label15", "Label16",
                              "Label17", "Label9", "Label3", "Label12", "Label22"})
        m_view.SetCaption(label, amountOf(m_settings, label).toPattern00());
    m_view.SetCaption("Label24", m_settings.PortID);
}

void SetupBehaviour::markStartButton(std::string_view chosen)
{
    for (const char *button : {Connect, Wincim, Go}) {
        if (chosen == button) {
            m_view.SetEnabled(button, chosen == Go);
            m_view.SetBevelWidth(button, chosen == Go ? 2 : 1);
        } else {
            m_view.SetBevelWidth(button, 5);
            m_view.SetEnabled(button, true);
        }
    }
}

void SetupBehaviour::Click(std::string_view control)
{
    if (control == Connect || control == Wincim) {
        markStartButton(control);
    } else if (control == Go) {
        markStartButton(control);
        afterEntry([this] { EditValue(Go, "go"); }, false);
    } else if (control == "Command3D1") {
        EntrySaved = true;
    } else if (control == "Command3D5") {
        m_view.SetEntryPanelVisible(false);
        EntryCancelled = true;
    } else if (control == "Command1") {
        afterEntry([this] { SaveSettings(); }, true);
    } else if (control == "Label17") {
        afterEntry([this] { EditValue("Label17", "nn"); }, false);
    }
}

void SetupBehaviour::DblClick(std::string_view control)
{
    // Label17 takes its entry on the first click of a double-click already.
    if (control == "Label17")
        return;
    if (const SetupDisplay *display = setupDisplayFor(control)) {
        const std::string label = display->label, code = display->code;
        afterEntry([this, label, code] { EditValue(label, code); }, false);
    }
}

bool SetupBehaviour::EntryKeyPress(int keyAscii)
{
    if (keyAscii != 13 || !m_view.EntryPanelVisible())
        return false;
    EntrySaved = true;
    return true;
}

void SetupBehaviour::MouseMove(std::string_view control)
{
    if (control == "Frame3D2") {
        const std::string &opt = m_settings.StartOpt;
        if (opt == "A" || opt == "B" || opt == "C" || opt == "D")
            return;
    }
    if (const char *help = setupHelpTextFor(control))
        m_view.SetCaption("Panel3D1", help);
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

void SetupBehaviour::EditValue(std::string_view target, std::string_view code)
{
    const char *prompt = setupPromptFor(code);
    if (!prompt || m_pending)
        return;
    m_view.SetEntryPanelVisible(true);
    m_view.SetCaption("Label23", prompt);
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

    if (EntrySaved && !EntryCancelled) {
        const std::string text = m_view.EntryText();
        if (code == "go") {
            m_settings.GoCommand = upperCased(trimmedRight(text));
            m_view.SetCaption(target, "GO " + m_settings.GoCommand);
            const Status written =
                WriteSetting(m_context, m_settings, setting("Go-Command"), m_settings.GoCommand);
            if (!written.ok())
                ReportSettingsWriteFailure(m_context, "The GO command was not saved.", written);
        } else if (std::optional<Currency> amount = Currency::parse(text)) {
            m_view.SetCaption(target, amount->toPattern00());
        }
    }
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
    for (const char *label : {"Label1", "Label4", "Label6", "Label7", "Label9", "Label3", "Label12",
                              "Label15", "Label16", "Label17"}) {
        Currency &amount = amountOf(m_settings, label);
        if (std::optional<Currency> shown = Currency::parse(m_view.Caption(label)))
            amount = *shown;
        writes.set(setting(setupDisplayFor(label)->key), formatAmountSetting(amount));
    }
    const bool wasZero = m_settings.MonthlyBasicRate.isZero();
    if (std::optional<Currency> shown = Currency::parse(m_view.Caption("Label22")))
        m_settings.MonthlyBasicRate = *shown;
    const std::string month = wasZero ? std::string() : m_context.clock.Now().format("mmm");
    writes.set(setting("Monthly-Basic-Rate"),
               formatMonthlyBasicRate(m_settings.MonthlyBasicRate, month));

    std::string option;
    if (!m_view.Enabled(Connect))
        option = "B";
    else if (!m_view.Enabled(Wincim))
        option = "C";
    else if (m_view.BevelWidth(Go) == 2)
        option = "D";
    if (option.empty()) {
        // What was set so far is stored all the same.
        const Status written = writes.write();
        m_context.dialogs.MsgBox(ChooseOptionsMessage, MB_OK, ApplicationTitle);
        report(written);
        return;
    }
    m_settings.StartOpt = option;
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
