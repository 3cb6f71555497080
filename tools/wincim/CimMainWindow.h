// CimMainWindow: the window a person uses to drive the simulated client.
#pragma once

#include "platform/KeyNotation.h"

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QTimer;

namespace tollmark {

class CimSimulator;

// Shows what the state machine publishes and turns clicks, menu commands and keys into its
// actions: Connect/Disconnect, Leave, Mail, Forums, News, Go and Terminal on the ribbon, the
// documents in an MDI area, the GO dialog and message boxes as Qt dialogs. The state machine stays
// the one source of truth; refresh() brings the widgets in line with it after every change.
class CimMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit CimMainWindow(CimSimulator &cim, QWidget *parent = nullptr);
    ~CimMainWindow() override;

    // Keystrokes from the desktop, one batch: each goes as a Qt key event to the widget that has
    // the keyboard at that moment (the latest dialog's focus widget, else the main window's).
    void deliverKeys(const std::vector<KeyEvent> &keys);
    QWidget *keyTarget() const;
    // Brings the widgets in line with the state machine; runs after each of its changes.
    void refresh();
    // Ticks the state machine every `milliseconds` (100 by default).
    void startTicking(int milliseconds = 100);

    // The Qt widgets standing for the state machine's dialogs and documents, for tests.
    QDialog *dialogWidget(int id) const;
    QMdiSubWindow *documentWidget(const std::string &title) const;
    QPushButton *connectionButton() const { return m_connect; }
    QPushButton *leaveButton() const { return m_leave; }

signals:
    // The client has ended (exit action, File > Exit, window closed).
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void syncDialogs();
    void syncDocuments();
    void syncWindowState();
    QDialog *makeDialog(int id);
    QPushButton *ribbonButton(const QString &text);

    CimSimulator &m_cim;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    bool m_finished = false;
    int m_topDialog = 0;

    QPushButton *m_connect = nullptr;
    QPushButton *m_leave = nullptr;
    QAction *m_leaveAction = nullptr;
    QLabel *m_status = nullptr;
    QMdiArea *m_mdi = nullptr;
    QTimer *m_timer = nullptr;
    std::map<int, QPointer<QDialog>> m_dialogs;
    std::map<std::string, QPointer<QMdiSubWindow>> m_documents;
};

} // namespace tollmark
