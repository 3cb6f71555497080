// tollmark: the program. It opens its start-up window, which runs the whole start of a run.
#include "common/SystemLocale.h"
#include "logbook/Form3.h"
#include "logbook/Help.h"
#include "logbook/LogWindow.h"
#include "meter/CheckMeterLimit.h"
#include "meter/Form2.h"
#include "platform/AtomicFile.h"
#include "platform/Context.h"
#include "platform/desktop/DesktopClient.h"
#include "platform/linux/LinuxProfile.h"
#include "platform/linux/LinuxPrograms.h"
#include "platform/linux/LinuxSystemInfo.h"
#include "platform/linux/SystemClock.h"
#include "settings/SetupWindow.h"
#include "settings/setupform.h"
#include "startup/ScratchLeftovers.h"
#include "startup/StartupWindow.h"
#include "startup/startupform.h"
#include "ui/ActivationTracker.h"
#include "ui/CursorBlinkTimeout.h"
#include "ui/ProgramWindows.h"
#include "ui/QtDialogs.h"
#include "ui/QtEventPump.h"
#include "ui/QtScreen.h"
#include "ui/StackingKeeper.h"
#include "ui/ToolkitMessages.h"
#include "ui/WindowPlatform.h"

#include <QApplication>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>

using namespace tollmark;

namespace {

const char Usage[] =
    "usage: tollmark [RATE-SECTION]\n"
    "       tollmark --help | --version\n"
    "\n"
    "Starts WinCIM (wincim.exe from the folder WinCimPath of Tollmark.Ini), watches it and books\n"
    "what its connect time costs into the log book Tally.lg4. The whole command line, blanks\n"
    "included, names the section of Tollmark.Ini that holds the nine rates; without one they\n"
    "come from [Startup], where every other setting lives.\n"
    "\n"
    "Tollmark.Ini is in $WINDIR, else $XDG_CONFIG_HOME/tollmark (~/.config/tollmark); the log\n"
    "books are in $TOLLMARK_HOME, else $XDG_DATA_HOME/tollmark (~/.local/share/tollmark).\n";

} // namespace

int main(int argc, char **argv)
{
    const std::string first = argc == 2 ? argv[1] : "";
    if (first == "--help") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (first == "--version") {
        std::puts("Tollmark 4.09");
        return 0;
    }
    // Under a file-size limit a write past it fails (EFBIG) and is reported like a full disk,
    // instead of the signal ending the program in the middle of a record.
    std::signal(SIGXFSZ, SIG_IGN);
    // Money is shown in the user's currency format, which is read once: take the locale first.
    takeSystemLocale();

    quietToolkitMessages();
    chooseWindowPlatform();
    if (const std::string problem = displayProblem(
            "tollmark", "./run without DISPLAY plays the demonstration offscreen, and "
                        "QT_QPA_PLATFORM=offscreen runs tollmark without a screen");
        !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    // Everything on the command line is the rate section, so the toolkit sees none of it.
    LinuxPrograms programs(argc, argv);
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    const bool pixelChoice = sendPixelsInRequests();
    QApplication app(qtArgc, qtArgv);
    endPixelChoice(pixelChoice);
    QApplication::setApplicationName(QStringLiteral("Tollmark"));
    // The program ends when the client ends, or at once where the start-up says so; hiding its
    // last window (the start-up window before the meter opens) does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    const CursorBlinkTimeout blinkTimeout;

    // Without a window manager, the meter above all windows and the boxes above the meter.
    StackingKeeper stackingKeeper;

    QtDialogs dialogs;
    DesktopClient desktop;
    DesktopClient::Options desktopOptions;
    desktopOptions.programName = "tollmark";
    // The meter reads the client's windows thousands of times a second: from a copy of the
    // window tree that the desktop keeps current, not by asking it each time.
    desktopOptions.observe = true;
    if (const Status opened = desktop.open(desktopOptions); !opened.ok()) {
        dialogs.MsgBox("Tollmark cannot reach the desktop, through which it watches Wincim:\n" +
                           opened.message(),
                       MB_OK | MB_ICONSTOP, ApplicationTitle);
        return 1;
    }
    LinuxProfile profile([&] { return programs.WindowsDirectory(); });
    LinuxSystemInfo systemInfo;
    SystemClock clock;
    QtScreen screen;
    // The pump takes in the desktop's notices and the client's end, in its waits and in Qt's own
    // event loop alike: the meter sleeps until one of them, or its own event, comes.
    QtEventPump pump;
    pump.watch(desktop.descriptor(), [&] { return desktop.processIncoming(); });
    pump.watch(programs.endedDescriptor(), [&] { return programs.takeEnded(); });
    Context context{clock, programs, profile, dialogs, screen, systemInfo, desktop, pump, {}};
    // The state of the run, each piece written by its owner: the settings (loaded by the
    // start-up, changed by the settings window and F10), the client's windows (the launch's
    // result, read by the meter) and the log book the log window shows (which the limit check
    // totals).
    Settings settings;
    CimWindows cim;
    ShownLog shown;

    startupform startup;
    Form2 meter;
    Form3 log;
    setupform setup;
    const ProgramWindows windows{&startup, &meter, &log, &setup};
    ActivationTracker activation;
    for (Form *form : {windows.startupform, windows.Form2, windows.Form3, windows.setupform})
        form->joinActivation(activation);
    SetupWindow setupWindow(context, setup, windows, settings);
    StartupWindow startupWindow(context, startup, windows, settings, shown, cim,
                                &setupWindow.behaviour());
    LogWindow logWindow(log, context, windows, settings, shown, &setupWindow.behaviour());
    // What operations of an earlier run left when they were cut short goes before anything else
    // touches the files; but not while another run works in the same folders, where such a file
    // may be the scratch file of an export or a removal still going on.
    const FolderLocks folders({programs.ProgramDirectory(), programs.WindowsDirectory()});
    if (folders.busy().empty()) {
        for (const std::string &path : RemoveScratchLeftovers(context))
            std::fprintf(stderr, "tollmark: removed %s, left by an operation that was cut short\n",
                         path.c_str());
    } else {
        std::fprintf(stderr,
                     "tollmark: another Tollmark works in %s; what operations cut short left "
                     "there stays until a start without one\n",
                     folders.busy().front().c_str());
    }
    // The read-me that the log window's "Help" shows; a failure here is met again by "Help".
    (void)InstallReadme(context);

    // The meter window runs the meter from its load; the log book's bookings fill its gauge.
    meter.attach(context, windows, settings, cim, shown);
    context.checkMeterLimit = [&] { CheckMeterLimit(context, settings, shown, meter.gauge()); };

    desktop.setServerLostHandler([&](const std::string &message) {
        std::fprintf(stderr, "tollmark: %s\n", message.c_str());
        // Once the meter runs, it books what it has metered so far and then tells the user
        // itself; before, there is nothing to book.
        if (meter.isLoaded())
            return;
        dialogs.MsgBox("Tollmark lost the desktop, through which it watches Wincim:\n" + message +
                           "\nTollmark ends.",
                       MB_OK | MB_ICONSTOP, ApplicationTitle);
        programs.EndProgram(1);
    });

    startup.Show();
    return app.exec();
}
