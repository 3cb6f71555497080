// QtDialogs: the message box, input box and file dialogs of the Dialogs interface on Qt.
#pragma once

#include "platform/Dialogs.h"

#include <QMessageBox>

namespace tollmark {

// Message boxes take the classic style codes (buttons 0 OK or 1 OK and Cancel, plus the icon 16,
// 32, 48 or 64) and answer IDOK or IDCANCEL; Esc and closing the box answer Cancel where there is
// one, else OK. Texts are shown as plain text, never as markup. An empty title shows the
// application title.
class QtDialogs : public Dialogs
{
public:
    int MsgBox(const std::string &text, int style, const std::string &title) override;
    std::string InputBox(const std::string &prompt, const std::string &title,
                         const std::string &defaultAnswer) override;
    FileAnswer ShowOpen(const FileRequest &request) override;
    FileAnswer ShowSave(const FileRequest &request) override;
    // A desktop notification through the freedesktop notification service on the session's
    // D-Bus, titled with the application title; nothing where the session has no bus.
    void Notify(const std::string &text) override;

    // The parts of a style code; button codes other than 0 and 1 show OK alone.
    static QMessageBox::StandardButtons buttonsFor(int style);
    static QMessageBox::Icon iconFor(int style);

private:
    FileAnswer runFile(const FileRequest &request, bool save);
};

} // namespace tollmark
