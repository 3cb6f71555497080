// CrashContext: wiring of the stand-ins and the real limit check.
#include "tools/crashtest/CrashContext.h"

#include "meter/CheckMeterLimit.h"

namespace tollmark {

CrashContext::CrashContext(const std::filesystem::path &program,
                           const std::filesystem::path &windows)
    : windowsFolder(windows.string()), profile([this] { return windowsFolder; }),
      windows(desktop, "tollmark"), context{shared, clock,      programs,      profile, dialogs,
                                            screen, systemInfo, this->windows, pump,    {}}
{
    programs.programDirectory = program.string();
    programs.windowsDirectory = windows.string();
    programs.currentDirectory = program.string();
    shared.LogFile = "tally.lg4";
    context.checkMeterLimit = [this] { CheckMeterLimit(context, gauge); };
}

} // namespace tollmark
