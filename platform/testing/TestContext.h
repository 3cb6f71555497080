// TestContext: a whole Context built from the in-process stand-ins, for tests of any routine.
#pragma once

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

#include <filesystem>

namespace tollmark {

// A fresh program directory and Windows directory (each a temporary folder), the manual clock at
// Mon 15 Jan 1996 10:00, scripted dialogs, a 640 x 480 screen, DOS 6.22 / Windows 3.10, the real
// profile functions on the temporary Windows directory, and Tollmark as one program of an
// in-process desktop, on which a test may start the simulated client as another. The pump runs
// `pump.step` at every DoEvents. Members are public: a test sets them up and reads them back.
struct TestContext
{
    TestContext()
    {
        programs.programDirectory = programFolder.str();
        programs.windowsDirectory = windowsFolder.str();
        programs.currentDirectory = "/";
    }
    TestContext(const TestContext &) = delete;
    TestContext &operator=(const TestContext &) = delete;

    // The settings file's path in the Windows directory.
    std::filesystem::path settingsPath() const { return windowsFolder.path() / "Tollmark.Ini"; }

    TestFolder programFolder; // "Tally.lg4", scratch files, the read-me
    TestFolder windowsFolder; // "Tollmark.Ini"
    ManualClock clock;
    FakePrograms programs;
    LinuxProfile profile{[this] { return windowsFolder.str(); }};
    ScriptedDialogs dialogs;
    FakeScreen screen;
    FakeSystemInfo systemInfo;
    DesktopModel desktop;
    ModelWindowSystem windows{desktop, "tollmark"};
    CallbackPump pump;
    Context context{clock, programs, profile, dialogs, screen, systemInfo, windows, pump, {}};
};

} // namespace tollmark
