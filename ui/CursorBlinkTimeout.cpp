// CursorBlinkTimeout: the flash time set to none after a stretch without input, and back on input.
#include "ui/CursorBlinkTimeout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace tollmark {

// Stops the text cursor's blinking when a single-shot timer runs out and restores it on the next
// key, click or input method event, seen through a filter on the whole application. The style
// hints' flash time is itself the state: 0 means stopped. The application object must exist first,
// since its flash time is read here.
CursorBlinkTimeout::CursorBlinkTimeout(std::chrono::milliseconds timeout)
    : m_flashTime(QGuiApplication::styleHints()->cursorFlashTime())
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(timeout);
    QObject::connect(&m_timer, &QTimer::timeout,
                     [] { QGuiApplication::styleHints()->setCursorFlashTime(0); });
    QGuiApplication::instance()->installEventFilter(this);
    m_timer.start();
}

CursorBlinkTimeout::~CursorBlinkTimeout()
{
    if (!blinking())
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

bool CursorBlinkTimeout::blinking() const
{
    return QGuiApplication::styleHints()->cursorFlashTime() != 0;
}

bool CursorBlinkTimeout::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
        if (!blinking() && m_flashTime != 0)
            QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
        // Starting a running timer begins its full interval again.
        m_timer.start();
        break;
    default:
        break;
    }
    // Events are only watched, so they still reach their receivers.
    return false;
}

} // namespace tollmark
