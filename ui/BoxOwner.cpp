// BoxOwner: choosing the owner of a box among the program's windows.
#include "ui/BoxOwner.h"

#include "ui/ClassicLook.h"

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
    // The caption bar the box draws (ClassicBox): the title in the classic bold face, with room
    // on either side of it.
    QFont bold = classicFont();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 2 * classicBorderPixels(true) +
           2 * ClassicCaptionPixels;
}

} // namespace tollmark
