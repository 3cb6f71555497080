// StartupSequence: the start-up in its order, with its guard.
#include "startup/StartupSequence.h"

#include "settings/SettingsTable.h"
#include "startup/ClientLaunch.h"
#include "startup/LoadSettings.h"
#include "startup/ShowWelcome.h"

#include <optional>

namespace tollmark {

StartupSequence::StartupSequence(const Context &context, StartupView &view)
    : m_context(context), m_view(view)
{
}

void StartupSequence::Load()
{
    const std::string commandLine = m_context.programs.CommandLine();
    m_context.shared.RateSection = commandLine.empty() ? "Startup" : commandLine;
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
    Shared &shared = c.shared;

    // The settings file is read once for the pass; the rate section is looked for in that reading,
    // made before LoadSettings creates the file on a first run with its monthly marker.
    const ProfileReading settings = c.profile.ReadPrivateProfile(SettingsFileName);
    const std::optional<std::string> missing =
        m_toldMissingSection ? std::nullopt : MissingRateSectionMessage(c, settings);
    c.pump.DoEvents();
    ShowWelcome(c, m_view);
    LoadSettings(c, settings);
    if (missing) {
        m_toldMissingSection = true;
        c.dialogs.MsgBox(*missing, MB_OK | MB_ICONEXCLAMATION, ApplicationTitle);
    }
    c.screen.SetMousePointer(POINTER_HOURGLASS);
    for (int i = 0; i < 10; ++i)
        c.pump.DoEvents();
    shared.LogFile = "tally.lg4";

    // A client inside a service area carries another title, so its window class counts too.
    if (c.windows.ActivateWindowByTitle(CimTitle).ok() ||
        c.windows.FindWindow(CimMainClass, std::nullopt) != 0) {
        c.screen.SetMousePointer(POINTER_DEFAULT);
        c.dialogs.MsgBox(ClientRunningMessage, MB_OK | MB_ICONSTOP, ClientRunningTitle);
        c.programs.EndProgram(1);
        return;
    }

    const Status launched = StartWincim(c, m_view);
    c.screen.SetMousePointer(POINTER_DEFAULT);
    if (!launched.ok() || shared.SetupFromStartup)
        return;
    if (!FindCimWindows(c).ok())
        return;
    c.pump.DoEvents();
    m_view.Unload();
    m_view.ShowMeterWindow();
}

} // namespace tollmark
