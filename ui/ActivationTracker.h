// ActivationTracker: which of the program's windows was active last.
#pragma once

#include <QObject>
#include <QPointer>

namespace tollmark {

class Form;

// A window's Activate event means the user moved to it from another window of this program;
// coming back from another program to the window that was active last is no new activation.
// To tell the two apart the program keeps one of these for the whole run and every window joins
// it (Form::joinActivation); a window that joined none keeps its own, as a program of one window.
class ActivationTracker : public QObject
{
    Q_OBJECT
public:
    explicit ActivationTracker(QObject *parent = nullptr) : QObject(parent) {}

    // The window that was active last; null before any or once it was unloaded.
    Form *lastActive() const;

    // `form` became the active window of the system. Answers true when that is a new activation
    // of the program's windows, then `previous` is the window that was active before (or null).
    bool activated(Form &form, Form *&previous);
    // `form` was unloaded or goes; the next activation of any window counts again.
    void forget(const Form &form);

private:
    QPointer<Form> m_lastActive;
};

} // namespace tollmark
