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
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>

namespace tollmark {

namespace {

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
    bool allowClose = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (allowClose) {
            QMdiSubWindow::closeEvent(event);
            return;
        }
        event->ignore();
        if (onCloseRequest)
            onCloseRequest();
    }
};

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

CimMainWindow::CimMainWindow(CimSimulator &cim, QWidget *parent) : QMainWindow(parent), m_cim(cim)
{
    setObjectName(QStringLiteral("CimMain"));
    resize(720, 480);

    QToolBar *ribbon = addToolBar(QStringLiteral("Ribbon"));
    ribbon->setObjectName(QStringLiteral("Ribbon"));
    ribbon->setMovable(false);
    m_connect = ribbonButton(QStringLiteral("Connect"));
    m_leave = ribbonButton(QStringLiteral("Leave"));
    QPushButton *mail = ribbonButton(QStringLiteral("Mail"));
    QPushButton *forums = ribbonButton(QStringLiteral("Forums"));
    QPushButton *news = ribbonButton(QStringLiteral("News"));
    QPushButton *go = ribbonButton(QStringLiteral("Go"));
    QPushButton *terminal = ribbonButton(QStringLiteral("Terminal"));
    for (QPushButton *b : {m_connect, m_leave, mail, forums, news, go, terminal}) {
        QAction *placed = ribbon->addWidget(b);
        // A widget on a tool bar is shown and hidden through its action.
        if (b == m_leave)
            m_leaveAction = placed;
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusField"));
    m_status->setFrameShape(QFrame::Panel);
    m_status->setFrameShadow(QFrame::Sunken);
    m_status->setMargin(3);
    ribbon->addSeparator();
    ribbon->addWidget(m_status);

    connect(m_connect, &QPushButton::clicked, this, [this] {
        if (m_cim.connection() == CimSimulator::Connection::Offline)
            m_cim.connect();
        else
            m_cim.disconnect();
    });
    connect(m_leave, &QPushButton::clicked, this, [this] { m_cim.leave(); });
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
    QMenu *window = menuBar()->addMenu(QStringLiteral("&Window"));
    window->addAction(QStringLiteral("&Minimize"), this, [this] { m_cim.minimize(); });

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
        if (m_refreshing || !w)
            return;
        for (const auto &[title, widget] : m_documents)
            if (widget == w)
                (void)m_cim.activateDocument(title); // a document the window shows exists
    });

    // Ctrl+G reaches the main window from whichever of its widgets has the keyboard.
    qApp->installEventFilter(this);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] { m_cim.tick(); });

    m_cim.setChangeHandler([this] { refresh(); });
    refresh();
}

CimMainWindow::~CimMainWindow()
{
    m_cim.setChangeHandler(nullptr);
    qApp->removeEventFilter(this);
}

QPushButton *CimMainWindow::ribbonButton(const QString &text)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(text);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void CimMainWindow::startTicking(int milliseconds)
{
    m_timer->start(milliseconds);
}

// ---- keys ----

QWidget *CimMainWindow::keyTarget() const
{
    const auto &dialogs = m_cim.dialogs();
    if (!dialogs.empty()) {
        if (QDialog *d = dialogWidget(dialogs.back().id))
            return d->focusWidget() ? d->focusWidget() : d;
        return nullptr;
    }
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == this)
        return focus;
    return focusWidget() ? focusWidget() : const_cast<CimMainWindow *>(this);
}

void CimMainWindow::deliverKeys(const std::vector<KeyEvent> &keys)
{
    for (const KeyEvent &key : keys) {
        if (m_cim.hasExited())
            return;
        QtKeyEvents::deliver(keyTarget(), key);
    }
}

bool CimMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this && m_cim.dialogs().empty()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_G && (key->modifiers() & Qt::ControlModifier) &&
            !(key->modifiers() & Qt::AltModifier)) {
            m_cim.openGoDialog();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- window state ----

void CimMainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || m_refreshing || m_cim.hasExited())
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
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    do {
        m_refreshAgain = false;
        if (m_cim.hasExited()) {
            for (auto &[id, dialog] : m_dialogs)
                if (dialog)
                    dialog->deleteLater();
            m_dialogs.clear();
            m_timer->stop();
            hide();
            if (!m_finished) {
                m_finished = true;
                emit finished();
            }
            break;
        }
        setWindowTitle(q(m_cim.mainTitle()));
        const auto connection = m_cim.connection();
        m_connect->setText(connection == CimSimulator::Connection::Online
                               ? QStringLiteral("Disconnect")
                               : QStringLiteral("Connect"));
        m_connect->setEnabled(connection != CimSimulator::Connection::Connecting);
        m_leaveAction->setVisible(m_cim.area().has_value());
        m_status->setText(q(m_cim.statusText()));
        statusBar()->showMessage(q(m_cim.statusBarText()));
        syncDocuments();
        syncDialogs();
        syncWindowState();
    } while (m_refreshAgain);
    m_refreshing = false;
}

