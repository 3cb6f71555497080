// QtDialogs: QMessageBox, QInputDialog and CMDialog behind the Dialogs interface.
#include "ui/QtDialogs.h"

#include "ui/BoxOwner.h"
#include "ui/CMDialog.h"
#include "ui/ClassicBox.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace tollmark {

namespace {
// QMessageBox sizes itself when shown and takes no minimum width; a spacer in its grid does.
void fitMessageBoxToTitle(QMessageBox &box)
{
    // The spacer takes a new last row across all columns and cannot shrink below the title's
    // width. If the layout is no grid, the box keeps its own size.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(
            new QSpacerItem(titleFitWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
            grid->rowCount(), 0, 1, grid->columnCount());
}

QString titleOrApplication(const std::string &title)
{
    return QString::fromStdString(title.empty() ? std::string(ApplicationTitle) : title);
}
} // namespace

// The low four bits hold the button code and iconFor reads the next three: style 33 (0x21) gives
// 1, OK and Cancel, here and 32, the question icon, there.
QMessageBox::StandardButtons QtDialogs::buttonsFor(int style)
{
    if ((style & 0x0F) == MB_OKCANCEL)
        return QMessageBox::Ok | QMessageBox::Cancel;
    return QMessageBox::Ok;
}

QMessageBox::Icon QtDialogs::iconFor(int style)
{
    // All three bits are compared together, since 48 is 16 and 32 combined; a value without a
    // case, 0 included, shows no icon.
    switch (style & 0x70) {
    case MB_ICONSTOP:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int QtDialogs::MsgBox(const std::string &text, int style, const std::string &title)
{
    ClassicBox<QMessageBox> box(boxOwner());
    box.setObjectName(QStringLiteral("MsgBox"));
    placeBoxAboveTopBand(box);
    box.setWindowTitle(titleOrApplication(title));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    box.setIcon(iconFor(style));
    const QMessageBox::StandardButtons buttons = buttonsFor(style);
    box.setStandardButtons(buttons);
    box.setDefaultButton(QMessageBox::Ok);
    // Named explicitly so that Esc works in both forms of the box: it answers Cancel where that
    // button exists, else OK.
    box.setEscapeButton(buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                                                              : QMessageBox::Ok);
    // Comes after title, text, icon and buttons, so that the width is taken from the titled box
    // and the spacer joins the grid they have filled.
    fitMessageBoxToTitle(box);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // The clicked button may be null, so OK must be matched positively. Anything else counts as OK
    // in a box with OK alone, and as Cancel otherwise.
    if (clicked && clicked == box.button(QMessageBox::Ok))
        return IDOK;
    if (!buttons.testFlag(QMessageBox::Cancel))
        return IDOK;
    return IDCANCEL;
}

// Cancelling returns an empty string, which a caller cannot tell from an empty answer that was
// accepted.
std::string QtDialogs::InputBox(const std::string &prompt, const std::string &title,
                                const std::string &defaultAnswer)
{
    ClassicBox<QInputDialog> dialog(boxOwner());
    dialog.setObjectName(QStringLiteral("InputBox"));
    placeBoxAboveTopBand(dialog);
    dialog.setWindowTitle(titleOrApplication(title));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(QString::fromStdString(prompt));
    dialog.setTextValue(QString::fromStdString(defaultAnswer));
    // QInputDialog has no setter for its label's text format, so the label is found as a child,
    // after setLabelText has made it. Left at the default, a prompt that looks like markup would
    // be rendered as such.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    dialog.setMinimumWidth(qMax(dialog.minimumWidth(), titleFitWidth(dialog)));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue().toStdString();
}

// Does its best and reports nothing: without a session bus it returns, and a failed call goes
// unnoticed.
void QtDialogs::Notify(const std::string &text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // D-Bus matches arguments by type, so the 0u below must stay unsigned and the -1 a signed int,
    // or the service would see a different signature.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Application, no notification to replace, no icon, summary, body, no actions, no hints,
    // the server's own time to show it.
    call << QStringLiteral("Tollmark") << 0u << QString() << QString::fromUtf8(ApplicationTitle)
         << QString::fromStdString(text) << QStringList() << QVariantMap() << -1;
    // Without waiting for an answer: the box beside it is what the program waits on.
    bus.call(call, QDBus::NoBlock);
}

Dialogs::FileAnswer QtDialogs::ShowOpen(const FileRequest &request)
{
    return runFile(request, false);
}
Dialogs::FileAnswer QtDialogs::ShowSave(const FileRequest &request)
{
    return runFile(request, true);
}

// Serves both file dialogs; `save` only chooses which one is shown.
Dialogs::FileAnswer QtDialogs::runFile(const FileRequest &request, bool save)
{
    CMDialog dialog;
    dialog.dialogTitle = request.title;
    dialog.defaultExt = request.defaultExtension;
    dialog.fileName = request.fileName;
    dialog.filter = request.filter;
    dialog.initDir = request.initialDirectory;
    dialog.cancelError = true;
    const Status status = save ? dialog.showSave() : dialog.showOpen();
    FileAnswer answer;
    // A failed status and a cancelled dialog both come back as cancelled, so callers have one case
    // to handle.
    answer.cancelled = !status.ok() || dialog.wasCancelled();
    // The dialog's fileName began as the requested name, so it is copied only after a real choice;
    // otherwise the suggestion would pass for an answer.
    if (!answer.cancelled)
        answer.path = dialog.fileName;
    return answer;
}

} // namespace tollmark
