// TextViewer: the window of write.exe, a text file shown read-only.
#pragma once

#include "common/Status.h"

#include <QWidget>

class QPlainTextEdit;

namespace tollmark {

// The file's name in the title, its text in a read-only pane in a fixed-pitch font, so the
// read-me's columns line up; Esc closes the window. A file that cannot be read is said so in the
// pane itself, so whoever started the viewer from another program still learns why.
class TextViewer : public QWidget
{
    Q_OBJECT
public:
    explicit TextViewer(QWidget *parent = nullptr);

    // Loads `path`; a failure names the file and the reason, and the pane shows that message.
    Status open(const QString &path);

    QPlainTextEdit *text() const { return m_text; }

    // The file's bytes as text: UTF-8, or Windows-1252 where they are no valid UTF-8. Line ends
    // CR LF and CR become line breaks.
    static QString decode(const QByteArray &bytes);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPlainTextEdit *m_text;
};

} // namespace tollmark