void CimMainWindow::syncWindowState()
{
    if (!isVisible())
        return;
    const bool minimized = windowState() & Qt::WindowMinimized;
    if (m_cim.minimized() && !minimized)
        showMinimized();
    else if (!m_cim.minimized() && minimized)
        m_cim.maximized() ? showMaximized() : showNormal();
}

void CimMainWindow::syncDocuments()
{
    const auto &documents = m_cim.documents();
    for (auto it = m_documents.begin(); it != m_documents.end();) {
        const bool open =
            std::any_of(documents.begin(), documents.end(),
                        [&](const CimSimulator::Document &d) { return d.title == it->first; });
        if (open && it->second) {
            ++it;
            continue;
        }
        if (auto *w = static_cast<DocumentWindow *>(it->second.data())) {
            w->allowClose = true;
            m_mdi->removeSubWindow(w);
            w->deleteLater();
        }
        it = m_documents.erase(it);
    }
    for (auto d = documents.rbegin(); d != documents.rend(); ++d) {
        if (m_documents.count(d->title))
            continue;
        auto *w = new DocumentWindow;
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        auto *body = new QPlainTextEdit(documentText(*d));
        body->setReadOnly(true);
        w->setWidget(body);
        w->setWindowTitle(q(d->title));
        w->setObjectName(q(d->title));
        const std::string title = d->title;
        w->onCloseRequest = [this, title] {
            (void)m_cim.closeDocument(title);
        }; // shown, so it exists
        m_mdi->addSubWindow(w);
        w->show();
        m_documents[title] = w;
    }
    if (!documents.empty()) {
        QMdiSubWindow *top = m_documents[documents.front().title];
        if (top && m_mdi->activeSubWindow() != top)
            m_mdi->setActiveSubWindow(top);
    }
}

void CimMainWindow::syncDialogs()
{
    const auto &dialogs = m_cim.dialogs();
    for (auto it = m_dialogs.begin(); it != m_dialogs.end();) {
        const bool open =
            std::any_of(dialogs.begin(), dialogs.end(),
                        [&](const CimSimulator::Dialog &d) { return d.id == it->first; });
        if (open && it->second) {
            ++it;
            continue;
        }
        if (it->second) {
            it->second->disconnect(this);
            it->second->hide();
            it->second->deleteLater();
        }
        it = m_dialogs.erase(it);
    }
    for (const CimSimulator::Dialog &d : dialogs)
        if (!m_dialogs.count(d.id))
            m_dialogs[d.id] = makeDialog(d.id);
    // The latest dialog has the keyboard; it is raised once, when it becomes the latest.
    const int topId = dialogs.empty() ? 0 : dialogs.back().id;
    if (topId != m_topDialog) {
        m_topDialog = topId;
        if (QDialog *top = dialogWidget(topId)) {
            top->raise();
            top->activateWindow();
        }
    }
}

QDialog *CimMainWindow::makeDialog(int id)
{
    const CimSimulator::Dialog *shown = nullptr;
    for (const CimSimulator::Dialog &d : m_cim.dialogs())
        if (d.id == id)
            shown = &d;
    if (!shown)
        return nullptr;

    auto *dialog = new QDialog(this);
    dialog->setWindowTitle(q(shown->title));
    dialog->setObjectName(QStringLiteral("Dialog%1").arg(id));
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    const bool isGo = shown->kind == CimSimulator::Dialog::Kind::Go;
    auto *buttons = new QDialogButtonBox(
        isGo ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok, dialog);
    QWidget *focus = buttons->button(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    if (isGo) {
        layout->addWidget(new QLabel(QStringLiteral("Service:"), dialog));
        auto *field = new QLineEdit(q(shown->text), dialog);
        field->setObjectName(QStringLiteral("GoField"));
        field->setMaxLength(static_cast<int>(CimScript::MaxArgument));
        layout->addWidget(field);
        connect(field, &QLineEdit::textEdited, this,
                [this, id](const QString &text) { m_cim.setDialogText(id, text.toStdString()); });
        focus = field;
    } else if (!shown->text.empty()) {
        layout->addWidget(new QLabel(q(shown->text), dialog));
    }
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QDialog::accepted, this, [this, id] { m_cim.confirmDialog(id); });
    connect(dialog, &QDialog::rejected, this, [this, id] { m_cim.cancelDialog(id); });
    dialog->show();
    focus->setFocus();
    return dialog;
}

QDialog *CimMainWindow::dialogWidget(int id) const
{
    auto it = m_dialogs.find(id);
    return it == m_dialogs.end() ? nullptr : it->second.data();
}

QMdiSubWindow *CimMainWindow::documentWidget(const std::string &title) const
{
    auto it = m_documents.find(title);
    return it == m_documents.end() ? nullptr : it->second.data();
}

} // namespace tollmark
