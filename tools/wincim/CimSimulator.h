// CimSimulator: the simulated WinCIM client's state machine and the windows it publishes.
#pragma once

#include "common/DateTime.h"
#include "common/Handles.h"
#include "common/Status.h"
#include "platform/KeyNotation.h"
#include "tools/wincim/CimCatalogue.h"
#include "tools/wincim/CimScript.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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
    // The script's file name, which notes on its lines begin with.
    std::string scriptName;
    // The running program's time: milliseconds of a steady clock. The Clock counts whole seconds
    // of the wall clock, which would move every action to the next second boundary (a 1 s delay
    // could pass in an instant) and stall or rush the script when the wall clock is set; tests
    // leave this empty and move a manual Clock instead.
    std::function<std::int64_t()> steadyMilliseconds;
    // Install a key handler on the window system that feeds handleKeys(). The Qt program turns
    // keystrokes into Qt key events instead and leaves this off.
    bool installKeyHandler = true;
    // The most events one tick() carries out. The program takes a few at a time and lets its
    // event loop run in between, so that a script with thousands of actions due at once does not
    // keep the client from answering keystrokes.
    std::size_t eventsPerTick = std::numeric_limits<std::size_t>::max();
};

// The client as the rest of the desktop sees it. Everything it shows goes out through the owner
// side of WindowSystem:
//   top-level "Cim:Main" "Compuserve Information Manager" (or "Service: " + area title), style
//   0x16CF0000 plus WS_MINIMIZE / WS_MAXIMIZE; its children top first: "msctls_statusbar32",
//   "MDIClient" (the documents, active one on top), "RibbonClass" with, top first, the script's
//   tool buttons (none unless ribbon-tools asks), "Connect"/"Disconnect", "Leave" (inside a
//   service area only), "Mail", "Forums", "News", "Go", "Terminal" and the status field "Static"
//   ("Basic Services" / "Extended Services"), every ribbon text in capitals while the ribbon case
//   is upper; dialogs are top-level "#32770" windows, the latest on top of the others and modal:
//   keys go to the latest dialog while one is open.
// Time comes from the Clock, or from CimOptions::steadyMilliseconds when that is set: tick()
// carries out what has fallen due since the last call, in the order of the times it fell due.
//
// Opening, closing, raising and retitling a document, and opening and closing a dialog, take the
// same time however many are open: the documents are a list in z-order with indexes by id and
// by title, and the window learns of each change through the document and dialog handlers
// instead of comparing everything after every change.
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
        int id = 0;
        std::string title;
        std::string className;
        Hwnd window = 0;
        bool fromGo = false;        // a forum or the terminal, closed when the connection ends
        std::uint64_t raisedAt = 0; // when it last came to the top: the higher, the higher up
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

    // What happened to one document or dialog; the handler runs while it is still in the lists
    // (for Closed: just before it goes).
    enum class Change
    {
        Opened,
        Closed,
        Raised,   // a document became the top one; a dialog the latest one
        Retitled, // a document's title changed
        Edited,   // the GO dialog's text changed
    };
    using DocumentHandler = std::function<void(Change, const Document &)>;
    using DialogHandler = std::function<void(Change, const Dialog &)>;

    CimSimulator(WindowSystem &windows, Clock &clock, CimOptions options = {});
    ~CimSimulator();
    CimSimulator(const CimSimulator &) = delete;
    CimSimulator &operator=(const CimSimulator &) = delete;

    // Creates the windows, starts the script's time and carries out the first tick. Fails when
    // the desktop refuses the windows.
    Status start();
    // Carries out the connection, the pending destination and the script actions that are due,
    // at most CimOptions::eventsPerTick of them; true when more are due already.
    bool tick();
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
    // The document of that title: the exact title first, else the topmost whose title differs in
    // letter case only. Fail when there is none.
    Status closeDocument(std::string_view title);
    Status activateDocument(std::string_view title);
    // Changes a document's title; fails when there is no such document or another one has the
    // new title already.
    Status retitleDocument(std::string_view title, std::string_view newTitle);
    // The same for the document of that id (what the window knows its documents by).
    Status closeDocumentWithId(int id);
    Status activateDocumentWithId(int id);
    // A plain dialog box with an OK button.
    void openDialog(std::string_view title, std::string_view message = {});
    // Closes the latest dialog of that title (case ignored); fails when there is none.
    Status closeDialog(std::string_view title);
    void minimize();
    void restore();
    void setMaximized(bool maximized);
    // Every text on the ribbon in capitals ("DISCONNECT", "LEAVE"), or as usual.
    void setRibbonCapitals(bool capitals);
    // `count` tool buttons "Tool 1" to "Tool N" at the top of the ribbon, above the connection
    // button (at most CimScript::MaxRibbonTools).
    void setRibbonTools(int count);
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
    const std::list<Document> &documents() const { return m_documents; }
    const Document *documentWithId(int id) const;
    // Oldest first; the last one has the keyboard.
    const std::list<Dialog> &dialogs() const { return m_dialogs; }
    const Dialog *dialogWithId(int id) const;
    bool minimized() const { return m_minimized; }
    bool maximized() const { return m_maximized; }
    bool ribbonCapitals() const { return m_ribbonCapitals; }
    int ribbonTools() const { return static_cast<int>(m_tools.size()); }
    std::string mainTitle() const;
    // The ribbon's texts as shown: the status field and any button caption ("Connect", "Tool 3"),
    // in capitals while the ribbon case is upper.
    std::string statusText() const;
    std::string ribbonText(std::string_view caption) const;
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
    // Called for each document and dialog that opens, closes, is raised or changes its text,
    // before the change handler.
    void setDocumentHandler(DocumentHandler handler) { m_onDocument = std::move(handler); }
    void setDialogHandler(DialogHandler handler) { m_onDialog = std::move(handler); }
    // Called with a one-line note when a script action finds nothing to act on, and for every
    // window and text the desktop refuses (with the desktop's reason).
    void setNoticeHandler(std::function<void(const std::string &)> handler)
    {
        m_onNotice = std::move(handler);
    }

    // Main window style: WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS.
    static constexpr std::int32_t MainStyle = 0x16CF0000;

