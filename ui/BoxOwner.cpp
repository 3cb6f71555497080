// BoxOwner: choosing the owner of a box among the program's windows.
#include "ui/BoxOwner.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QWidget>

namespace tollmark {

namespace {
bool shownOnTop(const QWidget *w)
{
    return w->isVisible() && !(w->windowState() & Qt::WindowMinimized) &&
           w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && !qobject_cast<const QDialog *>(w);
}
} // namespace

QWidget *boxOwner()
{
    QWidget *active = QApplication::activeWindow();
    if (active && active->isVisible() && !(active->windowState() & Qt::WindowMinimized))
        return active;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (shownOnTop(w))
            return w;
    return nullptr;
}

void placeBoxAboveTopBand(QWidget &box)
{
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w != &box && shownOnTop(w)) {
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            return;
        }
    }
}

int titleFitWidth(const QWidget &box)
{
    // A window manager's title bar holds the title in a bold face of about the system's size, an
    // icon and up to three buttons of about a caption's height each.
    QFont bold = box.font();
    bold.setBold(true);
    const int title = QFontMetrics(bold).horizontalAdvance(box.windowTitle());
    const int buttons = 4 * 24;
    return title + buttons + 24;
}

} // namespace tollmark
