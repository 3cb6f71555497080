// Tests of the message box, the input box and the common file dialog on Qt.
#include "ModalDriver.h"
#include "QtTestApp.h"
#include "ui/CMDialog.h"
#include "ui/QtDialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace tollmark;

// A classic filter is a run of description|pattern pairs. The Qt form puts the pattern in brackets
// after the description, turns ";" inside a pattern into a space and joins the pairs with ";;".
// The functions are static and work on strings, so no Qt application is started here.
TEST(CMDialog, TranslatesClassicFiltersToQt)
{
    struct Case
    {
        const char *classic;
        const char *qt;
    };
    // A pattern already named in the description is not repeated: "text(*.txt)|*.txt" gives "text
    // (*.txt)", not two brackets. A description with an empty pattern matches everything, "(*)",
    // and an empty filter stays empty.
    const Case cases[] = {
        {"Logfiles(*.lg4)|*.lg4", "Logfiles (*.lg4)"},
        {"text(*.txt)|*.txt", "text (*.txt)"},
        {"Logfiles(*.lg4)|*.lg4|text(*.txt)|*.txt", "Logfiles (*.lg4);;text (*.txt)"},
        {"All Files|*.*", "All Files (*.*)"},
        {"Pictures (*.bmp;*.ico)|*.bmp;*.ico", "Pictures (*.bmp *.ico)"},
        {"Odd|", "Odd (*)"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CMDialog::qtFilter(c.classic), c.qt) << c.classic;
    // The suffix comes out without its dot, whether or not it was given with one.
    EXPECT_EQ(CMDialog::qtDefaultSuffix(".lg4"), "lg4");
    EXPECT_EQ(CMDialog::qtDefaultSuffix("txt"), "txt");
}

TEST(CMDialog, CancelIsAnErrorWhenAskedFor)
{
    qtTestApp();
    CMDialog dialog;
    dialog.dialogTitle = "See Logs";
    dialog.filter = "Logfiles(*.lg4)|*.lg4";
    dialog.fileName = "*.lg4";
    dialog.cancelError = true;
    QString seenTitle;
    QStringList seenFilters;
    // Set before showOpen(), which does not return until the dialog is closed; the handler itself
    // must close it or the test would hang.
    whenModalShown([&](QWidget *w) {
        auto *fd = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(fd, nullptr);
        seenTitle = fd->windowTitle();
        seenFilters = fd->nameFilters();
        fd->reject();
    });
    const Status s = dialog.showOpen();
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(), CMDialog::CancelMessage);
    EXPECT_TRUE(dialog.wasCancelled());
    // Cancelling leaves the proposed name as it was.
    EXPECT_EQ(dialog.fileName, "*.lg4");
    EXPECT_EQ(seenTitle, "See Logs");
    EXPECT_EQ(seenFilters, QStringList{"Logfiles (*.lg4)"});

    // Without cancelError a cancel counts as success, so wasCancelled() is the only way left to
    // tell it from a chosen file.
    dialog.cancelError = false;
    whenModalShown([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_TRUE(dialog.showOpen().ok());
    EXPECT_TRUE(dialog.wasCancelled());
}

TEST(CMDialog, SaveAsGivesTheChosenPathWithTheDefaultExtension)
{
    qtTestApp();
    QTemporaryDir dir;
    // The expected path is built from this directory, so the test stops if it could not be made.
    // Being new and empty, it holds no "export.txt" that could bring up an overwrite question.
    ASSERT_TRUE(dir.isValid());
    CMDialog dialog;
    dialog.dialogTitle = "Log >>Text";
    dialog.defaultExt = "txt";
    dialog.filter = "text(*.txt)|*.txt";
    dialog.initDir = dir.path().toStdString();
    dialog.fileName = "export";
    dialog.cancelError = true;
    // accept() is protected in QFileDialog but public in QDialog, hence the cast; being virtual,
    // the file dialog's own version still runs.
    whenModalShown([](QWidget *w) {
        auto *fd = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(fd, nullptr);
        // As a user pressing Save with the proposed name.
        static_cast<QDialog *>(fd)->accept();
    });
    const Status s = dialog.showSave();
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_FALSE(dialog.wasCancelled());
    EXPECT_EQ(dialog.fileName, QDir(dir.path()).filePath("export.txt").toStdString());
}

namespace {
// Copies of the box's properties, taken while it is open so that they can be checked after MsgBox
// has returned.
struct BoxSeen
{
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    // Starts as a value other than the expected PlainText, so a box that was never inspected
    // cannot pass.
    Qt::TextFormat format = Qt::AutoText;
};

// Shows a box through QtDialogs, notes what it shows and answers with `answer` (a standard
// button, or Esc when NoButton).
int showAndAnswer(const std::string &text, int style, const std::string &title,
                  QMessageBox::StandardButton answer, BoxSeen &seen)
{
    // Runs inside the MsgBox call below, so the reference to `seen` is still valid.
    whenModalShown([&seen, answer](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        seen.buttons = box->standardButtons();
        seen.icon = box->icon();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.format = box->textFormat();
        if (answer == QMessageBox::NoButton)
            box->reject(); // Esc
        else
            box->button(answer)->click();
    });
    QtDialogs dialogs;
    return dialogs.MsgBox(text, style, title);
}
} // namespace

TEST(QtDialogs, MessageBoxStyleCodesGiveButtonsIconsAndAnswers)
{
    qtTestApp();
    using B = QMessageBox;
    struct Case
    {
        int style;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        // Must be one of the row's `buttons`, or NoButton for Esc; button() gives null for a
        // button the box lacks.
        QMessageBox::StandardButton press;
        int answer;
    };
    // A style is a button code plus an icon code: 17 is 16 (critical) + 1 (OK and Cancel), 49 is
    // 48 (warning) + 1. Esc answers IDOK when OK is the only button, but IDCANCEL when there is a
    // Cancel.
    const Case cases[] = {
        {0, B::Ok, B::NoIcon, B::Ok, IDOK},
        {0, B::Ok, B::NoIcon, B::NoButton, IDOK},
        {1, B::Ok | B::Cancel, B::NoIcon, B::Cancel, IDCANCEL},
        {1, B::Ok | B::Cancel, B::NoIcon, B::NoButton, IDCANCEL},
        {16, B::Ok, B::Critical, B::Ok, IDOK},
        {17, B::Ok | B::Cancel, B::Critical, B::Ok, IDOK},
        {17, B::Ok | B::Cancel, B::Critical, B::Cancel, IDCANCEL},
        {32, B::Ok, B::Question, B::Ok, IDOK},
        {48, B::Ok, B::Warning, B::Ok, IDOK},
        {49, B::Ok | B::Cancel, B::Warning, B::Cancel, IDCANCEL},
        {64, B::Ok, B::Information, B::Ok, IDOK},
    };
    for (const Case &c : cases) {
        // Fresh for each row, so nothing seen in one box can satisfy the next.
        BoxSeen seen;
        const int answer =
            showAndAnswer("Meter Maximum has been reached", c.style, "", c.press, seen);
        EXPECT_EQ(answer, c.answer) << "style " << c.style;
        EXPECT_EQ(seen.buttons, c.buttons) << "style " << c.style;
        EXPECT_EQ(seen.icon, c.icon) << "style " << c.style;
        // An empty title is replaced by the program's name.
        EXPECT_EQ(seen.title, "Tollmark4") << "style " << c.style;
    }
}

TEST(QtDialogs, MessageTextIsPlainWithItsTitle)
{
    qtTestApp();
    BoxSeen seen;
    // Tags, trailing spaces and the line break must all arrive unchanged; as plain text the tags
    // are displayed, not interpreted.
    const std::string text = "<b>Comp Forum</b>                \nDeletion Permanent ";
    EXPECT_EQ(showAndAnswer(text, 17, " Delete?", QMessageBox::Ok, seen), IDOK);
    EXPECT_EQ(seen.title, " Delete?");
    EXPECT_EQ(seen.text.toStdString(), text);
    EXPECT_EQ(seen.format, Qt::PlainText);
}

TEST(QtDialogs, InputBoxGivesTheAnswerOrEmptyOnCancel)
{
    qtTestApp();
    QtDialogs dialogs;
    QString label, prefilled, title;
    whenModalShown([&](QWidget *w) {
        auto *box = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(box, nullptr);
        label = box->labelText();
        // Read before setTextValue() overwrites the proposed default.
        prefilled = box->textValue();
        title = box->windowTitle();
        box->setTextValue("C:\\CSERVE\\WINCIM");
        box->accept();
    });
    EXPECT_EQ(dialogs.InputBox("Where is Wincim?", "Directory", "C:\\CSERVE"),
              "C:\\CSERVE\\WINCIM");
    EXPECT_EQ(label, "Where is Wincim?");
    EXPECT_EQ(prefilled, "C:\\CSERVE");
    EXPECT_EQ(title, "Directory");

    whenModalShown([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    // Cancel gives the empty string, not the prefilled default.
    EXPECT_EQ(dialogs.InputBox("Where is Wincim?", "", "C:\\CSERVE"), "");
}

TEST(QtDialogs, FileDialogsAnswerCancelledOrThePath)
{
    qtTestApp();
    QtDialogs dialogs;
    // Filled by position, so the order of the members of FileRequest matters here.
    Dialogs::FileRequest request{"See Logs", ".lg4", "*.lg4", "Logfiles(*.lg4)|*.lg4"};
    whenModalShown([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    const Dialogs::FileAnswer answer = dialogs.ShowOpen(request);
    EXPECT_TRUE(answer.cancelled);
    // The path is empty after a cancel, although "*.lg4" was proposed; CMDialog's fileName keeps
    // its proposal instead.
    EXPECT_EQ(answer.path, "");
}