private:
    using DocumentList = std::list<Document>;
    using DialogList = std::list<Dialog>;
    struct Button
    {
        Hwnd window = 0;
        std::string caption;
    };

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
    void publishRibbon();
    Hwnd createChild(Hwnd parent, std::string_view className, std::string_view text);
    // The window functions of the owner, noting every window and text the desktop refuses.
    Hwnd createWindow(Hwnd parent, std::string_view className, std::string_view text,
                      std::int32_t style);
    void setText(Hwnd window, std::string_view text);
    void refused(const std::string &what);

    void openDocument(std::string_view title, std::string_view className, bool fromGo);
    DocumentList::iterator findDocument(std::string_view title);
    void raiseDocument(DocumentList::iterator document);
    void closeDocumentAt(DocumentList::iterator document);
    void documentChanged(Change change, const Document &document);

    int openDialogWindow(Dialog::Kind kind, std::string_view title, std::string_view text);
    void closeDialogAt(DialogList::iterator dialog);
    DialogList::iterator dialogById(int id);
    void dialogChanged(Change change, const Dialog &dialog);

    WindowSystem &m_windows;
    Clock &m_clock;
    CimOptions m_options;
    std::function<void()> m_onChange;
    DocumentHandler m_onDocument;
    DialogHandler m_onDialog;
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
    bool m_minimized = false;
    bool m_maximized = false;
    bool m_ribbonCapitals = false;

    // Top first; a document's title is unique (opening an open title raises it instead).
    DocumentList m_documents;
    std::unordered_map<int, DocumentList::iterator> m_documentById;
    std::unordered_map<std::string, DocumentList::iterator> m_documentByTitle;
    std::unordered_multimap<std::string, DocumentList::iterator> m_documentByUpperTitle;
    std::unordered_set<int> m_goDocuments; // ids of the documents with fromGo
    int m_nextDocumentId = 1;
    std::uint64_t m_nextRaise = 1;

    DialogList m_dialogs;
    std::unordered_map<int, DialogList::iterator> m_dialogById;
    int m_nextDialogId = 1;

    Hwnd m_main = 0;
    Hwnd m_statusBar = 0;
    Hwnd m_mdiClient = 0;
    Hwnd m_ribbon = 0;
    Hwnd m_connectButton = 0;
    Hwnd m_leaveButton = 0;
    Hwnd m_statusField = 0;
    std::vector<Button> m_buttons; // Mail to Terminal, which never change but for their case
    std::vector<Hwnd> m_tools;     // top first
    std::string m_refusal;         // the desktop's reason for the latest refusal
};

} // namespace tollmark
