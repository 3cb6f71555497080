// CimSimulator: connecting, GO destinations, documents, dialogs and the script, as windows.
#include "tools/wincim/CimSimulator.h"

#include "common/Text.h"
#include "platform/Clock.h"
#include "platform/WindowSystem.h"

#include <algorithm>

namespace tollmark {

namespace {

constexpr std::int32_t ChildStyle = WS_CHILD | WS_VISIBLE;
constexpr std::int32_t DocumentStyle =
    WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS;
// WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, as the dialog manager makes
// them.
constexpr std::int32_t DialogStyle = static_cast<std::int32_t>(0x90C80080u);
constexpr unsigned ZOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

constexpr std::string_view ButtonClass = "Button";
constexpr std::string_view DialogClass = "#32770";
constexpr std::string_view ForumClass = "Cim:Forum";
constexpr std::string_view TerminalClass = "Cim:Terminal";
constexpr std::string_view DocumentClass = "Cim:Document";

} // namespace

CimSimulator::CimSimulator(WindowSystem &windows, Clock &clock, CimOptions options)
    : m_windows(windows), m_clock(clock), m_options(std::move(options))
{
    if (m_options.connectDelayMilliseconds < 0)
        m_options.connectDelayMilliseconds = 0;
}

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

std::int64_t CimSimulator::nowMilliseconds() const
{
    return m_eventTime ? *m_eventTime : elapsedMilliseconds();
}

Status CimSimulator::start()
{
    if (m_started)
        return Status::failure("the client has started already");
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
        exit();
        return Status::failure("the desktop refused the main window");
    }
    if (!m_dialogs.empty())
        m_windows.SetWindowPos(m_dialogs.back().window, HWND_TOP,
                               SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // A new child goes on top of its siblings, so the children are made bottom first.
    m_ribbon = createChild(m_main, "RibbonClass", "");
    m_mdiClient = createChild(m_main, "MDIClient", "");
    m_statusBar = createChild(m_main, "msctls_statusbar32", statusBarText());
    if (m_ribbon) {
        m_statusField = createChild(m_ribbon, "Static", CimBasicServices);
        for (std::string_view caption : {"Terminal", "Go", "News", "Forums", "Mail"})
            createChild(m_ribbon, ButtonClass, caption);
        m_connectButton = createChild(m_ribbon, ButtonClass, "Connect");
    }
    if (!m_ribbon || !m_mdiClient || !m_statusBar || !m_statusField || !m_connectButton) {
        exit();
        return Status::failure("the desktop refused the client's windows");
    }

    if (m_options.installKeyHandler)
        m_windows.SetKeyHandler(
            [this](Hwnd, const std::vector<KeyEvent> &keys) { handleKeys(keys); });
    changed();
    tick(); // actions at second 0
    return Status::success();
}

void CimSimulator::tick()
{
    if (!m_started || m_exited)
        return;
    const std::int64_t now = elapsedMilliseconds();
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
            break;
        m_eventTime = due;
        switch (next) {
        case Connect:
            m_connectAt.reset();
            connected();
            break;
        case Arrive: {
            m_arriveAt.reset();
            if (m_destination) {
                const CimDestination destination = *m_destination;
                m_destination.reset();
                arrive(destination);
            }
            break;
        }
        case Script:
            run(m_options.script[m_nextAction++]);
            break;
        case None:
            break;
        }
        m_eventTime.reset();
        if (m_exited)
            break;
    }
}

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
    }
    if (!status.ok())
        notice("script line " + std::to_string(action.line) + ": " + status.message());
}

void CimSimulator::exit()
{
    if (m_exited || !m_started) {
        m_exited = true;
        return;
    }
    m_exited = true;
    if (m_options.installKeyHandler)
        m_windows.SetKeyHandler(nullptr);
    while (!m_dialogs.empty()) {
        m_windows.DestroyWindow(m_dialogs.back().window);
        m_dialogs.pop_back();
    }
    if (m_main)
        m_windows.DestroyWindow(m_main); // its children go with it
    m_documents.clear();
    m_area.reset();
    m_destination.reset();
    m_connectAt.reset();
    m_arriveAt.reset();
    m_connection = Connection::Offline;
    m_main = m_statusBar = m_mdiClient = m_ribbon = m_connectButton = m_leaveButton =
        m_statusField = 0;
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
    if (m_exited || m_connection != Connection::Offline)
        return;
    m_connection = Connection::Connecting;
    m_connectAt = nowMilliseconds() + m_options.connectDelayMilliseconds;
    publishStatus();
    changed();
}

