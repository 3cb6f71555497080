// Form2: the controls of the meter window, placed as designed.
#include "meter/Form2.h"

#include "ui/ClassicLook.h"
#include "ui/SSCommand.h"
#include "ui/SSPanel.h"
#include "ui/Timer.h"

namespace tollmark {

Form2::Form2(QWidget *parent) : Form(QStringLiteral("Form2"), Border::FixedDouble, parent)
{
    setCaption(QStringLiteral("Tollmark"));
    setAlwaysOnTop(true);
    setKeyPreview(true);
    setClientSizeTwips(1380, 225);
    moveTwips(10350, 8400);

    Panel3D1 = add(new SSPanel(this), QStringLiteral("Panel3D1"));
    Panel3D1->setBackColor(VbLightGrey);
    Panel3D1->setFloodType(SSPanel::FloodLeftToRight);
    Panel3D1->setFloodShowPercent(true);
    Panel3D1->setBevelInner(SSPanel::BevelInset);
    Panel3D1->setBorderWidth(1);
    setTwipsGeometry(Panel3D1, 0, 0, 1380, 225);

    struct RateButton
    {
        int index;
        const char *caption;
        double points;
        int left, width;
    };
    const RateButton rateButtons[] = {
        {1, "+", 13.5, 0, 225},
        {0, "$", 9.75, 210, 225},
        {2, "%", 9.75, 420, 250},
    };
    for (const RateButton &b : rateButtons) {
        auto *button = add(new SSCommand(this, b.index), QStringLiteral("Command3D2"), b.index);
        button->setCaption(QString::fromUtf8(b.caption));
        button->setFont(classicFont(b.points));
        setTwipsGeometry(button, b.left, 210, b.width, 330);
        Command3D2[static_cast<std::size_t>(b.index)] = button;
    }
    Command3D1 = add(new SSCommand(this), QStringLiteral("Command3D1"));
    Command3D1->setCaption(QStringLiteral("Start"));
    Command3D1->setEnabled(false);
    setTwipsGeometry(Command3D1, 630, 210, 750, 330);

    setTabOrder(Command3D1, Command3D2[0]);
    setTabOrder(Command3D2[0], Command3D2[1]);
    setTabOrder(Command3D2[1], Command3D2[2]);

    Timer1 = addTimer(QStringLiteral("Timer1"));
    Timer1->setEnabled(false);
    Timer1->setInterval(300);
}

} // namespace tollmark
