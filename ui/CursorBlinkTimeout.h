// CursorBlinkTimeout: text cursors that stop blinking once the user has left the keyboard alone.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace tollmark {

// A blinking cursor wakes the program twice a second for as long as a text box has the focus:
// behind an input box or a file dialog left open, that is all the program does. As Windows does
// (its caret stops after 5 s without input) and GNOME too (after 10 s), the cursor blinks for a
// while after the last key or click and then stays shown; the next key or click sets it blinking
// again. Lives as long as the application.
class CursorBlinkTimeout : public QObject
{
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{5000};

    explicit CursorBlinkTimeout(std::chrono::milliseconds timeout = DefaultTimeout);
    ~CursorBlinkTimeout() override;
    // Whether the cursors blink now.
    bool blinking() const;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override;

private:
    QTimer m_timer;
    int m_flashTime; // the desktop's own flash time, 0 when it wants no blinking at all
};

} // namespace tollmark
