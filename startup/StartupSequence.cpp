// StartupSequence: the start-up in its order, with its guard.
#include "startup/StartupSequence.h"

#include "settings/SettingsTable.h"
#include "startup/ClientLaunch.h"
#include "startup/LoadSettings.h"
#include "startup/ShowWelcome.h"

#include <optional>

namespace tollmark {

StartupSequence::StartupSequence(const Context &context, StartupView &view, Settings &settings,
                                 ShownLog &shown, CimWindows &cim)
    : m_context(context), m_view(view), m_settings(settings), m_shown(shown), m_cim(cim)
{
}

void StartupSequence::Load()
{
    const std::string commandLine = m_context.programs.CommandLine();
    m_settings.RateSection = commandLine.empty() ? "Startup" : commandLine;
}

void StartupSequence::Activate()
{
    if (!m_view.IsVisible())
        return;
    if (IsAboutMode(m_view.Caption())) {
        ShowWelcome(m_context, m_view);
        return;
    }
    if (m_running)
        return;
    m_running = true;
    run();
    m_running = false;
}

void StartupSequence::run()
{
    const Context &c = m_context;

    // The settings file is read once for the pass; the rate section is looked for in that reading,
    // made before LoadSettings creates the file on a first run with its monthly marker.
    const ProfileReading file = c.profile.ReadPrivateProfile(SettingsFileName);
    const std::optional<std::string> missing =
        m_toldMissingSection ? std::nullopt : MissingRateSectionMessage(c, m_settings, file);
    c.pump.DoEvents();
    ShowWelcome(c, m_view);
    LoadSettings(c, m_settings, file);
    if (missing) {
        m_toldMissingSection = true;
        c.dialogs.MsgBox(*missing, MB_OK | MB_ICONEXCLAMATION, ApplicationTitle);
    }
    c.screen.SetMousePointer(POINTER_HOURGLASS);
    for (int i = 0; i < 10; ++i)
        c.pump.DoEvents();
    m_shown.LogFile = CurrentLogName;

    // A client inside a service area carries another title, so its window class counts too.
    if (c.windows.ActivateWindowByTitle(CimTitle).ok() ||
        c.windows.FindWindow(CimMainClass, std::nullopt) != 0) {
        c.screen.SetMousePointer(POINTER_DEFAULT);
        c.dialogs.MsgBox(ClientRunningMessage, MB_OK | MB_ICONSTOP, ClientRunningTitle);
        c.programs.EndProgram(1);
        return;
    }

    const Expected<HInstance> launched = StartWincim(c, m_settings, m_view);
    c.screen.SetMousePointer(POINTER_DEFAULT);
    // Ending, or sent to the settings window.
    if (!launched || *launched == 0)
        return;
    const Expected<CimWindows> found = FindCimWindows(c, *launched);
    if (!found)
        return;
    m_cim = *found;
    c.pump.DoEvents();
    m_view.Unload();
    m_view.ShowMeterWindow();
}

} // namespace tollmark
