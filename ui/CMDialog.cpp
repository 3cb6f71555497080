// CMDialog: the file dialog on QFileDialog and the translation of classic filters.
#include "ui/CMDialog.h"

#include "common/Text.h"
#include "ui/BoxOwner.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <vector>

namespace tollmark {

namespace {
// Empty parts are kept, so "a||b" gives "a", "" and "b", and n bars always give n + 1 parts.
// qtFilter() relies on this: it pairs descriptions and patterns by position.
std::vector<std::string> splitBars(const std::string &text)
{
    std::vector<std::string> parts;
    std::string part;
    for (char ch : text) {
        if (ch == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += ch;
        }
    }
    parts.push_back(part);
    return parts;
}

} // namespace

CMDialog::CMDialog(QObject *parent) : QObject(parent) {}

// Takes the parts two at a time: "Logs(*.lg4)|*.lg4;*.txt" becomes "Logs (*.lg4 *.txt)".
std::string CMDialog::qtFilter(const std::string &classicFilter)
{
    if (classicFilter.empty())
        return {};
    const std::vector<std::string> parts = splitBars(classicFilter);
    std::string out;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        std::string description = parts[i];
        // A last description without a partner serves as its own pattern: "*.txt" alone becomes
        // "*.txt (*.txt)".
        std::string patterns = i + 1 < parts.size() ? parts[i + 1] : parts[i];
        for (char &ch : patterns)
            if (ch == ';')
                ch = ' ';
        patterns = trimmed(patterns);
        // A blank pattern shows every file.
        if (patterns.empty())
            patterns.assign(1, '*');
        // "Logfiles(*.lg4)" shows its patterns itself; Qt adds them again, so drop them here.
        const auto open = description.rfind('(');
        // Only parentheses that close the description are cut, so "Logs (old) files" stays whole.
        // A found "(" also means that back() has a character to read.
        if (open != std::string::npos && description.back() == ')')
            description.erase(open);
        description = trimmed(description);
        // Nothing is left of a description such as "(*.txt)"; the patterns then name the entry.
        if (description.empty())
            description = patterns;
        if (!out.empty())
            out += ";;";
        out += description + " (" + patterns + ")";
    }
    return out;
}

std::string CMDialog::qtDefaultSuffix(const std::string &defaultExt)
{
    std::string suffix = defaultExt;
    while (!suffix.empty() && suffix.front() == '.')
        suffix.erase(suffix.begin());
    return suffix;
}

Status CMDialog::showOpen()
{
    return run(false);
}
Status CMDialog::showSave()
{
    return run(true);
}

Status CMDialog::run(bool save)
{
    // Reset on each run, so that an earlier Cancel does not show in wasCancelled() after a file
    // was chosen.
    m_cancelled = false;
    QFileDialog dialog(boxOwner(), QString::fromStdString(dialogTitle));
    dialog.setObjectName(QStringLiteral("CMDialog"));
    placeBoxAboveTopBand(dialog);
    // The Qt dialog, not the desktop's, so every platform (and a test) sees the same dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!save && (flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                            : QFileDialog::AnyFile);
    // Qt's option is the negative of the classic flag: it is on when the prompt was not asked for.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(flags & OFN_OVERWRITEPROMPT));
    const QString filters = QString::fromStdString(qtFilter(filter));
    if (!filters.isEmpty()) {
        const QStringList list = filters.split(QStringLiteral(";;"));
        dialog.setNameFilters(list);
        // From 1-based to Qt's list; an index outside the list, such as 0, selects nothing and
        // leaves the dialog's own choice.
        const int i = filterIndex - 1;
        if (i >= 0 && i < list.size())
            dialog.selectNameFilter(list.at(i));
    }
    dialog.setDefaultSuffix(QString::fromStdString(qtDefaultSuffix(defaultExt)));
    const QString initial = QString::fromStdString(fileName);
    QString dir = QString::fromStdString(initDir);
    if (dir.isEmpty()) {
        const QFileInfo info(initial);
        // A bare name such as "a.lg4" has the path ".", which counts as no folder; "logs/a.lg4"
        // opens in "logs". A set initDir goes before both.
        dir = initial.isEmpty() || info.path() == QStringLiteral(".") ? QDir::currentPath()
                                                                      : info.path();
    }
    dialog.setDirectory(dir);
    // Only the last part of the name is used, so it is looked up in the folder set just above.
    if (!initial.isEmpty())
        dialog.selectFile(QFileInfo(initial).fileName());

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        // fileName keeps its initial value here. Without cancelError the answer is a success, so
        // the caller must ask wasCancelled() before using the name.
        m_cancelled = true;
        if (cancelError)
            return Status::failure(CancelMessage);
        return Status::success();
    }
    // Replaces the initial name, so the next run starts from this path unless the caller sets
    // another.
    fileName = QDir::toNativeSeparators(dialog.selectedFiles().constFirst()).toStdString();
    return Status::success();
}

} // namespace tollmark
