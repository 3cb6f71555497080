// CimSimulator: the simulated WinCIM client's state machine and the windows it publishes.
#pragma once

#include "common/DateTime.h"
#include "common/Handles.h"
#include "common/Status.h"
#include "platform/KeyNotation.h"
#include "tools/wincim/CimCatalogue.h"
#include "tools/wincim/CimScript.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

class Clock;
class WindowSystem;

struct CimOptions
{
    // How long connecting takes; also the time it takes to reach a new destination from inside
    // a service area, since the client passes through the top level first.
    std::int64_t connectDelayMilliseconds = 1000;
    // Show the "Welcome" dialog at start.
    bool startupDialog = false;
    // Played against the time since start().
    std::vector<CimScriptAction> script;
    // The running program's time: milliseconds of a steady clock. The Clock counts whole seconds
    // of the wall clock, which would move every action to the next second boundary (a 1 s delay
    // could pass in an instant) and stall or rush the script when the wall clock is set; tests
    // leave this empty and move a manual Clock instead.
    std::function<std::int64_t()> steadyMilliseconds;
    // Install a key handler on the window system that feeds handleKeys(). The Qt program turns
    // keystrokes into Qt key events instead and leaves this off.
    bool installKeyHandler = true;
};

// The client as the rest of the desktop sees it. Everything it shows goes out through the owner
// side of WindowSystem:
//   top-level "Cim:Main" "Compuserve Information Manager" (or "Service: " + area title), style
//   0x16CF0000 plus WS_MINIMIZE / WS_MAXIMIZE; its children top first: "msctls_statusbar32",
//   "MDIClient" (the documents, active one on top), "RibbonClass" with, top first, the buttons
//   "Connect"/"Disconnect", "Leave" (inside a service area only), "Mail", "Forums", "News", "Go",
//   "Terminal" and the status field "Static" ("Basic Services" / "Extended Services");
//   dialogs are top-level "#32770" windows, the latest on top of the others and modal: keys go to
//   the latest dialog while one is open.
// Time comes from the Clock, or from CimOptions::steadyMilliseconds when that is set: tick()
// carries out everything that has fallen due since the last call, in the order of the times it
// fell due.
class CimSimulator
{
public:
    enum class Connection
    {
        Offline,
        Connecting,
        Online
    };

    struct Document
    {
        std::string title;
        std::string className;
        Hwnd window = 0;
        bool fromGo = false; // a forum or the terminal, closed when the connection ends
    };

    struct Dialog
    {
        enum class Kind
        {
            Go,
            Message
        };
        int id = 0;
        Kind kind = Kind::Message;
        std::string title;
        std::string text; // Go: the typed GO word; Message: the message
        Hwnd window = 0;
        Hwnd field = 0; // Go: the text field
    };

    CimSimulator(WindowSystem &windows, Clock &clock, CimOptions options = {});
    ~CimSimulator();
    CimSimulator(const CimSimulator &) = delete;
    CimSimulator &operator=(const CimSimulator &) = delete;

    // Creates the windows and starts the script's time. Fails when the desktop refuses them.
    Status start();
    // Carries out the connection, the pending destination and the script actions that are due.
    void tick();
    // Destroys every window; the client has ended (the script's "exit", or the window closed).
    void exit();
    bool hasExited() const { return m_exited; }

    // ---- what a person does ----
    void connect();
    void disconnect();
    // A GO word as confirmed in the GO dialog.
    void go(std::string_view word);
    void leave();
    // A document in the document area, on top; an open document of that title is brought to top.
    void openDocument(std::string_view title);
    // Title compared without regard to case. Fail when no such document is open.
    Status closeDocument(std::string_view title);
    Status activateDocument(std::string_view title);
    // A plain dialog box with an OK button.
    void openDialog(std::string_view title, std::string_view message = {});
    // Closes the latest dialog of that title (case ignored); fails when there is none.
    Status closeDialog(std::string_view title);
    void minimize();
    void restore();
    void setMaximized(bool maximized);
    // Ctrl+G: the GO dialog (brought back to top when it is open already).
    void openGoDialog();
    // The GO dialog's text field; Enter confirms, Esc cancels; a message box closes with either.
    void setDialogText(int id, std::string_view text);
    void confirmDialog(int id);
    void cancelDialog(int id);
    // Keystrokes typed into the client: to the latest dialog while one is open, else to the main
    // window (Ctrl+G).
    void handleKeys(const std::vector<KeyEvent> &keys);

