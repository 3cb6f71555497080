// ClientLaunch: StartWincim, FindCimWindows and RunStartOption.
#include "startup/ClientLaunch.h"

#include "platform/KeyNotation.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace tollmark {

namespace {

constexpr const char *PathPrompt = "Enter the path to your Wincim.Exe file ";
constexpr const char *PathTitle = " C:\\Cserve\\Wincim";
constexpr const char *PathAnswer = "User Define";

constexpr int ClassBufferSize = 25;
constexpr std::chrono::milliseconds LimitLookBound{1000};
using ClassBuffer = std::array<char, ClassBufferSize>;

bool classStartsWith(const ClassBuffer &buffer, std::string_view prefix)
{
    return std::string_view(buffer.data(), prefix.size()) == prefix;
}

void doEvents(const Context &context, int times)
{
    for (int i = 0; i < times; ++i)
        context.pump.DoEvents();
}

bool limitPassed(const Context &context, const DateTime &since, int seconds)
{
    return since.secondsTo(context.clock.Now()) >= seconds;
}

// Tells the user why the start-up cannot go on, and ends the program.
Status stop(const Context &context, const std::string &text)
{
    context.dialogs.MsgBox(text, MB_OK | MB_ICONSTOP, ApplicationTitle);
    context.programs.EndProgram(1);
    return Status::failure(text);
}

Status giveUp(const Context &context, const std::string &what)
{
    return stop(context, what + "\nTollmark cannot meter the client without it and ends now.");
}

// A client that has ended makes no more windows: the start-up tells so as soon as it sees it
// instead of waiting out the limit. The client itself says why on its standard error (wincim.exe
// does when the desktop refuses its windows, naming the desktop's limit).
bool clientEnded(const Context &context, HInstance instance)
{
    return context.programs.GetModuleUsage(instance) == 0;
}

Status endedBefore(const Context &context, const std::string &what)
{
    return stop(context, "Wincim ended before " + what +
                             "; what it wrote to its standard error says why.\nTollmark cannot "
                             "meter the client and ends now.");
}

// Starts the client from WinCimPath. The folder is only ever a folder: it is made current and the
// program file is started from there, without a shell. A relative folder is taken from the
// folder the user started Tollmark in, whatever the current directory has become since.
Expected<HInstance> launch(const Context &context, const Settings &settings)
{
    (void)context.programs.SetCurrentDirectory(context.programs.StartDirectory());
    if (Status entered = context.programs.SetCurrentDirectory(settings.WinCimPath); !entered.ok())
        return entered;
    Expected<HInstance> started = context.programs.StartProgram(CimProgramFile, {}, SW_SHOWNORMAL);
    if (started)
        context.pump.DoEvents();
    return started;
}

} // namespace

Expected<HInstance> StartWincim(const Context &context, Settings &settings, StartupView &view)
{
    if (settings.StartOpt != "B" && settings.StartOpt != "C" && settings.StartOpt != "D") {
        context.dialogs.MsgBox("Choose your startup Option", MB_OK, ApplicationTitle);
        view.Unload();
        view.ShowSettingsWindow();
        return HInstance(0);
    }
    for (;;) {
        const Expected<HInstance> started = launch(context, settings);
        if (started)
            return started;
        // Before the question comes again, what was wrong with the folder tried; a first start
        // without any folder is asked at once.
        if (!settings.WinCimPath.empty())
            context.dialogs.MsgBox("Wincim could not be started from the folder \"" +
                                       settings.WinCimPath + "\".\n" + started.message(),
                                   MB_OK | MB_ICONEXCLAMATION, ApplicationTitle);
        settings.WinCimPath = context.dialogs.InputBox(PathPrompt, PathTitle, PathAnswer);
        if (settings.WinCimPath.empty()) {
            context.programs.EndProgram(0);
            return Status::failure("no folder given for " + std::string(CimProgramFile));
        }
    }
}

