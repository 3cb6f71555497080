// wincim.exe: the simulated WinCIM client, published on the Tollmark desktop.
#include "platform/desktop/DesktopClient.h"
#include "platform/desktop/VisibleText.h"
#include "platform/linux/SystemClock.h"
#include "tools/wincim/CimCommandLine.h"
#include "tools/wincim/CimMainWindow.h"
#include "tools/wincim/CimScript.h"
#include "tools/wincim/CimSimulator.h"
#include "ui/ToolkitMessages.h"
#include "ui/WindowPlatform.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tollmark;

namespace {

constexpr int BadStart = 2;
constexpr int DesktopLost = 1;

// Every line names what it is about: options, file names, script lines and window texts, from
// anyone. Shown escaped, none of them can rewrite the user's terminal.
void say(const std::string &line)
{
    std::fprintf(stderr, "wincim.exe: %s\n", VisibleText::escaped(line).c_str());
    std::fflush(stderr);
}

} // namespace

int main(int argc, char **argv)
{
    quietToolkitMessages();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const char *variable = std::getenv("WINCIM_SCRIPT");
    const Expected<CimCommandLine> parsed = CimCommandLine::parse(
        arguments, variable ? std::optional<std::string>(variable) : std::nullopt);
    if (!parsed) {
        say(parsed.message() + " (wincim.exe --help lists the options)");
        return BadStart;
    }
    const CimCommandLine &commandLine = *parsed;
    if (commandLine.help) {
        std::fputs(CimCommandLine::usage(), stdout);
        return 0;
    }

    // The script is checked before anything appears on the desktop: a bad one starts nothing.
    CimOptions options;
    options.connectDelayMilliseconds = commandLine.connectDelayMilliseconds;
    options.startupDialog = commandLine.startupDialog;
    options.installKeyHandler = false; // keys arrive as Qt key events, below
    // Some events a turn of the event loop (a few milliseconds of work), so that keystrokes are
    // answered between them however many actions of the script are due at once.
    options.eventsPerTick = 128;
    options.steadyMilliseconds = [] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    };
    std::string scriptName;
    if (commandLine.scriptPath) {
        scriptName = *commandLine.scriptPath;
        Expected<CimScript::Actions> script = CimScript::load(scriptName);
        if (!script) {
            say(script.message());
            return BadStart;
        }
        options.script = *std::move(script);
        options.scriptName = scriptName;
    }

    chooseWindowPlatform();
    if (const std::string problem = displayProblem(
            "wincim.exe", "QT_QPA_PLATFORM=offscreen runs the client without a screen");
        !problem.empty()) {
        say(problem.substr(std::string("wincim.exe: ").size()));
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wincim.exe"));
    QApplication::setQuitOnLastWindowClosed(
        false); // the client ends when the state machine says so

    DesktopClient desktop;
    DesktopClient::Options desktopOptions;
    desktopOptions.socketPath = commandLine.socketPath.value_or(std::string());
    desktopOptions.programName = "wincim.exe";
    if (const Status opened = desktop.open(desktopOptions); !opened.ok()) {
        say("cannot reach the desktop: " + opened.message());
        return DesktopLost;
    }

    SystemClock clock;
    CimSimulator cim(desktop, clock, options);
    cim.setNoticeHandler([&](const std::string &note) { say(note); });
    CimMainWindow window(cim);

    int exitCode = 0;
    desktop.setServerLostHandler([&](const std::string &message) {
        say(message);
        exitCode = DesktopLost;
        app.exit(DesktopLost);
    });
    desktop.SetKeyHandler(
        [&](Hwnd, const std::vector<KeyEvent> &keys) { window.deliverKeys(keys); });
    // Another program (Tollmark) activated the client by its title: it comes to the front on
    // the screen as well, so that a person watching sees what was done to it.
    desktop.setActivationHandler([&](Hwnd) { window.bringToFront(); });
    QSocketNotifier incoming(desktop.descriptor(), QSocketNotifier::Read);
    QObject::connect(&incoming, &QSocketNotifier::activated, [&] { desktop.processIncoming(); });
    QObject::connect(&window, &CimMainWindow::finished, &app, [&] { app.exit(exitCode); });

    if (const Status started = cim.start(); !started.ok()) {
        say(started.message());
        return DesktopLost;
    }
    if (cim.hasExited()) // the script's exit at second 0
        return 0;
    window.show();
    window.refresh();
    window.startTicking(100);
    const int code = app.exec();
    incoming.setEnabled(false);
    return code;
}