void CimSimulator::connected()
{
    m_connection = Connection::Online;
    m_windows.SetWindowText(m_connectButton, "Disconnect");
    publishStatus();
    if (m_destination) {
        const CimDestination destination = *m_destination;
        m_destination.reset();
        arrive(destination);
    }
    changed();
}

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
    for (std::size_t i = m_documents.size(); i-- > 0;)
        if (m_documents[i].fromGo)
            closeDocumentAt(i);
    m_connection = Connection::Offline;
    m_windows.SetWindowText(m_connectButton, "Connect");
    publishStatus();
    changed();
}

void CimSimulator::go(std::string_view word)
{
    if (m_exited || trimmed(word).empty())
        return;
    const std::optional<CimDestination> destination = CimCatalogue::find(word);
    if (!destination) {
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
    if (!m_leaveButton) {
        m_leaveButton = createChild(m_ribbon, ButtonClass, "Leave");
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

std::string_view CimSimulator::statusText() const
{
    return m_area && m_area->extended ? CimExtendedServices : CimBasicServices;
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
    m_windows.SetWindowText(m_main, mainTitle());
}

void CimSimulator::publishStatus()
{
    m_windows.SetWindowText(m_statusField, statusText());
    m_windows.SetWindowText(m_statusBar, statusBarText());
}

Hwnd CimSimulator::createChild(Hwnd parent, std::string_view className, std::string_view text)
{
    if (!parent)
        return 0;
    return m_windows.CreateWindow(parent, className, text, ChildStyle);
}

// ---- documents ----

void CimSimulator::openDocument(std::string_view title)
{
    if (m_exited)
        return;
    openDocument(title, DocumentClass, false);
    changed();
}

void CimSimulator::openDocument(std::string_view title, std::string_view className, bool fromGo)
{
    for (std::size_t i = 0; i < m_documents.size(); ++i) {
        if (m_documents[i].title == title) {
            if (fromGo)
                m_documents[i].fromGo = true;
            // The document was found just above, so activating it cannot fail.
            (void)activateDocument(title);
            return;
        }
    }
    Document document{std::string(title), std::string(className), 0, fromGo};
    if (m_mdiClient)
        document.window = m_windows.CreateWindow(m_mdiClient, className, title, DocumentStyle);
    m_documents.insert(m_documents.begin(), std::move(document));
}

Status CimSimulator::closeDocument(std::string_view title)
{
    for (std::size_t i = 0; i < m_documents.size(); ++i) {
        if (equalsIgnoringCase(m_documents[i].title, title)) {
            closeDocumentAt(i);
            changed();
            return Status::success();
        }
    }
    return Status::failure("no document titled \"" + std::string(title) + "\"");
}

void CimSimulator::closeDocumentAt(std::size_t index)
{
    m_windows.DestroyWindow(m_documents[index].window);
    m_documents.erase(m_documents.begin() + static_cast<std::ptrdiff_t>(index));
}

Status CimSimulator::activateDocument(std::string_view title)
{
    // An exact match first, so that two titles differing only in case stay reachable.
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [&](const Document &d) { return d.title == title; });
    if (it == m_documents.end())
        it = std::find_if(m_documents.begin(), m_documents.end(),
                          [&](const Document &d) { return equalsIgnoringCase(d.title, title); });
    if (it == m_documents.end())
        return Status::failure("no document titled \"" + std::string(title) + "\"");
    if (it != m_documents.begin()) {
        m_windows.SetWindowPos(it->window, HWND_TOP, ZOrderOnly);
        std::rotate(m_documents.begin(), it, it + 1);
        changed();
    }
    return Status::success();
}

// ---- the main window's state ----

void CimSimulator::minimize()
{
    if (m_exited || m_minimized)
        return;
    m_minimized = true;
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

// ---- dialogs ----

int CimSimulator::openDialogWindow(Dialog::Kind kind, std::string_view title, std::string_view text)
{
    Dialog dialog;
    dialog.id = m_nextDialogId++;
    dialog.kind = kind;
    dialog.title = std::string(title);
    dialog.text = std::string(text);
    dialog.window = m_windows.CreateWindow(0, DialogClass, title, DialogStyle);
    if (dialog.window) {
        // Children bottom first: the buttons, then the field or the message.
        if (kind == Dialog::Kind::Go)
            createChild(dialog.window, ButtonClass, "Cancel");
        createChild(dialog.window, ButtonClass, "OK");
        if (kind == Dialog::Kind::Go) {
            dialog.field = m_windows.CreateWindow(dialog.window, "Edit", text, ChildStyle);
            createChild(dialog.window, "Static", "Service:");
        } else if (!text.empty()) {
            createChild(dialog.window, "Static", text);
        }
    }
    m_dialogs.push_back(std::move(dialog));
    return m_dialogs.back().id;
}

void CimSimulator::closeDialogAt(std::size_t index)
{
    m_windows.DestroyWindow(m_dialogs[index].window);
    m_dialogs.erase(m_dialogs.begin() + static_cast<std::ptrdiff_t>(index));
    // As with any owned dialog, its owner gets the keyboard back: the dialog below it, or the
    // main window.
    const Hwnd next = m_dialogs.empty() ? m_main : m_dialogs.back().window;
    m_windows.SetWindowPos(next, HWND_TOP, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

CimSimulator::Dialog *CimSimulator::dialogById(int id)
{
    for (Dialog &d : m_dialogs)
        if (d.id == id)
            return &d;
    return nullptr;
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
    for (std::size_t i = m_dialogs.size(); i-- > 0;) {
        if (equalsIgnoringCase(m_dialogs[i].title, title)) {
            closeDialogAt(i);
            changed();
            return Status::success();
        }
    }
    return Status::failure("no dialog titled \"" + std::string(title) + "\"");
}

void CimSimulator::openGoDialog()
{
    if (m_exited)
        return;
    for (std::size_t i = 0; i < m_dialogs.size(); ++i) {
        if (m_dialogs[i].kind == Dialog::Kind::Go) {
            if (i + 1 == m_dialogs.size())
                return;
            // Bring it back to the top of the dialogs.
            Dialog dialog = std::move(m_dialogs[i]);
            m_dialogs.erase(m_dialogs.begin() + static_cast<std::ptrdiff_t>(i));
            m_windows.SetWindowPos(dialog.window, HWND_TOP,
                                   SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            m_dialogs.push_back(std::move(dialog));
            changed();
            return;
        }
    }
    openDialogWindow(Dialog::Kind::Go, "Go", "");
    changed();
}

void CimSimulator::setDialogText(int id, std::string_view text)
{
    Dialog *dialog = dialogById(id);
    if (!dialog || dialog->kind != Dialog::Kind::Go || dialog->text == text)
        return;
    dialog->text = std::string(text.substr(0, CimScript::MaxArgument));
    m_windows.SetWindowText(dialog->field, dialog->text);
    changed();
}

void CimSimulator::confirmDialog(int id)
{
    Dialog *dialog = dialogById(id);
    if (!dialog)
        return;
    const bool isGo = dialog->kind == Dialog::Kind::Go;
    const std::string word = dialog->text;
    closeDialogAt(static_cast<std::size_t>(dialog - m_dialogs.data()));
    changed();
    if (isGo)
        go(word);
}

void CimSimulator::cancelDialog(int id)
{
    Dialog *dialog = dialogById(id);
    if (!dialog)
        return;
    closeDialogAt(static_cast<std::size_t>(dialog - m_dialogs.data()));
    changed();
}

void CimSimulator::handleKeys(const std::vector<KeyEvent> &keys)
{
    for (const KeyEvent &key : keys) {
        if (m_exited)
            return;
        const bool named = key.kind == KeyEvent::Kind::Named;
        if (m_dialogs.empty()) {
            if (!named && key.ctrl && !key.alt && (key.character == 'G' || key.character == 'g'))
                openGoDialog();
            continue;
        }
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
                if (key.shift && c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
                setDialogText(dialog.id, dialog.text + c);
            }
        }
    }
}

} // namespace tollmark
