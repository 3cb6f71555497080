// CimSimulator: connecting, GO destinations, documents, dialogs and the script, as windows.
#include "tools/wincim/CimSimulator.h"

#include "common/Text.h"
#include "platform/Clock.h"
#include "platform/WindowSystem.h"

#include <algorithm>
#include <iterator>

namespace tollmark {

namespace {

// Children are created visible; nothing shows them afterwards.
constexpr std::int32_t ChildStyle = WS_CHILD | WS_VISIBLE;
constexpr std::int32_t DocumentStyle =
    WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS;
// WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, as the dialog manager makes
// them.
constexpr std::int32_t DialogStyle = static_cast<std::int32_t>(0x90C80080u);
// For SetWindowPos calls that restack a window among its siblings and must not move it, size it or
// take the focus.
constexpr unsigned ZOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

constexpr std::string_view ButtonClass = "Button";
// The class name Windows itself gives to dialog boxes.
constexpr std::string_view DialogClass = "#32770";
// Documents reached by GO get this class or the terminal's; documents opened by title get
// DocumentClass.
constexpr std::string_view ForumClass = "Cim:Forum";
constexpr std::string_view TerminalClass = "Cim:Terminal";
constexpr std::string_view DocumentClass = "Cim:Document";
constexpr std::string_view ConnectCaption = "Connect";
constexpr std::string_view DisconnectCaption = "Disconnect";
constexpr std::string_view LeaveCaption = "Leave";

// Captions count from 1, the vector from 0: index 0 is "Tool 1".
std::string toolCaption(std::size_t index)
{
    return "Tool " + std::to_string(index + 1);
}

} // namespace

// A negative delay is raised to 0, so a connection is never due before the moment it was asked
// for.
CimSimulator::CimSimulator(WindowSystem &windows, Clock &clock, CimOptions options)
    : m_windows(windows), m_clock(clock), m_options(std::move(options))
{
    if (m_options.connectDelayMilliseconds < 0)
        m_options.connectDelayMilliseconds = 0;
}

// The callbacks are dropped first because exit() reports a change, and their owner may be partly
// destroyed by now.
CimSimulator::~CimSimulator()
{
    m_onChange = nullptr;
    m_onNotice = nullptr;
    exit();
}

// ---- time ----

std::int64_t CimSimulator::elapsedMilliseconds() const
{
    if (m_options.steadyMilliseconds)
        return m_options.steadyMilliseconds() - m_steadyStart;
    return m_start.secondsTo(m_clock.Now()) * 1000;
}

// While tick() carries out an event, "now" is the time that event was due, not the time tick() got
// to it. Delays counted from it stay exact after a late tick: a connect due at 5000 with a delay
// of 2000 completes at 7000, even if tick() runs at 5300.
std::int64_t CimSimulator::nowMilliseconds() const
{
    return m_eventTime ? *m_eventTime : elapsedMilliseconds();
}

// Builds the window tree once and then plays what is due at time 0. On failure the windows made so
// far are destroyed and the client counts as exited, so tick() does nothing afterwards.
Status CimSimulator::start()
{
    if (m_started)
        return Status::failure("the client has started already");
    // Set before the first window is made, because exit() skips its cleanup for a client that has
    // not started.
    m_started = true;
    m_start = m_clock.Now();
    if (m_options.steadyMilliseconds)
        m_steadyStart = m_options.steadyMilliseconds();

    // The start-up of an observer confirms a dialog it finds right after the main window
    // appears; over a socket it may look before this program has made its next window, so the
    // dialog is made first and raised above the main window once that exists.
    if (m_options.startupDialog)
        openDialogWindow(Dialog::Kind::Message, "Welcome",
                         "Welcome to the CompuServe Information Manager");
    m_main = m_windows.CreateWindow(0, "Cim:Main", CimMainTitle, MainStyle);
    if (!m_main) {
        // Read before exit(), whose own window calls come in between.
        const std::string why = m_windows.lastError();
        exit();
        return Status::failure("the desktop refused the main window" +
                               (why.empty() ? std::string() : ": " + why));
    }
    if (!m_dialogs.empty())
        m_windows.SetWindowPos(m_dialogs.back().window, HWND_TOP,
                               SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // A new child goes on top of its siblings, so the children are made bottom first.
    m_ribbon = createChild(m_main, "RibbonClass", "");
    m_mdiClient = createChild(m_main, "MDIClient", "");
    m_statusBar = createChild(m_main, "msctls_statusbar32", statusBarText());
    if (m_ribbon) {
        m_statusField = createChild(m_ribbon, "Static", statusText());
        // The plain caption is kept beside the window, so publishRibbon() can switch between
        // capitals and normal letters and back again.
        for (std::string_view caption : {"Terminal", "Go", "News", "Forums", "Mail"})
            m_buttons.push_back(
                {createChild(m_ribbon, ButtonClass, ribbonText(caption)), std::string(caption)});
        m_connectButton = createChild(m_ribbon, ButtonClass, ribbonText(ConnectCaption));
    }
    // Without these five the client cannot work. A refused shortcut button from the loop above is
    // merely noted.
    if (!m_ribbon || !m_mdiClient || !m_statusBar || !m_statusField || !m_connectButton) {
        exit();
        return Status::failure("the desktop refused the client's windows" +
                               (m_refusal.empty() ? std::string() : ": " + m_refusal));
    }

    // The handler holds `this`; exit(), which the destructor calls too, removes it again.
    if (m_options.installKeyHandler)
        m_windows.SetKeyHandler(
            [this](Hwnd, const std::vector<KeyEvent> &keys) { handleKeys(keys); });
    changed();
    tick(); // actions at second 0
    return Status::success();
}

// Carries out all that is due, earliest first, choosing anew after each event because an event may
// set up or cancel others. True means the limit for one call was reached with work still due, so
// the caller should call again; false means nothing more is due now, or the client is not running.
bool CimSimulator::tick()
{
    if (!m_started || m_exited)
        return false;
    const std::int64_t now = elapsedMilliseconds();
    std::size_t carriedOut = 0;
    // Events due at the same moment: the connection first, then the arrival, then the script,
    // which is the order in which they were set going.
    for (;;) {
        enum
        {
            None,
            Connect,
            Arrive,
            Script
        } next = None;
        // One past now, so that the "<" tests below accept an event due exactly now. Those tests
        // are strict, so on equal times the candidate looked at first stays chosen.
        std::int64_t due = now + 1;
        if (m_connectAt && *m_connectAt < due) {
            next = Connect;
            due = *m_connectAt;
        }
        if (m_arriveAt && *m_arriveAt < due) {
            next = Arrive;
            due = *m_arriveAt;
        }
        if (m_nextAction < m_options.script.size() &&
            m_options.script[m_nextAction].milliseconds < due) {
            next = Script;
            due = m_options.script[m_nextAction].milliseconds;
        }
        if (next == None)
            return false;
        // Checked after something due was found, so true is not returned when the limit and the
        // end of the work coincide.
        if (carriedOut == m_options.eventsPerTick)
            return true;
        ++carriedOut;
        m_eventTime = due;
        switch (next) {
        case Connect:
            // Cleared before the handler runs, so that a new time set during it is not wiped out
            // afterwards.
            m_connectAt.reset();
            connected();
            break;
        case Arrive: {
            m_arriveAt.reset();
            if (m_destination) {
                // A copy, because the reset below would destroy the object that arrive() is given
                // by reference.
                const CimDestination destination = *m_destination;
                m_destination.reset();
                arrive(destination);
            }
            break;
        }
        case Script:
            // The index moves on before the action runs, so the action cannot be picked a second
            // time.
            run(m_options.script[m_nextAction++]);
            break;
        case None:
            break;
        }
        m_eventTime.reset();
        // The script or a callback may have ended the client; its windows are gone then and the
        // remaining events must not run.
        if (m_exited)
            return false;
    }
}

// Failures do not stop the script: they become a notice with the script's name and line, and
// tick() goes on to the next action.
void CimSimulator::run(const CimScriptAction &action)
{
    using Kind = CimScriptAction::Kind;
    Status status = Status::success();
    switch (action.kind) {
    case Kind::Connect:
        connect();
        break;
    case Kind::Disconnect:
        disconnect();
        break;
    case Kind::Go:
        go(action.argument);
        break;
    case Kind::Leave:
        // leave() itself ignores such a call silently; the script's author is told.
        if (!m_area)
            status = Status::failure("leave: not inside a service area");
        leave();
        break;
    case Kind::Open:
        openDocument(action.argument);
        break;
    case Kind::Close:
        status = closeDocument(action.argument);
        break;
    case Kind::Activate:
        status = activateDocument(action.argument);
        break;
    case Kind::Dialog:
        openDialog(action.argument);
        break;
    case Kind::CloseDialog:
        status = closeDialog(action.argument);
        break;
    case Kind::Minimize:
        minimize();
        break;
    case Kind::Restore:
        restore();
        break;
    case Kind::Exit:
        exit();
        break;
    case Kind::RibbonCase:
        setRibbonCapitals(action.number != 0);
        break;
    case Kind::RibbonTools:
        setRibbonTools(action.number);
        break;
    case Kind::Retitle:
        status = retitleDocument(action.argument, action.newTitle);
        break;
    }
    if (!status.ok())
        notice((m_options.scriptName.empty() ? std::string() : m_options.scriptName + ": ") +
               "script line " + std::to_string(action.line) + ": " + status.message());
}

// Ends the client for good, and may be called repeatedly. It runs also as the cleanup of a failed
// start(), when some of the windows may be missing. Documents and dialogs go without a Closed
// report each; the one change report at the end stands for them all.
void CimSimulator::exit()
{
    if (m_exited || !m_started) {
        m_exited = true;
        return;
    }
    // Set before anything is destroyed, so that a call coming back in from here finds the client
    // already gone.
    m_exited = true;
    if (m_options.installKeyHandler)
        m_windows.SetKeyHandler(nullptr);
    // Dialogs are created without a parent, so destroying the main window does not take them
    // along.
    while (!m_dialogs.empty()) {
        m_windows.DestroyWindow(m_dialogs.back().window);
        m_dialogs.pop_back();
    }
    m_dialogById.clear();
    if (m_main)
        m_windows.DestroyWindow(m_main); // its children go with it
    // The maps hold iterators into the lists, so list and maps are emptied together.
    m_documents.clear();
    m_documentById.clear();
    m_documentByTitle.clear();
    m_documentByUpperTitle.clear();
    m_goDocuments.clear();
    m_buttons.clear();
    m_tools.clear();
    m_area.reset();
    m_destination.reset();
    m_connectAt.reset();
    m_arriveAt.reset();
    m_connection = Connection::Offline;
    m_main = m_statusBar = m_mdiClient = m_ribbon = m_connectButton = m_leaveButton =
        m_statusField = 0;
    // Called directly, because changed() stays silent once m_exited is set.
    if (m_onChange)
        m_onChange();
}

void CimSimulator::changed()
{
    if (m_onChange && !m_exited)
        m_onChange();
}

void CimSimulator::notice(const std::string &text)
{
    if (m_onNotice)
        m_onNotice(text);
}

// ---- connection and destinations ----

void CimSimulator::connect()
{
    // Also covers a second connect while the first is under way: its due time is not pushed back.
    if (m_exited || m_connection != Connection::Offline)
        return;
    // Only notes the time; the connection is completed by connected(), from tick(). That holds for
    // a delay of 0 as well.
    m_connection = Connection::Connecting;
    m_connectAt = nowMilliseconds() + m_options.connectDelayMilliseconds;
    publishStatus();
    changed();
}

// Runs from tick() when the connect time has come. A destination asked for while offline or
// connecting is reached at once, without a second delay.
void CimSimulator::connected()
{
    m_connection = Connection::Online;
    setText(m_connectButton, ribbonText(DisconnectCaption));
    publishStatus();
    if (m_destination) {
        const CimDestination destination = *m_destination;
        m_destination.reset();
        arrive(destination);
    }
    changed();
}

// Works while connecting too: clearing the times and the destination here keeps a later tick()
// from completing what was called off.
void CimSimulator::disconnect()
{
    if (m_exited || m_connection == Connection::Offline)
        return;
    m_connectAt.reset();
    m_arriveAt.reset();
    m_destination.reset();
    if (m_area)
        leaveArea();
    // Forums and the terminal session end with the connection; documents opened by the script
    // stay until the script closes them.
    const std::vector<int> fromGo(m_goDocuments.begin(), m_goDocuments.end());
    // Goes through a copy of the ids because closeDocumentAt() erases from m_goDocuments, which
    // would upset a loop over the set itself.
    for (int id : fromGo)
        closeDocumentAt(m_documentById.at(id));
    m_connection = Connection::Offline;
    setText(m_connectButton, ribbonText(ConnectCaption));
    publishStatus();
    changed();
}

// What a word does depends on the connection. Offline it is remembered and a connection begins;
// while connecting it replaces the word remembered before; online it is reached at once from the
// top level, or after the delay when an area must be left first.
void CimSimulator::go(std::string_view word)
{
    if (m_exited || trimmed(word).empty())
        return;
    const std::optional<CimDestination> destination = CimCatalogue::find(word);
    if (!destination) {
        // An unknown word is answered with a message even when offline, and starts no connection.
        openDialogWindow(Dialog::Kind::Message, "Go", CimServiceNotFound);
        changed();
        return;
    }
    if (destination->kind == CimDestination::Kind::Connect) {
        connect();
        return;
    }
    switch (m_connection) {
    case Connection::Offline:
        m_destination = destination;
        connect();
        return;
    case Connection::Connecting:
        m_destination = destination;
        return;
    case Connection::Online:
        break;
    }
    if (m_area) {
        // Applies to areas alone: a document asked for from inside an area still ends the area.
        if (destination->kind == CimDestination::Kind::Area && destination->word == m_area->word)
            return; // there already
        // The way to another place leads through the top level: the area is left at once and the
        // new place is reached after the delay, so an observer sees the area end.
        leaveArea();
        m_destination = destination;
        m_arriveAt = nowMilliseconds() + m_options.connectDelayMilliseconds;
        changed();
        return;
    }
    if (m_arriveAt) {
        m_destination = destination; // on the way somewhere: the latest word wins
        return;
    }
    arrive(*destination);
    changed();
}

// The last step of every way to a destination. An area becomes the client's state, a document
// becomes a window; `true` marks the document as one that ends with the connection.
void CimSimulator::arrive(const CimDestination &destination)
{
    if (m_connection != Connection::Online)
        return;
    if (destination.kind == CimDestination::Kind::Area)
        enterArea(destination);
    else if (destination.kind == CimDestination::Kind::Document)
        openDocument(destination.title,
                     destination.title == CimTerminalTitle ? TerminalClass : ForumClass, true);
    changed();
}

void CimSimulator::enterArea(const CimDestination &destination)
{
    m_area = destination;
    // The button exists just while an area is shown; leaveArea() destroys it and sets the handle
    // to 0, which is tested here.
    if (!m_leaveButton) {
        m_leaveButton = createChild(m_ribbon, ButtonClass, ribbonText(LeaveCaption));
        // Right below the connection button, where the service puts it.
        m_windows.SetWindowPos(m_leaveButton, m_connectButton, ZOrderOnly);
    }
    publishMain();
    publishStatus();
}

void CimSimulator::leave()
{
    if (m_exited || !m_area)
        return;
    leaveArea();
    changed();
}

// The shared part of leave(), go() and disconnect(). It does not report a change, since its
// callers do so once when they have finished.
void CimSimulator::leaveArea()
{
    m_area.reset();
    if (m_leaveButton)
        m_windows.DestroyWindow(m_leaveButton);
    m_leaveButton = 0;
    publishMain();
    publishStatus();
}

// ---- what the windows say ----

std::string CimSimulator::mainTitle() const
{
    if (m_area)
        return std::string(CimServicePrefix) + std::string(m_area->title);
    return std::string(CimMainTitle);
}

// Every ribbon caption passes through here, so the choice of capitals is made in one place. Window
// titles and the status bar do not use it.
std::string CimSimulator::ribbonText(std::string_view caption) const
{
    return m_ribbonCapitals ? upperCased(caption) : std::string(caption);
}

std::string CimSimulator::statusText() const
{
    return ribbonText(m_area && m_area->extended ? CimExtendedServices : CimBasicServices);
}

std::string_view CimSimulator::statusBarText() const
{
    switch (m_connection) {
    case Connection::Offline:
        return "Not connected";
    case Connection::Connecting:
        return "Connecting to CompuServe...";
    case Connection::Online:
        break;
    }
    return "Connected to CompuServe";
}

// Minimized wins over maximized, but m_maximized is kept, so a window maximized before comes back
// maximized from restore().
std::int32_t CimSimulator::mainStyle() const
{
    std::int32_t style = MainStyle;
    if (m_minimized)
        style |= WS_MINIMIZE;
    else if (m_maximized)
        style |= WS_MAXIMIZE;
    return style;
}

void CimSimulator::publishMain()
{
    setText(m_main, mainTitle());
}

void CimSimulator::publishStatus()
{
    setText(m_statusField, statusText());
    setText(m_statusBar, statusBarText());
}

// Sets all captions again after the letter case changed. The connection button's caption is worked
// out from the connection, as it may have changed since the button was made.
void CimSimulator::publishRibbon()
{
    for (std::size_t i = 0; i < m_tools.size(); ++i)
        setText(m_tools[i], ribbonText(toolCaption(i)));
    setText(m_connectButton,
            ribbonText(m_connection == Connection::Online ? DisconnectCaption : ConnectCaption));
    if (m_leaveButton)
        setText(m_leaveButton, ribbonText(LeaveCaption));
    for (const Button &b : m_buttons)
        setText(b.window, ribbonText(b.caption));
    setText(m_statusField, statusText());
}

Hwnd CimSimulator::createChild(Hwnd parent, std::string_view className, std::string_view text)
{
    if (!parent)
        return 0; // the parent was refused, and noted
    return createWindow(parent, className, text, ChildStyle);
}

// Returns 0 when the desktop refuses, after noting why. Callers carry on with the 0, and setText()
// skips such a window.
Hwnd CimSimulator::createWindow(Hwnd parent, std::string_view className, std::string_view text,
                                std::int32_t style)
{
    const Hwnd window = m_windows.CreateWindow(parent, className, text, style);
    if (!window)
        refused("the window " + std::string(className) + " \"" + std::string(text) + "\"");
    return window;
}

// A failure without an error text is passed over, so it produces no notice.
void CimSimulator::setText(Hwnd window, std::string_view text)
{
    // A window refused earlier has nothing to set; that refusal was noted.
    if (window && !m_windows.SetWindowText(window, text) && !m_windows.lastError().empty())
        refused("the text \"" + std::string(text) + "\"");
}

// The reason is kept in m_refusal because start() reports it later, after exit() has made further
// window calls.
void CimSimulator::refused(const std::string &what)
{
    m_refusal = m_windows.lastError();
    notice("the desktop refused " + what + (m_refusal.empty() ? "" : ": " + m_refusal));
}

// ---- documents ----

void CimSimulator::documentChanged(Change change, const Document &document)
{
    if (m_onDocument)
        m_onDocument(change, document);
}

void CimSimulator::openDocument(std::string_view title)
{
    if (m_exited)
        return;
    openDocument(title, DocumentClass, false);
    changed();
}

// Titles are unique, letter case included: opening an open one raises it and makes no second
// window. The list runs from the topmost document to the lowest, and the three maps point into it;
// list iterators stay valid when entries move or others are erased.
void CimSimulator::openDocument(std::string_view title, std::string_view className, bool fromGo)
{
    if (auto open = m_documentByTitle.find(std::string(title)); open != m_documentByTitle.end()) {
        // A document the script opened and GO reaches later belongs to the connection from then
        // on, and disconnect() will close it.
        if (fromGo && !open->second->fromGo) {
            open->second->fromGo = true;
            m_goDocuments.insert(open->second->id);
        }
        raiseDocument(open->second);
        return;
    }
    // A new document starts on top, so it takes the next raise number just as a raised one does.
    Document document{m_nextDocumentId++, std::string(title), std::string(className), 0, fromGo,
                      m_nextRaise++};
    if (m_mdiClient)
        document.window = createWindow(m_mdiClient, className, title, DocumentStyle);
    // The entry is made even if the desktop refused the window, in which case its handle is 0.
    m_documents.push_front(std::move(document));
    const auto added = m_documents.begin();
    m_documentById.emplace(added->id, added);
    m_documentByTitle.emplace(added->title, added);
    m_documentByUpperTitle.emplace(upperCased(added->title), added);
    if (fromGo)
        m_goDocuments.insert(added->id);
    documentChanged(Change::Opened, *added);
}

CimSimulator::DocumentList::iterator CimSimulator::findDocument(std::string_view title)
{
    // An exact match first, so that two titles differing only in case stay reachable.
    if (auto exact = m_documentByTitle.find(std::string(title)); exact != m_documentByTitle.end())
        return exact->second;
    // Among titles equal but for their case the one raised last wins. With "Notes" and "NOTES"
    // open, "notes" finds whichever is nearer the top.
    auto found = m_documents.end();
    const auto [from, to] = m_documentByUpperTitle.equal_range(upperCased(title));
    for (auto i = from; i != to; ++i)
        if (found == m_documents.end() || i->second->raisedAt > found->raisedAt)
            found = i->second;
    return found;
}

// Keeps three things in step: the window's place, the list's order and raisedAt. The front entry
// thus has the highest number, which is why nothing needs doing for it.
void CimSimulator::raiseDocument(DocumentList::iterator document)
{
    if (document == m_documents.begin())
        return;
    m_windows.SetWindowPos(document->window, HWND_TOP, ZOrderOnly);
    m_documents.splice(m_documents.begin(), m_documents, document);
    document->raisedAt = m_nextRaise++;
    documentChanged(Change::Raised, *document);
}

// The one place where a single document is removed. It is reported while the entry is still
// complete, and erased from the list last, since the steps before need its id and title. Callers
// must not use the iterator afterwards.
void CimSimulator::closeDocumentAt(DocumentList::iterator document)
{
    documentChanged(Change::Closed, *document);
    m_windows.DestroyWindow(document->window);
    m_documentById.erase(document->id);
    m_documentByTitle.erase(document->title);
    // Several documents can share the upper-case key, so the entry is picked by its iterator;
    // erasing by key would lose the others.
    const auto [from, to] = m_documentByUpperTitle.equal_range(upperCased(document->title));
    for (auto i = from; i != to; ++i) {
        if (i->second == document) {
            m_documentByUpperTitle.erase(i);
            break;
        }
    }
    m_goDocuments.erase(document->id);
    m_documents.erase(document);
}

const CimSimulator::Document *CimSimulator::documentWithId(int id) const
{
    const auto found = m_documentById.find(id);
    return found == m_documentById.end() ? nullptr : &*found->second;
}

Status CimSimulator::closeDocument(std::string_view title)
{
    const auto document = findDocument(title);
    if (document == m_documents.end())
        return Status::failure("no document titled \"" + std::string(title) + "\"");
    closeDocumentAt(document);
    changed();
    return Status::success();
}

Status CimSimulator::closeDocumentWithId(int id)
{
    const auto found = m_documentById.find(id);
    if (found == m_documentById.end())
        return Status::failure("no such document");
    closeDocumentAt(found->second);
    changed();
    return Status::success();
}

Status CimSimulator::activateDocument(std::string_view title)
{
    const auto document = findDocument(title);
    if (document == m_documents.end())
        return Status::failure("no document titled \"" + std::string(title) + "\"");
    // The document in front already is a success without a change report.
    if (document != m_documents.begin()) {
        raiseDocument(document);
        changed();
    }
    return Status::success();
}

Status CimSimulator::activateDocumentWithId(int id)
{
    const auto found = m_documentById.find(id);
    if (found == m_documentById.end())
        return Status::failure("no such document");
    if (found->second != m_documents.begin()) {
        raiseDocument(found->second);
        changed();
    }
    return Status::success();
}

// Renames in place: id, class and position in the stack stay. Since GO looks for an open document
// by its title, a renamed forum is no longer found, and the next GO there opens a new one.
Status CimSimulator::retitleDocument(std::string_view title, std::string_view newTitle)
{
    const auto document = findDocument(title);
    if (document == m_documents.end())
        return Status::failure("no document titled \"" + std::string(title) + "\"");
    if (document->title == newTitle)
        return Status::success();
    // Compares exactly, so changing only the case of a title, "Notes" to "NOTES", is allowed.
    if (m_documentByTitle.count(std::string(newTitle)))
        return Status::failure("a document titled \"" + std::string(newTitle) +
                               "\" is open already");
    // Both title entries go before the title changes, because their keys are worked out from the
    // old one.
    m_documentByTitle.erase(document->title);
    const auto [from, to] = m_documentByUpperTitle.equal_range(upperCased(document->title));
    for (auto i = from; i != to; ++i) {
        if (i->second == document) {
            m_documentByUpperTitle.erase(i);
            break;
        }
    }
    document->title = std::string(newTitle);
    m_documentByTitle.emplace(document->title, document);
    m_documentByUpperTitle.emplace(upperCased(document->title), document);
    setText(document->window, document->title);
    documentChanged(Change::Retitled, *document);
    changed();
    return Status::success();
}

// ---- the main window's state ----

void CimSimulator::minimize()
{
    if (m_exited || m_minimized)
        return;
    m_minimized = true;
    // The state is shown through the style bits alone; mainStyle() works them out from the flags
    // just changed.
    m_windows.SetWindowLong(m_main, GWL_STYLE, mainStyle());
    changed();
}

void CimSimulator::restore()
{
    if (m_exited || !m_minimized)
        return;
    m_minimized = false;
    m_windows.SetWindowLong(m_main, GWL_STYLE, mainStyle());
    changed();
}

void CimSimulator::setMaximized(bool maximized)
{
    if (m_exited || m_maximized == maximized)
        return;
    m_maximized = maximized;
    m_windows.SetWindowLong(m_main, GWL_STYLE, mainStyle());
    changed();
}

void CimSimulator::setRibbonCapitals(bool capitals)
{
    if (m_exited || m_ribbonCapitals == capitals)
        return;
    m_ribbonCapitals = capitals;
    publishRibbon();
    changed();
}

// `count` is the number wanted, not a number to add, and is brought into 0 to MaxRibbonTools. With
// 3 tools present, 5 adds "Tool 4" and "Tool 5", and 2 removes "Tool 3".
void CimSimulator::setRibbonTools(int count)
{
    if (m_exited || !m_ribbon)
        return;
    const auto wanted = static_cast<std::size_t>(std::clamp(count, 0, CimScript::MaxRibbonTools));
    if (wanted == m_tools.size())
        return;
    while (m_tools.size() < wanted) {
        const Hwnd tool =
            createChild(m_ribbon, ButtonClass, ribbonText(toolCaption(m_tools.size())));
        // A new child comes on top; the tools keep their order, the latest below the others.
        if (!m_tools.empty())
            m_windows.SetWindowPos(tool, m_tools.back(), ZOrderOnly);
        m_tools.push_back(tool);
    }
    // Removed from the end, so the remaining captions still match their indexes.
    while (m_tools.size() > wanted) {
        m_windows.DestroyWindow(m_tools.back());
        m_tools.pop_back();
    }
    changed();
}

// ---- dialogs ----

void CimSimulator::dialogChanged(Change change, const Dialog &dialog)
{
    if (m_onDialog)
        m_onDialog(change, dialog);
}

// Makes the window and its record, and returns the id by which the dialog is addressed. New
// dialogs go to the end of the list: unlike the documents, the last one is the topmost. For a Go
// dialog `text` fills the input field, otherwise it is the message.
int CimSimulator::openDialogWindow(Dialog::Kind kind, std::string_view title, std::string_view text)
{
    Dialog dialog;
    dialog.id = m_nextDialogId++;
    dialog.kind = kind;
    dialog.title = std::string(title);
    dialog.text = std::string(text);
    dialog.window = createWindow(0, DialogClass, title, DialogStyle);
    // Without a window there are no children, but the record is kept, so the dialog can still be
    // confirmed or closed by id.
    if (dialog.window) {
        // Children bottom first: the buttons, then the field or the message.
        if (kind == Dialog::Kind::Go)
            createChild(dialog.window, ButtonClass, "Cancel");
        createChild(dialog.window, ButtonClass, "OK");
        if (kind == Dialog::Kind::Go) {
            dialog.field = createChild(dialog.window, "Edit", text);
            createChild(dialog.window, "Static", "Service:");
        } else if (!text.empty()) {
            createChild(dialog.window, "Static", text);
        }
    }
    m_dialogs.push_back(std::move(dialog));
    const auto added = std::prev(m_dialogs.end());
    m_dialogById.emplace(added->id, added);
    dialogChanged(Change::Opened, *added);
    return added->id;
}

// Reports first, while the record is whole, and erases it last; the caller's iterator is dead
// afterwards.
void CimSimulator::closeDialogAt(DialogList::iterator dialog)
{
    dialogChanged(Change::Closed, *dialog);
    m_windows.DestroyWindow(dialog->window);
    m_dialogById.erase(dialog->id);
    m_dialogs.erase(dialog);
    // As with any owned dialog, its owner gets the keyboard back: the dialog below it, or the
    // main window.
    const Hwnd next = m_dialogs.empty() ? m_main : m_dialogs.back().window;
    m_windows.SetWindowPos(next, HWND_TOP, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

CimSimulator::DialogList::iterator CimSimulator::dialogById(int id)
{
    const auto found = m_dialogById.find(id);
    return found == m_dialogById.end() ? m_dialogs.end() : found->second;
}

const CimSimulator::Dialog *CimSimulator::dialogWithId(int id) const
{
    const auto found = m_dialogById.find(id);
    return found == m_dialogById.end() ? nullptr : &*found->second;
}

void CimSimulator::openDialog(std::string_view title, std::string_view message)
{
    if (m_exited)
        return;
    openDialogWindow(Dialog::Kind::Message, title, message);
    changed();
}

Status CimSimulator::closeDialog(std::string_view title)
{
    // Searches from the top down, so of several dialogs with the same title the topmost is closed.
    for (auto dialog = m_dialogs.end(); dialog != m_dialogs.begin();) {
        --dialog;
        if (equalsIgnoringCase(dialog->title, title)) {
            closeDialogAt(dialog);
            changed();
            return Status::success();
        }
    }
    return Status::failure("no dialog titled \"" + std::string(title) + "\"");
}

// There is one Go dialog at most: an open one is raised, with the text typed so far, in place of a
// second.
void CimSimulator::openGoDialog()
{
    if (m_exited)
        return;
    for (auto dialog = m_dialogs.begin(); dialog != m_dialogs.end(); ++dialog) {
        if (dialog->kind == Dialog::Kind::Go) {
            if (std::next(dialog) == m_dialogs.end())
                return;
            // Bring it back to the top of the dialogs.
            m_windows.SetWindowPos(dialog->window, HWND_TOP,
                                   SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            // Moves the record to the end to match the window; ids and iterators stay valid.
            m_dialogs.splice(m_dialogs.end(), m_dialogs, dialog);
            dialogChanged(Change::Raised, *dialog);
            changed();
            return;
        }
    }
    openDialogWindow(Dialog::Kind::Go, "Go", "");
    changed();
}

void CimSimulator::setDialogText(int id, std::string_view text)
{
    const auto dialog = dialogById(id);
    // Message dialogs have no field to edit, and an unchanged text is not reported.
    if (dialog == m_dialogs.end() || dialog->kind != Dialog::Kind::Go || dialog->text == text)
        return;
    // Held to the limit of a script's argument; what goes beyond is cut off. The new string is
    // complete before the old one is replaced, which matters because handleKeys() passes a view
    // into the old text.
    dialog->text = std::string(text.substr(0, CimScript::MaxArgument));
    setText(dialog->field, dialog->text);
    dialogChanged(Change::Edited, *dialog);
    changed();
}

void CimSimulator::confirmDialog(int id)
{
    const auto dialog = dialogById(id);
    if (dialog == m_dialogs.end())
        return;
    const bool isGo = dialog->kind == Dialog::Kind::Go;
    // Copied because closing destroys the dialog. go() runs after the closing, so a "not found"
    // message it opens comes out on top.
    const std::string word = dialog->text;
    closeDialogAt(dialog);
    changed();
    if (isGo)
        go(word);
}

// Closes without acting on the text; for a message dialog the effect is the same as confirming it.
void CimSimulator::cancelDialog(int id)
{
    const auto dialog = dialogById(id);
    if (dialog == m_dialogs.end())
        return;
    closeDialogAt(dialog);
    changed();
}

// Keys go to the topmost dialog if there is one; otherwise Ctrl+G is the one key that does
// something. Keys a dialog has no use for are dropped and do not reach the main window.
void CimSimulator::handleKeys(const std::vector<KeyEvent> &keys)
{
    for (const KeyEvent &key : keys) {
        // Checked for each key, since an earlier one in the same batch may have led to the
        // client's end through a callback.
        if (m_exited)
            return;
        const bool named = key.kind == KeyEvent::Kind::Named;
        if (m_dialogs.empty()) {
            if (!named && key.ctrl && !key.alt && (key.character == 'G' || key.character == 'g'))
                openGoDialog();
            continue;
        }
        // Looked up anew for each key: ENTER or ESC destroys the dialog, and the rest of the batch
        // then goes to the one below or to the main window.
        Dialog &dialog = m_dialogs.back();
        if (named && key.name == "ENTER") {
            confirmDialog(dialog.id);
        } else if (named && key.name == "ESC") {
            cancelDialog(dialog.id);
        } else if (dialog.kind == Dialog::Kind::Go) {
            if (named && key.name == "BACKSPACE") {
                if (!dialog.text.empty())
                    setDialogText(dialog.id,
                                  std::string_view(dialog.text).substr(0, dialog.text.size() - 1));
            } else if (!named && !key.ctrl && !key.alt &&
                       static_cast<unsigned char>(key.character) >= 0x20) {
                char c = key.character;
                // Shift is applied here to the letters a to z; other characters are taken as they
                // arrive.
                if (key.shift && c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
                setDialogText(dialog.id, dialog.text + c);
            }
        }
    }
}

} // namespace tollmark
