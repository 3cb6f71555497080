// CrashContext: a whole context over two given folders, for operations run under crash injection.
#pragma once

#include "logbook/ShownLog.h"
#include "meter/MeterGauge.h"
#include "platform/Context.h"
#include "platform/desktop/DesktopModel.h"
#include "platform/linux/LinuxProfile.h"
#include "platform/testing/CallbackPump.h"
#include "platform/testing/FakePrograms.h"
#include "platform/testing/FakeScreen.h"
#include "platform/testing/FakeSystemInfo.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/ModelWindowSystem.h"
#include "platform/testing/ScriptedDialogs.h"
#include "settings/Settings.h"

#include <filesystem>
#include <string>

namespace tollmark {

// The real file operations (log book, profile) on `program` (the program's own directory) and
// `windows` (the Windows directory); everything that is not a file is an in-process stand-in.
// Bookings run the real spending-limit check, on a gauge that only keeps its fill.
class CrashContext
{
public:
    CrashContext(const std::filesystem::path &program, const std::filesystem::path &windows);
    CrashContext(const CrashContext &) = delete;
    CrashContext &operator=(const CrashContext &) = delete;

    class Gauge : public MeterGauge
    {
    public:
        bool setFillPercent(int percent) override
        {
            if (percent < 0 || percent > 100)
                return false;
            fill = percent;
            return true;
        }
        int fill = 0;
    };

    std::string windowsFolder;
    Settings settings;
    ShownLog shown;
    ManualClock clock;
    FakePrograms programs;
    LinuxProfile profile;
    ScriptedDialogs dialogs;
    FakeScreen screen;
    FakeSystemInfo systemInfo;
    DesktopModel desktop;
    ModelWindowSystem windows;
    CallbackPump pump;
    Gauge gauge;
    Context context;
};

} // namespace tollmark
