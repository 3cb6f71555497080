// FuzzContext: a whole context for fuzz targets, fresh per input but cheap: the in-process desktop
// and the two folders are made once and reused, the folders emptied for every input.
#pragma once

#include "logbook/ShownLog.h"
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
#include "platform/testing/TestFolder.h"
#include "settings/Settings.h"

#include <filesystem>

namespace tollmark {

// Set TMPDIR to a memory file system when fuzzing: settings writes flush to disk.
struct FuzzContext
{
    FuzzContext()
    {
        std::error_code ec;
        for (const auto &folder : {program(), windows()}) {
            std::filesystem::remove_all(folder, ec);
            std::filesystem::create_directories(folder, ec);
        }
        programs.programDirectory = program().string();
        programs.windowsDirectory = windows().string();
        programs.currentDirectory = program().string();
    }
    FuzzContext(const FuzzContext &) = delete;
    FuzzContext &operator=(const FuzzContext &) = delete;

    static const TestFolder &root()
    {
        static TestFolder folder;
        return folder;
    }
    static std::filesystem::path program() { return root().path() / "program"; }
    static std::filesystem::path windows() { return root().path() / "windows"; }
    static std::filesystem::path settingsPath() { return windows() / "Tollmark.Ini"; }
    static ModelWindowSystem &desktop()
    {
        static DesktopModel model;
        static ModelWindowSystem system(model, "tollmark");
        return system;
    }

    Settings settings;
    ShownLog shown;
    ManualClock clock;
    FakePrograms programs;
    LinuxProfile profile{[] { return windows().string(); }};
    ScriptedDialogs dialogs;
    FakeScreen screen;
    FakeSystemInfo systemInfo;
    CallbackPump pump;
    Context context{clock, programs, profile, dialogs, screen, systemInfo, desktop(), pump, {}};
};

} // namespace tollmark
