// ProcessSession: the real programs on a folder of their own, for the end-to-end tests of faults.
#pragma once

#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/VirtualDisplay.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tollmark {

// A session as a person has it: a virtual X display, the desktop server on a socket of its own,
// tollmark on that display (so its message boxes can be answered with keys, as a person answers
// them), and the simulated client that tollmark starts from the folder "cserve" (a wrapper that
// notes the client's process id in "wincim.pid"). Settings live in "win", log books in "home".
//
// runAsOrdinaryUser() makes the programs run as a user to whom permissions apply: started by
// root, they are started through setpriv as "nobody", and the folder is given to that user.
class ProcessSession
{
public:
    ProcessSession();
    ~ProcessSession();
    ProcessSession(const ProcessSession &) = delete;
    ProcessSession &operator=(const ProcessSession &) = delete;

    // Empty when the display and the folders are ready; else what went wrong.
    const std::string &problem() const { return m_problem; }

    void runAsOrdinaryUser();
    // The user the programs run as owns `relative` (a file or folder made by the test).
    void giveToUser(const std::string &relative) const;

    // Starts the desktop server and waits until it takes connections.
    bool startDesktop();
    // Starts tollmark, its standard error into `logName` in the folder; `prefix` runs before it
    // (prlimit, say).
    std::unique_ptr<ChildProcess> startTollmark(const std::string &logName = "tollmark.log",
                                                const std::vector<std::string> &prefix = {});
    // Writes "Tollmark.Ini": start option B, the client's folder, then `settings` (CRLF lines).
    void writeSettings(const std::string &settings) const;

    // Types `keys` (keystroke notation) into the active window of the desktop, as tollmark-spy
    // does; true once the receiving program has taken them.
    bool typeIntoDesktop(const std::string &keys);

    // The first visible X window whose title matches `titlePattern` (xdotool's regular
    // expressions, anchored here at both ends), as a person sees it on the screen.
    std::optional<std::string> window(const std::string &titlePattern) const;
    bool appears(const std::string &titlePattern,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // Gives the window the keyboard and presses `key` (xdotool's key names).
    bool press(const std::string &titlePattern, const std::string &key) const;
    // Gives the window the keyboard, selects all of its text field (Ctrl+A) and types `text`
    // over it, key by key.
    bool typeInto(const std::string &titlePattern, const std::string &text) const;
    // Clicks the left button at `xTwips`, `yTwips` of the window's client area (15 twips to a
    // pixel, as the display's 96 dots an inch make it), inside a border of `border` pixels and
    // below the caption bar the window draws, as a person clicks a control there.
    bool click(const std::string &titlePattern, int border, int xTwips, int yTwips) const;
    // Saves the screen as NAME.xwd (xwd's dump) in the folder $TOLLMARK_TEST_SCREENSHOTS names,
    // when it names one, for a person to look at what the test saw.
    void screenshot(const std::string &name) const;

    // The client's process id, once the client has started.
    int clientPid() const;
    void killClient(int signal) const;
    void killDesktop(int signal);

    TestFolder folder;
    std::string socket;
    std::filesystem::path home; // TOLLMARK_HOME
    std::filesystem::path win;  // WINDIR

private:
    std::vector<std::string> asUser(std::vector<std::string> command) const;
    std::string xdotool(const std::string &arguments) const;

    VirtualDisplay m_screen;
    std::unique_ptr<ChildProcess> m_server;
    bool m_ordinaryUser = false;
    std::string m_problem;
};

} // namespace tollmark
