// QtScreen: QScreen, override cursors and QClipboard behind the Screen interface.
#include "ui/QtScreen.h"

#include "ui/ClassicLook.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QScreen>

namespace tollmark {

// Reaches the screen, the pointer and the clipboard through QGuiApplication's static calls, so the
// clipboard methods need a living application. The object's only state is the last pointer number
// and a flag for its own entry on Qt's override cursor stack. SetMousePointer keeps at most one
// such entry, and the destructor takes it off if the application still exists.
QtScreen::~QtScreen()
{
    if (m_overriding && QGuiApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}

int QtScreen::WidthTwips()
{
    // Without a primary screen the width is 0, so callers must not divide by it unchecked.
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screenTwips().fromPixels(screen->geometry().width()) : 0;
}

int QtScreen::HeightTwips()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screenTwips().fromPixels(screen->geometry().height()) : 0;
}

void QtScreen::SetMousePointer(int pointer)
{
    // Stored before the switch, so MousePointer() also gives back a number that has no shape here.
    m_pointer = pointer;
    Qt::CursorShape shape;
    switch (pointer) {
    case 1:
        shape = Qt::ArrowCursor;
        break;
    case 2:
        shape = Qt::CrossCursor;
        break;
    case 3:
        shape = Qt::IBeamCursor;
        break;
    case POINTER_HOURGLASS:
        shape = Qt::WaitCursor;
        break;
    default:
        // 0 and unknown numbers: each window's own pointer.
        if (m_overriding)
            QGuiApplication::restoreOverrideCursor();
        m_overriding = false;
        return;
    }
    // One override at a time, so a single 0 always restores the default.
    if (m_overriding)
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    else
        QGuiApplication::setOverrideCursor(QCursor(shape));
    m_overriding = true;
}

void QtScreen::SetClipboardText(const std::string &text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::string QtScreen::ClipboardText()
{
    return QGuiApplication::clipboard()->text().toStdString();
}

} // namespace tollmark
