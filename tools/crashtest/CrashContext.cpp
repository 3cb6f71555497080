// CrashContext: wiring of the stand-ins and the real limit check.
#include "tools/crashtest/CrashContext.h"

#include "meter/CheckMeterLimit.h"

namespace tollmark {

CrashContext::CrashContext(const std::filesystem::path &program,
                           const std::filesystem::path &windowsDirectory)
    : windowsFolder(windowsDirectory.string()), profile([this] { return windowsFolder; }),
      windows(desktop, "tollmark"), context{clock,      programs, profile, dialogs, screen,
                                            systemInfo, windows,  pump,    {}}
{
    programs.programDirectory = program.string();
    programs.windowsDirectory = windowsDirectory.string();
    programs.currentDirectory = program.string();
    shown.LogFile = CurrentLogName;
    context.checkMeterLimit = [this] { CheckMeterLimit(context, settings, shown, gauge); };
}

} // namespace tollmark
