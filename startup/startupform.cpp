// startupform: the controls and look of the start-up window.
#include "startup/startupform.h"

#include "ui/ClassicLook.h"

#include <QPushButton>

namespace tollmark {

// Builds a fixed-size white window whose only control, the OK button, stays hidden until other
// code shows it.
startupform::startupform(QWidget *parent)
    : Form(QStringLiteral("startupform"), Border::FixedDouble, parent)
{
    setCaption(QString());
    setClassicColours(this, VbWhite, VbBlack);
    setFont(classicFont());
    setWidthTwips(DesignWidth);
    setHeightTwips(DesignHeight);

    Command1 = add(new QPushButton(QStringLiteral("OK"), clientArea()), QStringLiteral("Command1"));
    Command1->setFont(classicFont());
    setClassicColours(Command1, VbLightGrey, VbBlack);
    // The button ends at 3255 + 330 = 3585 twips, leaving 210 of the 3795 design height for the
    // frame.
    setTwipsGeometry(Command1, 2100, 3255, 1905, 330);
    Command1->hide();
}

} // namespace tollmark