Expected<CimWindows> FindCimWindows(const Context &context, HInstance instance)
{
    CimWindows cim;
    cim.CimInstance = instance;
    WindowSystem &windows = context.windows;

    // Each wait below sleeps while nothing changes, and looks at the clock for its limit at least
    // once a second.
    PollRest rest(context.pump, LimitLookBound);
    DateTime since = context.clock.Now();
    for (;;) {
        rest();
        context.pump.DoEvents();
        cim.hCimMain = windows.FindWindow(CimMainClass, std::nullopt);
        if (cim.hCimMain)
            break;
        if (clientEnded(context, cim.CimInstance))
            return endedBefore(context, "it opened its main window (class \"Cim:Main\")");
        if (limitPassed(context, since, MainWindowLimitSeconds))
            return giveUp(context, "Wincim did not open its main window (class \"Cim:Main\") "
                                   "within 60 seconds.");
    }
    doEvents(context, 10);

    // A dialog the client shows at its start (or any program's dialog open right now) is
    // confirmed with one Enter to the client. When the client cannot be activated the Enter is
    // not sent: it would go to whatever window is active.
    if (windows.FindWindow(DialogClass, std::nullopt) != 0 &&
        windows.ActivateWindowByTitle(CimTitle).ok()) {
        // A dialog that did not take the Enter stays open; the windows are found all the same.
        (void)windows.SendKeys("{ENTER}");
    }

    // The main window's children, top first, up to the ribbon; one window a pass.
    ClassBuffer buffer{};
    Hwnd cur = 0;
    since = context.clock.Now();
    PollRest childRest(context.pump, LimitLookBound);
    Hwnd w = windows.GetWindow(cim.hCimMain, GW_CHILD);
    for (;;) {
        doEvents(context, 10);
        cur = w;
        if (cur == 0) {
            // Past the last child (or none yet): the client is still building its windows.
            if (clientEnded(context, cim.CimInstance))
                return endedBefore(context, "its main window had a ribbon (a child of class "
                                            "\"RibbonClass\")");
            childRest();
            if (limitPassed(context, since, RibbonLimitSeconds))
                return giveUp(context, "Wincim's main window has no ribbon (a child of class "
                                       "\"RibbonClass\") after 30 seconds.");
            w = windows.GetWindow(cim.hCimMain, GW_CHILD);
            continue;
        }
        buffer.fill('\0');
        windows.GetClassName(cur, buffer.data(), ClassBufferSize);
        if (classStartsWith(buffer, "MDIClient"))
            cim.hCimMDIClient = cur;
        w = windows.GetWindow(cur, GW_HWNDNEXT);
        if (classStartsWith(buffer, "RibbonClass"))
            break;
    }
    cim.hCimRibbon = cur;

    // The ribbon's children, top first, up to the first static field. The buffer is not refilled:
    // each class name read ends with its NUL.
    since = context.clock.Now();
    PollRest ribbonRest(context.pump, LimitLookBound);
    w = windows.GetWindow(cim.hCimRibbon, GW_CHILD);
    for (;;) {
        doEvents(context, 10);
        cur = w;
        if (cur == 0) {
            if (clientEnded(context, cim.CimInstance))
                return endedBefore(context, "its ribbon had a status field (a child of class "
                                            "\"Static\")");
            ribbonRest();
            if (limitPassed(context, since, RibbonLimitSeconds))
                return giveUp(context, "Wincim's ribbon has no status field (a child of class "
                                       "\"Static\") after 30 seconds.");
            w = windows.GetWindow(cim.hCimRibbon, GW_CHILD);
            continue;
        }
        windows.GetClassName(cur, buffer.data(), ClassBufferSize);
        w = windows.GetWindow(cur, GW_HWNDNEXT);
        if (classStartsWith(buffer, "Static"))
            break;
    }
    cim.hCimStatic = cur;

    // The client makes its main window's children one after the other, the ribbon first: a walk
    // that came the moment the ribbon appeared found no document area above it. By now the
    // ribbon has its field, so the main window's children are all there: look once more among
    // the children above the ribbon.
    if (cim.hCimMDIClient == 0) {
        for (Hwnd child = windows.GetWindow(cim.hCimMain, GW_CHILD);
             child != 0 && child != cim.hCimRibbon; child = windows.GetWindow(child, GW_HWNDNEXT)) {
            buffer.fill('\0');
            windows.GetClassName(child, buffer.data(), ClassBufferSize);
            if (classStartsWith(buffer, "MDIClient"))
                cim.hCimMDIClient = child;
        }
    }
    return cim;
}

void RunStartOption(const Context &context, const Settings &settings)
{
    std::string command;
    if (settings.StartOpt == "B")
        command = "BASIC";
    else if (settings.StartOpt == "D")
        command = settings.GoCommand;
    else
        return;
    // Without the desktop nothing can be typed; the meter, which runs next, tells the user that
    // it lost the desktop and ends.
    if (!context.windows.lostReason().empty())
        return;

    auto tell = [&](const std::string &reason) {
        context.dialogs.MsgBox("Wincim was not sent the GO command \"" + command + "\": " + reason +
                                   "\nThe meter goes on; connect by hand.",
                               MB_OK | MB_ICONEXCLAMATION, ApplicationTitle);
    };
    // The command is checked before anything is typed, so a refused one leaves no GO dialog open.
    if (Expected<std::vector<KeyEvent>> keys = KeyNotation::parse(command); !keys.ok())
        return tell(keys.message());
    if (Status active = context.windows.ActivateWindowByTitle("compuserve information manager");
        !active.ok())
        return tell(active.message());
    for (const std::string &keys : {std::string("^G"), command, std::string("{ENTER}")}) {
        if (keys.empty())
            continue;
        if (Status sent = context.windows.SendKeys(keys); !sent.ok())
            return tell(sent.message());
    }
}

} // namespace tollmark
