// Dialogs: message box, input box and the open and save file dialogs.
#pragma once

#include <string>

namespace tollmark {

// Message-box style codes: buttons plus icon (17 is OK and Cancel with the stop icon).
enum : int
{
    MB_OK = 0,
    MB_OKCANCEL = 1,
    MB_ICONSTOP = 16,
    MB_ICONQUESTION = 32,
    MB_ICONEXCLAMATION = 48,
    MB_ICONINFORMATION = 64,
};
// Message-box answers.
enum : int
{
    IDOK = 1,
    IDCANCEL = 2
};

// The application title, the title of every message box that names no other.
inline constexpr const char *ApplicationTitle = "Tollmark4";

class Dialogs
{
public:
    struct FileRequest
    {
        std::string title;
        std::string defaultExtension; // ".lg4"
        std::string fileName;         // initial name
        std::string filter;           // "Logfiles(*.lg4)|*.lg4"
        // Where the dialog opens; empty: the folder of `fileName`, else the current directory.
        std::string initialDirectory = {};
    };
    struct FileAnswer
    {
        bool cancelled = true;
        std::string path; // the chosen path when not cancelled
    };

    virtual ~Dialogs() = default;
    // Shows `text` modally and returns IDOK or IDCANCEL (closing the box counts as Cancel where
    // there is a Cancel button, else as OK).
    virtual int MsgBox(const std::string &text, int style, const std::string &title) = 0;
    // Returns the answer, or an empty text when cancelled.
    virtual std::string InputBox(const std::string &prompt, const std::string &title,
                                 const std::string &defaultAnswer) = 0;
    // The classic dialogs without further options: Open accepts a name that does not exist yet,
    // Save As asks no question about a name that exists; the caller decides what either means.
    virtual FileAnswer ShowOpen(const FileRequest &request) = 0;
    virtual FileAnswer ShowSave(const FileRequest &request) = 0;
    // Tells `text` beside the program's windows as well, where the desktop has a way to (a
    // notification for a user working in another program); returns at once, and nothing is
    // shown where there is none.
    virtual void Notify(const std::string &text) = 0;
};

} // namespace tollmark
