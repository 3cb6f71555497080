// CimMainWindow: the window a person uses to drive the simulated client.
#pragma once

#include "platform/KeyNotation.h"
#include "tools/wincim/CimSimulator.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QTimer;
class QToolBar;

namespace tollmark {

// Shows what the state machine publishes and turns clicks, menu commands and keys into its
// actions: Connect/Disconnect, Leave, Mail, Forums, News, Go and Terminal on the ribbon, the
// topmost documents in an MDI area, the GO dialog and message boxes as Qt dialogs. The state
// machine stays the one source of truth: each document and dialog widget follows the change the
// state machine reports for it, and refresh() brings the rest in line after every change, in a time
// that does not grow with the number of documents.
class CimMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit CimMainWindow(CimSimulator &cim, QWidget *parent = nullptr);
    ~CimMainWindow() override;

    // Keystrokes from the desktop, one batch: the client comes to the front, as the desktop made
    // it the active program, and each key goes as a Qt key event to the widget that has the
    // keyboard at that moment (the latest dialog's focus widget, else the main window's).
    void deliverKeys(const std::vector<KeyEvent> &keys);
    QWidget *keyTarget() const;
    // Raises and activates the window on the screen, and the latest dialog above it, when the
    // desktop has activated the client; a minimised window stays minimised.
    void bringToFront();
    // Brings the widgets in line with the state machine; runs after each of its changes.
    void refresh();
    // Ticks the state machine every `milliseconds` (100 by default), and at once again while
    // more of its events are due, after the events waiting here have been handled.
    void startTicking(int milliseconds = 100);

    // The document area shows the topmost documents with windows of their own; the others are
    // on the desktop all the same and come into view as the ones above them close. A person
    // reads a few documents at a time, and a script may open thousands.
    static constexpr std::size_t ShownDocuments = 48;

    // The Qt widgets standing for the state machine's dialogs and documents, for tests.
    QDialog *dialogWidget(int id) const;
    QMdiSubWindow *documentWidget(const std::string &title) const;
    QPushButton *connectionButton() const { return m_connect; }
    QPushButton *leaveButton() const { return m_leave; }
    // The ribbon's buttons top first, tool buttons included.
    std::vector<QPushButton *> ribbonButtons() const;

signals:
    // The client has ended (exit action, File > Exit, window closed).
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void tickNow();
    void documentChanged(CimSimulator::Change change, const CimSimulator::Document &document);
    void dialogChanged(CimSimulator::Change change, const CimSimulator::Dialog &dialog);
    void syncDocuments();
    void syncTopDocument();
    void syncTopDialog();
    void syncRibbon();
    void syncWindowState();
    QDialog *makeDialog(const CimSimulator::Dialog &dialog);
    QPushButton *ribbonButton(const QString &text);

    CimSimulator &m_cim;
    int m_syncing = 0; // while the widgets follow the state machine, their signals are its echo
    bool m_ticking = false;
    bool m_refreshAfterTick = false;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    bool m_finished = false;
    int m_topDialog = 0;

    QToolBar *m_ribbon = nullptr;
    QPushButton *m_connect = nullptr;
    QAction *m_connectAction = nullptr;
    QPushButton *m_leave = nullptr;
    QAction *m_leaveAction = nullptr;
    std::vector<std::pair<QPushButton *, std::string>> m_buttons; // Mail to Terminal
    std::vector<QAction *> m_tools;                               // top first
    QAction *m_capitals = nullptr;
    QLabel *m_status = nullptr;
    QMdiArea *m_mdi = nullptr;
    QIcon m_documentIcon;
    QTimer *m_timer = nullptr;
    QTimer *m_soon = nullptr;
    std::map<int, QPointer<QDialog>> m_dialogs;
    std::unordered_map<int, QPointer<QMdiSubWindow>> m_documents;
};

} // namespace tollmark
