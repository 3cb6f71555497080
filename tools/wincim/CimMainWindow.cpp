// CimMainWindow: the ribbon, the document area and the dialogs of the simulated client on Qt.
#include "tools/wincim/CimMainWindow.h"

#include "tools/wincim/CimSimulator.h"
#include "tools/wincim/QtKeyEvents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace tollmark {

namespace {

// The length is passed along because a string_view need not end in a null byte.
QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A document window that asks before it closes: the state machine decides, and the window goes
// when the next refresh no longer finds its document.
class DocumentWindow : public QMdiSubWindow
{
public:
    std::function<void()> onCloseRequest;
    // Set just before the main window takes this window down, so that a close event arriving then
    // is no longer turned into a request.
    bool allowClose = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (allowClose) {
            QMdiSubWindow::closeEvent(event);
            return;
        }
        // Refused before the callback runs: the callback may lead to documentChanged(), which
        // removes this window and schedules its deletion while this handler is still on the stack.
        event->ignore();
        if (onCloseRequest)
            onCloseRequest();
    }
};

// The text depends on the class name alone, except that a forum's greeting carries its title; a
// document of another class gets an empty body.
QString documentText(const CimSimulator::Document &document)
{
    if (document.className == "Cim:Terminal")
        return QStringLiteral(
            "CompuServe Information Service\n\nTerminal emulation: type at the host prompt.\n"
            "Use the meter's Start and Stop buttons to meter this session.\n");
    if (document.className == "Cim:Forum")
        return QStringLiteral("Welcome to %1\n\nMessages, Libraries, Conferences.\n"
                              "Extended pricing is in effect while this forum is open.\n")
            .arg(q(document.title));
    return {};
}

} // namespace