    // ---- what it shows ----
    Connection connection() const { return m_connection; }
    // The service area the user is in, if any.
    const std::optional<CimDestination> &area() const { return m_area; }
    // Top first.
    const std::vector<Document> &documents() const { return m_documents; }
    // Oldest first; the last one has the keyboard.
    const std::vector<Dialog> &dialogs() const { return m_dialogs; }
    bool minimized() const { return m_minimized; }
    bool maximized() const { return m_maximized; }
    std::string mainTitle() const;
    std::string_view statusText() const;
    std::string_view statusBarText() const;
    std::int32_t mainStyle() const;

    Hwnd mainWindow() const { return m_main; }
    Hwnd statusBar() const { return m_statusBar; }
    Hwnd mdiClient() const { return m_mdiClient; }
    Hwnd ribbon() const { return m_ribbon; }
    Hwnd connectionButton() const { return m_connectButton; }
    Hwnd leaveButton() const { return m_leaveButton; }
    Hwnd statusField() const { return m_statusField; }

    // Called after every change of what the client shows.
    void setChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }
    // Called with a one-line note when a script action finds nothing to act on.
    void setNoticeHandler(std::function<void(const std::string &)> handler)
    {
        m_onNotice = std::move(handler);
    }

    // Main window style: WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS.
    static constexpr std::int32_t MainStyle = 0x16CF0000;

private:
    std::int64_t elapsedMilliseconds() const;
    std::int64_t nowMilliseconds() const;
    void changed();
    void notice(const std::string &text);
    void run(const CimScriptAction &action);
    void arrive(const CimDestination &destination);
    void enterArea(const CimDestination &destination);
    void leaveArea();
    void connected();
    void publishMain();
    void publishStatus();
    Hwnd createChild(Hwnd parent, std::string_view className, std::string_view text);
    void openDocument(std::string_view title, std::string_view className, bool fromGo);
    void closeDocumentAt(std::size_t index);
    int openDialogWindow(Dialog::Kind kind, std::string_view title, std::string_view text);
    void closeDialogAt(std::size_t index);
    Dialog *dialogById(int id);

    WindowSystem &m_windows;
    Clock &m_clock;
    CimOptions m_options;
    std::function<void()> m_onChange;
    std::function<void(const std::string &)> m_onNotice;

    bool m_started = false;
    bool m_exited = false;
    DateTime m_start;                        // the clock at start()
    std::int64_t m_steadyStart = 0;          // steadyMilliseconds() at start()
    std::optional<std::int64_t> m_eventTime; // while tick() carries out an event: its due time
    std::size_t m_nextAction = 0;

    Connection m_connection = Connection::Offline;
    std::optional<std::int64_t> m_connectAt;     // due time of the connection
    std::optional<CimDestination> m_destination; // where the user goes once connected / arrived
    std::optional<std::int64_t> m_arriveAt;      // due time of reaching m_destination on line
    std::optional<CimDestination> m_area;
    std::vector<Document> m_documents;
    std::vector<Dialog> m_dialogs;
    int m_nextDialogId = 1;
    bool m_minimized = false;
    bool m_maximized = false;

    Hwnd m_main = 0;
    Hwnd m_statusBar = 0;
    Hwnd m_mdiClient = 0;
    Hwnd m_ribbon = 0;
    Hwnd m_connectButton = 0;
    Hwnd m_leaveButton = 0;
    Hwnd m_statusField = 0;
};

} // namespace tollmark
