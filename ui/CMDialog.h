// CMDialog: the common Open and Save As file dialog with the classic properties.
#pragma once

#include "common/Status.h"

#include <QObject>
#include <string>

class QFileDialog;

namespace tollmark {

// Set the properties, then call showOpen() or showSave(). With cancelError set (the way the log
// window uses it) Cancel answers a failure whose wasCancelled() is true; the caller handles it as
// the classic error 32755. On success fileName() is the chosen path.
class CMDialog : public QObject
{
    Q_OBJECT
public:
    static constexpr int CancelErrorNumber = 32755;
    static constexpr const char *CancelMessage = "Cancel was selected.";
    // Flags, as the classic dialog has them; without them Save As asks nothing about an existing
    // name and Open accepts a name that does not exist.
    static constexpr int OFN_OVERWRITEPROMPT = 0x2;
    static constexpr int OFN_FILEMUSTEXIST = 0x1000;

    explicit CMDialog(QObject *parent = nullptr);

    std::string dialogTitle;
    std::string defaultExt; // "lg4" or ".lg4"
    std::string fileName;   // the initial name, then the chosen path
    std::string filter;     // "Logfiles(*.lg4)|*.lg4|text(*.txt)|*.txt"
    int filterIndex = 1;    // 1-based
    std::string initDir;
    bool cancelError = false;
    int flags = 0;

    Status showOpen();
    Status showSave();
    // Whether the last showOpen/showSave ended by Cancel.
    bool wasCancelled() const { return m_cancelled; }

    // "Description(pattern)|pattern|..." as Qt writes it: "Description (pattern);;...". Patterns
    // separated by ";" become blank-separated; the description loses a pattern list of its own in
    // parentheses, which Qt would otherwise read as the patterns.
    static std::string qtFilter(const std::string &classicFilter);
    // The suffix Qt appends ("lg4") for a classic default extension ("lg4" or ".lg4").
    static std::string qtDefaultSuffix(const std::string &defaultExt);

private:
    Status run(bool save);

    bool m_cancelled = false;
};

} // namespace tollmark