// Builds the widgets first and installs the handlers last, because refresh() and the two change
// handlers use the ribbon, the document area and the timers without checking that they exist.
CimMainWindow::CimMainWindow(CimSimulator &cim, QWidget *parent) : QMainWindow(parent), m_cim(cim)
{
    setObjectName(QStringLiteral("CimMain"));
    resize(720, 480);

    m_ribbon = addToolBar(QStringLiteral("Ribbon"));
    m_ribbon->setObjectName(QStringLiteral("Ribbon"));
    m_ribbon->setMovable(false);
    m_connect = ribbonButton(QStringLiteral("Connect"));
    m_leave = ribbonButton(QStringLiteral("Leave"));
    QPushButton *mail = ribbonButton(QStringLiteral("Mail"));
    QPushButton *forums = ribbonButton(QStringLiteral("Forums"));
    QPushButton *news = ribbonButton(QStringLiteral("News"));
    QPushButton *go = ribbonButton(QStringLiteral("Go"));
    QPushButton *terminal = ribbonButton(QStringLiteral("Terminal"));
    // The captions in m_buttons are saved here, before syncRibbon() rewrites the button texts, so
    // that ribbonText() is given the original caption each time. Connect and Leave stay out of the
    // list: one changes its caption with the connection, the other comes and goes with the area.
    for (QPushButton *b : {m_connect, m_leave, mail, forums, news, go, terminal}) {
        QAction *placed = m_ribbon->addWidget(b);
        // A widget on a tool bar is shown and hidden through its action.
        if (b == m_leave)
            m_leaveAction = placed;
        else if (b == m_connect)
            m_connectAction = placed;
        else
            m_buttons.emplace_back(b, b->text().toStdString());
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusField"));
    m_status->setFrameShape(QFrame::Panel);
    m_status->setFrameShadow(QFrame::Sunken);
    m_status->setMargin(3);
    m_ribbon->addSeparator();
    m_ribbon->addWidget(m_status);

    // Any state but Offline leads to disconnect(). While connecting, refresh() keeps the button
    // disabled, so a click gets here only when offline or online.
    connect(m_connect, &QPushButton::clicked, this, [this] {
        if (m_cim.connection() == CimSimulator::Connection::Offline)
            m_cim.connect();
        else
            m_cim.disconnect();
    });
    connect(m_leave, &QPushButton::clicked, this, [this] { m_cim.leave(); });
    // The buttons only ask the state machine; what changes on the screen comes back through the
    // handlers installed below.
    connect(mail, &QPushButton::clicked, this, [this] { m_cim.go("MAIL"); });
    connect(forums, &QPushButton::clicked, this, [this] { m_cim.go("PCFORUM"); });
    connect(news, &QPushButton::clicked, this, [this] { m_cim.go("ENS"); });
    connect(go, &QPushButton::clicked, this, [this] { m_cim.openGoDialog(); });
    connect(terminal, &QPushButton::clicked, this, [this] { m_cim.go("TERMINAL"); });

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("E&xit"), this, [this] { m_cim.exit(); });
    QMenu *services = menuBar()->addMenu(QStringLiteral("&Services"));
    services->addAction(QStringLiteral("&Connect"), this, [this] { m_cim.connect(); });
    services->addAction(QStringLiteral("&Disconnect"), this, [this] { m_cim.disconnect(); });
    services->addAction(QStringLiteral("&Go...\tCtrl+G"), this, [this] { m_cim.openGoDialog(); });
    services->addAction(QStringLiteral("&Leave"), this, [this] { m_cim.leave(); });
    services->addSeparator();
    services->addAction(QStringLiteral("&PC Forum"), this, [this] { m_cim.go("PCFORUM"); });
    services->addAction(QStringLiteral("&Terminal Emulation"), this,
                        [this] { m_cim.go("TERMINAL"); });
    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    // The action reports a person's choice through its triggered signal, which setChecked() in
    // syncRibbon() does not emit, so bringing the tick mark in line does not call
    // setRibbonCapitals() again.
    m_capitals = view->addAction(QStringLiteral("Ribbon in &Capitals"), this,
                                 [this](bool on) { m_cim.setRibbonCapitals(on); });
    m_capitals->setCheckable(true);
    QMenu *window = menuBar()->addMenu(QStringLiteral("&Window"));
    window->addAction(QStringLiteral("&Minimize"), this, [this] { m_cim.minimize(); });

    // One icon for every document window. A window left to find its own would get a new copy of
    // the style's, and each copy's scaled pixmaps would fill the pixmap cache anew.
    m_documentIcon = style()->standardIcon(QStyle::SP_TitleBarMenuButton);
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_mdi);
    // Passes a person's click on a document to the state machine. Activations caused by the sync
    // code are skipped, as is the null window Qt reports when none is active. A window still being
    // added has no documentId yet and is passed over too.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
        if (m_syncing || !w)
            return;
        const QVariant id = w->property("documentId");
        if (id.isValid())
            (void)m_cim.activateDocumentWithId(id.toInt()); // gone already: nothing to raise
    });

    // Ctrl+G reaches the main window from whichever of its widgets has the keyboard.
    qApp->installEventFilter(this);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CimMainWindow::tickNow);
    // A single shot of zero milliseconds fires once the event loop has dealt with what is waiting,
    // which lets tickNow() ask for another round without blocking input.
    m_soon = new QTimer(this);
    m_soon->setSingleShot(true);
    m_soon->setInterval(0);
    connect(m_soon, &QTimer::timeout, this, &CimMainWindow::tickNow);

    // These handlers capture this window, so the destructor has to take them out again.
    m_cim.setDocumentHandler([this](CimSimulator::Change change, const CimSimulator::Document &d) {
        documentChanged(change, d);
    });
    m_cim.setDialogHandler([this](CimSimulator::Change change, const CimSimulator::Dialog &d) {
        dialogChanged(change, d);
    });
    m_cim.setChangeHandler([this] { refresh(); });
    // What the state machine shows already, as if it had just opened.
    for (const CimSimulator::Dialog &d : m_cim.dialogs())
        dialogChanged(CimSimulator::Change::Opened, d);
    refresh();
}

CimMainWindow::~CimMainWindow()
{
    // The document area still reports activations while the widgets are taken down.
    m_mdi->disconnect(this);
    // The state machine is only referenced here and may live on; a handler left in place would
    // call into a destroyed window.
    m_cim.setChangeHandler(nullptr);
    m_cim.setDocumentHandler(nullptr);
    m_cim.setDialogHandler(nullptr);
    qApp->removeEventFilter(this);
}

