// Context: everything outside a routine that the routine may reach, in one bundle.
#pragma once

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/EventPump.h"
#include "platform/Profile.h"
#include "platform/Programs.h"
#include "platform/Screen.h"
#include "platform/SystemInfo.h"
#include "platform/WindowSystem.h"

#include <functional>

namespace tollmark {

// The application builds one for the whole run and hands it to every routine and window; tests
// build theirs from the in-process stand-ins (platform/testing/TestContext.h). A routine takes
// what it needs of the world outside from here, and the state it works on (the settings, the
// client's windows, the meter's values, the log book shown) as arguments from the part that owns
// it; there are no singletons.
struct Context
{
    Clock &clock;
    Programs &programs; // other programs, the program's own places, its end
    Profile &profile;   // "Tollmark.Ini"
    Dialogs &dialogs;
    Screen &screen;
    SystemInfo &systemInfo;
    WindowSystem &windows; // the shared desktop: the client's windows, keystrokes
    EventPump &pump;
    // The spending-limit check on the meter window's gauge (meter/CheckMeterLimit). The meter owns
    // it; the log book runs it after its bookings through this, so it needs nothing of the meter.
    // Empty: no check (a test of the log book alone).
    std::function<void()> checkMeterLimit;

    // Runs checkMeterLimit when it is set.
    void CheckMeterLimit() const
    {
        if (checkMeterLimit)
            checkMeterLimit();
    }
};

} // namespace tollmark