QPushButton *CimMainWindow::ribbonButton(const QString &text)
{
    auto *b = new QPushButton(text, this);
    // The object name keeps the original caption even when syncRibbon() shows the text in capitals
    // or turns Connect into Disconnect.
    b->setObjectName(text);
    // A click on the ribbon leaves the keyboard where it was, so keyTarget() still finds the
    // document or field in use.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The second timer brings the first tick as soon as the event loop runs, instead of one full
// interval later.
void CimMainWindow::startTicking(int milliseconds)
{
    m_timer->start(milliseconds);
    m_soon->start();
}

void CimMainWindow::tickNow()
{
    // The widgets follow once for all the events of one tick: of a thousand documents opened at
    // once only the topmost ever get a window.
    m_ticking = true;
    // While m_ticking is set, refresh() only notes that it is wanted. The document and dialog
    // handlers are not held back: they run inside tick(), so closed documents lose their windows
    // at once.
    const bool more = m_cim.tick();
    m_ticking = false;
    if (m_refreshAfterTick) {
        m_refreshAfterTick = false;
        refresh();
    }
    // More due already: the rest follows once the events that came meanwhile (keystrokes from
    // the desktop among them) have been handled.
    if (more)
        m_soon->start();
}

std::vector<QPushButton *> CimMainWindow::ribbonButtons() const
{
    std::vector<QPushButton *> out;
    // The tool bar also holds a separator and the status label; the cast drops whatever is not a
    // button.
    for (QAction *a : m_ribbon->actions())
        if (auto *b = qobject_cast<QPushButton *>(m_ribbon->widgetForAction(a)))
            out.push_back(b);
    return out;
}

// ---- keys ----

QWidget *CimMainWindow::keyTarget() const
{
    // An open dialog takes the keys even if Qt's focus is elsewhere. If its widget is gone the
    // result is null, not a widget behind it, so a key meant for the dialog does not land in a
    // document.
    const auto &dialogs = m_cim.dialogs();
    if (!dialogs.empty()) {
        if (QDialog *d = dialogWidget(dialogs.back().id))
            return d->focusWidget() ? d->focusWidget() : d;
        return nullptr;
    }
    // The application's focus may be in another window or nowhere. Then the widget this window
    // remembers as its focus is used, and the window itself when there is none.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == this)
        return focus;
    return focusWidget() ? focusWidget() : const_cast<CimMainWindow *>(this);
}

void CimMainWindow::deliverKeys(const std::vector<KeyEvent> &keys)
{
    bringToFront();
    // The target is looked up again for each key, since a key can move the keyboard: once Ctrl+G
    // has brought up the GO dialog, the letters after it in the same batch go to its field. A key
    // that ends the client drops the rest of the batch.
    for (const KeyEvent &key : keys) {
        if (m_cim.hasExited())
            return;
        QtKeyEvents::deliver(keyTarget(), key);
    }
}

bool CimMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application, this filter sees the events of other windows too, hence the
    // test for this one. With a dialog open the key passes through, so a second GO dialog is not
    // asked for from here.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this && m_cim.dialogs().empty()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl together with Alt is left alone, because some keyboard layouts report AltGr that
        // way to type a character.
        if (key->key() == Qt::Key_G && (key->modifiers() & Qt::ControlModifier) &&
            !(key->modifiers() & Qt::AltModifier)) {
            m_cim.openGoDialog();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- window state ----

void CimMainWindow::bringToFront()
{
    if (m_cim.hasExited() || !isVisible() || (windowState() & Qt::WindowMinimized))
        return;
    QWidget *front = this;
    if (!m_cim.dialogs().empty())
        if (QDialog *top = dialogWidget(m_cim.dialogs().back().id))
            front = top;
    // Raised even when it has the keyboard already: another program's window may cover it.
    raise();
    // Raised after the main window, which would otherwise cover the dialog.
    if (front != this)
        front->raise();
    front->activateWindow();
}

void CimMainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // State changes made by syncWindowState() come back here as events; m_syncing stops them from
    // being reported to the state machine as a person's doing.
    if (event->type() != QEvent::WindowStateChange || m_syncing || m_cim.hasExited())
        return;
    if (windowState() & Qt::WindowMinimized) {
        m_cim.minimize();
    } else {
        m_cim.restore();
        m_cim.setMaximized(windowState() & Qt::WindowMaximized);
    }
}

void CimMainWindow::closeEvent(QCloseEvent *event)
{
    m_cim.exit();
    event->accept();
}

// ---- bringing the widgets in line ----

void CimMainWindow::refresh()
{
    // Three flags keep this from running at a bad moment. During a tick the call is put off until
    // tickNow() has finished; during another refresh it only asks the running loop for one more
    // round, so a change caused by a widget update is picked up without recursion.
    if (m_ticking) {
        m_refreshAfterTick = true;
        return;
    }
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    // A counter, not a flag, because documentChanged() and dialogChanged() raise it too and may
    // run inside one another or inside a refresh; the echo is let through again only when the
    // outermost has finished.
    ++m_syncing;
    do {
        m_refreshAgain = false;
        if (m_cim.hasExited()) {
            // Deletion is deferred since the exit may have started in a signal of one of these
            // dialogs. A dialog already destroyed shows up as a null pointer and is skipped.
            for (auto &[id, dialog] : m_dialogs)
                if (dialog)
                    dialog->deleteLater();
            m_dialogs.clear();
            m_timer->stop();
            m_soon->stop();
            hide();
            // Later refreshes come through here again once the client has exited; the flag limits
            // the signal to one emission.
            if (!m_finished) {
                m_finished = true;
                emit finished();
            }
            // Leaves only the loop, so the counter and the flag below are still reset.
            break;
        }
        setWindowTitle(q(m_cim.mainTitle()));
        m_connect->setEnabled(m_cim.connection() != CimSimulator::Connection::Connecting);
        m_leaveAction->setVisible(m_cim.area().has_value());
        syncRibbon();
        statusBar()->showMessage(q(m_cim.statusBarText()));
        // The order matters: the topmost document needs its window before it can be activated, and
        // the dialog comes after it so that it ends up with the keyboard.
        syncDocuments();
        syncTopDocument();
        syncTopDialog();
        syncWindowState();
    } while (m_refreshAgain);
    --m_syncing;
    m_refreshing = false;
}

void CimMainWindow::syncRibbon()
{
    // While connecting the button still reads Connect; Disconnect appears only once the client is
    // online.
    m_connect->setText(q(m_cim.ribbonText(
        m_cim.connection() == CimSimulator::Connection::Online ? "Disconnect" : "Connect")));
    m_leave->setText(q(m_cim.ribbonText("Leave")));
    for (const auto &[button, caption] : m_buttons)
        button->setText(q(m_cim.ribbonText(caption)));
    m_status->setText(q(m_cim.statusText()));
    m_capitals->setChecked(m_cim.ribbonCapitals());

    // Each new tool goes directly before Connect, and so after the tools already there. Going from
    // 1 to 3 tools adds Tool 2 and then Tool 3, which keeps m_tools in the order of the ribbon.
    // Removal starts at the end, so the numbers stay without gaps.
    const auto tools = static_cast<std::size_t>(m_cim.ribbonTools());
    while (m_tools.size() < tools) {
        QPushButton *tool = ribbonButton(QStringLiteral("Tool %1").arg(m_tools.size() + 1));
        tool->setEnabled(false);
        tool->setToolTip(QStringLiteral("Put on the ribbon by the script (ribbon-tools)"));
        m_tools.push_back(m_ribbon->insertWidget(m_connectAction, tool));
    }
    while (m_tools.size() > tools) {
        // The action insertWidget made holds the button: deleting it takes both off the ribbon.
        delete m_tools.back();
        m_tools.pop_back();
    }
    for (std::size_t i = 0; i < m_tools.size(); ++i)
        if (auto *b = qobject_cast<QPushButton *>(m_ribbon->widgetForAction(m_tools[i])))
            b->setText(q(m_cim.ribbonText("Tool " + std::to_string(i + 1))));
}

void CimMainWindow::syncWindowState()
{
    // The show functions below would bring up a window that has not been shown yet or has been
    // hidden.
    if (!isVisible())
        return;
    const bool minimized = windowState() & Qt::WindowMinimized;
    // Acts only when the two sides disagree about being minimised, so an ordinary refresh leaves
    // the window state alone. On the way back the state machine decides between maximised and
    // normal.
    if (m_cim.minimized() && !minimized)
        showMinimized();
    else if (!m_cim.minimized() && minimized)
        m_cim.maximized() ? showMaximized() : showNormal();
}

void CimMainWindow::documentChanged(CimSimulator::Change change,
                                    const CimSimulator::Document &document)
{
    const auto found = m_documents.find(document.id);
    if (found == m_documents.end())
        return; // not shown; refresh() shows it once it comes near the top
    ++m_syncing;
    switch (change) {
    case CimSimulator::Change::Closed:
        // The cast holds because syncDocuments() puts nothing but DocumentWindow objects into this
        // map.
        if (auto *w = static_cast<DocumentWindow *>(found->second.data())) {
            w->allowClose = true;
            m_mdi->removeSubWindow(w);
            // Not deleted on the spot: the change may have started in this window's own
            // closeEvent().
            w->deleteLater();
        }
        // The place stays empty until the next refresh. With 60 documents open, closing one of the
        // 48 shown leaves 47 windows, and syncDocuments() then gives the next document down a
        // window.
        m_documents.erase(found);
        break;
    case CimSimulator::Change::Retitled:
        if (QMdiSubWindow *w = found->second) {
            w->setWindowTitle(q(document.title));
            w->setObjectName(q(document.title));
        }
        break;
    case CimSimulator::Change::Opened:
    case CimSimulator::Change::Raised:
    case CimSimulator::Change::Edited:
        break; // refresh() shows it and makes it the active one
    }
    --m_syncing;
}

void CimMainWindow::syncDocuments()
{
    // The topmost documents, each with its window.
    std::vector<int> shown;
    // The place decides later between raise() and lower(). Entries run from the top down, so if
    // places 46 and 47 are both missing, 47 is lowered after 46 and ends beneath it, as it should.
    std::vector<std::pair<const CimSimulator::Document *, std::size_t>> missing; // and their place
    for (const CimSimulator::Document &d : m_cim.documents()) {
        if (shown.size() == ShownDocuments)
            break;
        if (!m_documents.count(d.id))
            missing.emplace_back(&d, shown.size());
        shown.push_back(d.id);
    }
    // Equal counts with nothing missing mean that the windows are exactly those of the shown
    // documents. A mere change of order ends here too; syncTopDocument() brings the right one
    // forward.
    if (missing.empty() && m_documents.size() == shown.size())
        return;
    // The windows of documents pushed below the ones shown serve the ones that came up: a script
    // that opens a document a moment costs one window a moment, not one made and one destroyed.
    std::vector<DocumentWindow *> spare;
    // Collects the windows whose documents are no longer shown. If a 49th document opens above 48
    // shown ones, the lowest of those drops out and its window goes to the newcomer.
    for (auto it = m_documents.begin(); it != m_documents.end();) {
        if (std::find(shown.begin(), shown.end(), it->first) != shown.end()) {
            ++it;
            continue;
        }
        if (auto *w = static_cast<DocumentWindow *>(it->second.data()))
            spare.push_back(w);
        it = m_documents.erase(it);
    }
    for (const auto &[d, place] : missing) {
        DocumentWindow *w = nullptr;
        if (!spare.empty()) {
            w = spare.back();
            spare.pop_back();
        } else {
            w = new DocumentWindow;
            // Closing must not delete the window by itself: its lifetime is managed here and in
            // documentChanged().
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            w->setWindowIcon(m_documentIcon);
            auto *body = new QPlainTextEdit;
            body->setReadOnly(true);
            w->setWidget(body);
            m_mdi->addSubWindow(w);
        }
        // From here on new and reused windows are treated alike. Text, title, name, id and close
        // callback are all replaced, or a reused window would still act for its former document.
        if (auto *body = qobject_cast<QPlainTextEdit *>(w->widget()))
            body->setPlainText(documentText(*d));
        w->setWindowTitle(q(d->title));
        w->setObjectName(q(d->title));
        // The activation handler in the constructor reads this to learn which document was
        // clicked.
        w->setProperty("documentId", d->id);
        // The callback keeps the number and not the pointer d, which may no longer be valid when
        // the window is closed.
        const int id = d->id;
        // A document the window shows is open, so closing it cannot fail.
        w->onCloseRequest = [this, id] { (void)m_cim.closeDocumentWithId(id); };
        w->show();
        // One that came up from below the ones shown goes under them.
        if (place == 0)
            w->raise();
        else
            w->lower();
        m_documents[id] = w;
    }
    // Windows that no document took over. Closing is allowed first, so that taking them down does
    // not ask the state machine to close a document.
    for (DocumentWindow *w : spare) {
        w->allowClose = true;
        m_mdi->removeSubWindow(w);
        w->deleteLater();
    }
}

void CimMainWindow::syncTopDocument()
{
    const auto &documents = m_cim.documents();
    if (documents.empty())
        return;
    const auto found = m_documents.find(documents.front().id);
    // Activating only on a difference spares the focus changes on each refresh. The signal this
    // causes is ignored, because refresh() holds m_syncing.
    if (found != m_documents.end() && found->second && m_mdi->activeSubWindow() != found->second)
        m_mdi->setActiveSubWindow(found->second);
}

void CimMainWindow::dialogChanged(CimSimulator::Change change, const CimSimulator::Dialog &dialog)
{
    ++m_syncing;
    switch (change) {
    case CimSimulator::Change::Opened:
        m_dialogs[dialog.id] = makeDialog(dialog);
        break;
    case CimSimulator::Change::Closed: {
        const auto found = m_dialogs.find(dialog.id);
        if (found == m_dialogs.end())
            break;
        if (QDialog *d = found->second) {
            // Cuts the accepted and rejected connections to this window first, so that taking the
            // dialog down cannot confirm or cancel it a second time.
            d->disconnect(this);
            d->hide();
            // Deferred, since the change may come from the dialog's own accepted or rejected
            // signal.
            d->deleteLater();
        }
        m_dialogs.erase(found);
        break;
    }
    case CimSimulator::Change::Edited:
        // While a person types, the field already holds the text and is left alone; setting it
        // again would throw the cursor to the end. A text set here does not come back through
        // setDialogText(), because setText() does not emit textEdited.
        if (QDialog *d = dialogWidget(dialog.id))
            if (auto *field = d->findChild<QLineEdit *>(QStringLiteral("GoField")))
                if (field->text() != q(dialog.text))
                    field->setText(q(dialog.text));
        break;
    case CimSimulator::Change::Raised:
    case CimSimulator::Change::Retitled:
        break; // the latest dialog follows in refresh()
    }
    --m_syncing;
}

void CimMainWindow::syncTopDialog()
{
    // The latest dialog has the keyboard; it is raised once, when it becomes the latest.
    const auto &dialogs = m_cim.dialogs();
    // Here 0 stands for no dialog, which is also what m_topDialog starts with.
    const int topId = dialogs.empty() ? 0 : dialogs.back().id;
    if (topId != m_topDialog) {
        // Stored before raising, so later refreshes with the same latest dialog do not fetch it to
        // the front again.
        m_topDialog = topId;
        if (QDialog *top = dialogWidget(topId)) {
            top->raise();
            top->activateWindow();
        }
    }
}

QDialog *CimMainWindow::makeDialog(const CimSimulator::Dialog &d)
{
    const CimSimulator::Dialog *shown = &d;
    // The connections below outlive this call, so they capture the number instead of the reference
    // d.
    const int id = d.id;
    auto *dialog = new QDialog(this);
    dialog->setWindowTitle(q(shown->title));
    dialog->setObjectName(QStringLiteral("Dialog%1").arg(id));
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    const bool isGo = shown->kind == CimSimulator::Dialog::Kind::Go;
    auto *buttons = new QDialogButtonBox(
        isGo ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok, dialog);
    QWidget *focus = buttons->button(QDialogButtonBox::Ok);
    // Enter presses OK, also while the keyboard is in the GO field.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    if (isGo) {
        layout->addWidget(new QLabel(QStringLiteral("Service:"), dialog));
        auto *field = new QLineEdit(q(shown->text), dialog);
        field->setObjectName(QStringLiteral("GoField"));
        // The field takes no more characters than the limit CimScript sets for an argument.
        field->setMaxLength(static_cast<int>(CimScript::MaxArgument));
        layout->addWidget(field);
        connect(field, &QLineEdit::textEdited, this,
                [this, id](const QString &text) { m_cim.setDialogText(id, text.toStdString()); });
        focus = field;
    } else if (!shown->text.empty()) {
        layout->addWidget(new QLabel(q(shown->text), dialog));
    }
    layout->addWidget(buttons);
    // A button first ends the Qt dialog, whose accepted or rejected signal then tells the state
    // machine. Escape takes the same way through reject(). The widget is removed when the state
    // machine reports the dialog closed.
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QDialog::accepted, this, [this, id] { m_cim.confirmDialog(id); });
    connect(dialog, &QDialog::rejected, this, [this, id] { m_cim.cancelDialog(id); });
    // Shown without a nested event loop, so the call returns at once and the caller can enter the
    // widget in m_dialogs.
    dialog->show();
    focus->setFocus();
    return dialog;
}

QDialog *CimMainWindow::dialogWidget(int id) const
{
    auto it = m_dialogs.find(id);
    // Null both for an unknown id and for a dialog whose widget has been destroyed.
    return it == m_dialogs.end() ? nullptr : it->second.data();
}

QMdiSubWindow *CimMainWindow::documentWidget(const std::string &title) const
{
    // Searches from the topmost document down and settles on the first with this title. If that
    // one has no window the result is null, even when another of the same title exists further
    // down.
    for (const CimSimulator::Document &d : m_cim.documents()) {
        if (d.title == title) {
            const auto found = m_documents.find(d.id);
            return found == m_documents.end() ? nullptr : found->second.data();
        }
    }
    return nullptr;
}

} // namespace tollmark
