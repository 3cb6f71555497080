// Form3: the controls of the log window, placed as designed.
#include "logbook/Form3.h"

#include "ui/CMDialog.h"
#include "ui/ClassicLook.h"
#include "ui/Grid.h"
#include "ui/SSFrame.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace tollmark {

// Builds the log window's fixed layout: the grid, the button column, the manual entry panel over
// the grid, and the pop-up menu. Positions are given in twips, and the pointers go into public
// members through which other code reaches the controls. The order of creation matters, because
// later siblings lie above earlier ones and the tab chain is linked from control to control. No
// signal is connected here, so the buttons and menu items get their actions elsewhere.
Form3::Form3(QWidget *parent) : Form(QStringLiteral("Form3"), Border::FixedDouble, parent)
{
    setCaption(QStringLiteral("Log Form"));
    setClientSizeTwips(9120, 5235);

    Grid1 = add(new Grid(clientArea()), QStringLiteral("Grid1"));
    Grid1->setCols(6);
    Grid1->setRows(21);
    // One fixed row of the 21 leaves 20 for entries at first, and one fixed column of the 6 leaves
    // five.
    Grid1->setFixedRows(1);
    Grid1->setFixedCols(1);
    setTwipsGeometry(Grid1, 105, 105, 7100, 5055);

    // The dark grey strip behind the button column.
    Shape1 = add(new QFrame(clientArea()), QStringLiteral("Shape1"));
    // Made before the buttons so that they are stacked above it. It spans 7245 to 9045, and the
    // widest buttons span 7350 to 8955.
    setClassicColours(Shape1, VbDarkGrey, VbBlack);
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    setTwipsGeometry(Shape1, 7245, 210, 1800, 4740);

    struct ButtonPlace
    {
        // A pointer to member lets the loop below store each new button in its own field.
        QPushButton *Form3::*member;
        const char *name;
        const char *caption;
        int left, top, width, height;
    };
    // The rows run from top to bottom and also set the tab order, so moving a row changes where
    // Tab goes.
    const ButtonPlace buttons[] = {
        {&Form3::Command8, "Command8", "Help", 7350, 420, 1605, 270},
        {&Form3::Command7, "Command7", "About...", 7350, 840, 1605, 270},
        {&Form3::Command5, "Command5", "Log >>Text", 7350, 1260, 1605, 270},
        {&Form3::Command4, "Command4", "See Logs", 7350, 1680, 1605, 270},
        {&Form3::Command3, "Command3", "Save Logs", 7350, 2100, 1605, 270},
        {&Form3::Command2, "Command2", "Delete Logs", 7350, 2520, 1605, 270},
        {&Form3::Command6, "Command6", "Setup INI", 7350, 3045, 1605, 480},
        {&Form3::Command1, "Command1", "Close", 7560, 3885, 1170, 630},
    };
    QWidget *previous = Grid1;
    for (const ButtonPlace &b : buttons) {
        auto *button = add(new QPushButton(QString::fromUtf8(b.caption), clientArea()),
                           QString::fromUtf8(b.name));
        button->setFont(classicFont());
        // In a QDialog, an auto-default button could be clicked by Enter pressed in another
        // control.
        button->setAutoDefault(false);
        setTwipsGeometry(button, b.left, b.top, b.width, b.height);
        this->*b.member = button;
        setTabOrder(previous, button);
        previous = button;
    }

    // The "Add to Log" panel, hidden until "Add".
    Frame3D1 = add(new SSFrame(clientArea()), QStringLiteral("Frame3D1"));
    Frame3D1->setCaption(QStringLiteral("Add to Log"));
    setTwipsGeometry(Frame3D1, 1155, 1470, 5370, 1485);
    // The panel's controls are children of Frame3D1, so they are placed relative to it and are
    // shown and hidden with it: Text1 at 210 lies at 1155 + 210 = 1365 in the client area.
    Label1 = add(new QLabel(QStringLiteral("Description"), Frame3D1), QStringLiteral("Label1"));
    Label1->setFont(classicFont());
    setTwipsGeometry(Label1, 945, 315, 1380, 225);
    Text1 = add(new QLineEdit(Frame3D1), QStringLiteral("Text1"));
    Text1->setFont(classicFont());
    setClassicColours(Text1, VbWhite, VbBlack);
    setTwipsGeometry(Text1, 210, 525, 2850, 435);
    Label2 = add(new QLabel(QStringLiteral("Amount"), Frame3D1), QStringLiteral("Label2"));
    Label2->setFont(classicFont());
    setTwipsGeometry(Label2, 3675, 315, 645, 195);
    Text2 = add(new QLineEdit(Frame3D1), QStringLiteral("Text2"));
    Text2->setFont(classicFont());
    setClassicColours(Text2, VbWhite, VbBlack);
    setTwipsGeometry(Text2, 3570, 525, 1170, 435);
    const char *panelCaptions[] = {"OK", "Cancel"};
    for (int i = 0; i < 2; ++i) {
        // Both buttons share one name and differ by index, which is also their place in the array.
        auto *button = add(new QPushButton(QString::fromUtf8(panelCaptions[i]), Frame3D1),
                           QStringLiteral("Command9"), i);
        button->setFont(classicFont());
        button->setAutoDefault(false);
        setTwipsGeometry(button, i == 0 ? 945 : 2625, 1050, 1485, 330);
        Command9[static_cast<std::size_t>(i)] = button;
    }
    setCancelButton(Command9[1]);
    // Here previous is still Command1, the last button of the column, so the panel's controls
    // follow it in the chain. Tab skips them while the panel is hidden.
    setTabOrder(previous, Text1);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Command9[0]);
    setTabOrder(Command9[0], Command9[1]);
    // An explicit hide keeps the panel hidden when the window itself is shown.
    Frame3D1->hide();
    // The meter, centred as this window is, lies over the panel: while the panel is open the
    // window stands above it.
    setBoxPanel(Frame3D1);

    // The window is its parent and so deletes it.
    CMDialog1 = new CMDialog(this);
    CMDialog1->setObjectName(QStringLiteral("CMDialog1"));

    mnu_edit = addMenu(QStringLiteral("mnu_edit"), QStringLiteral("&Edit"));
    mnu_Add = addMenuItem(mnu_edit, QStringLiteral("mnu_Add"), QStringLiteral("Add"));
    mnu_delrow = addMenuItem(mnu_edit, QStringLiteral("mnu_delrow"), QStringLiteral("Delete"));
    mnu_cop = addMenuItem(mnu_edit, QStringLiteral("mnu_cop"), QStringLiteral("Copy"));
    mnu_chart = addMenuItem(mnu_edit, QStringLiteral("mnu_chart"), QStringLiteral("Chart..."));
}

} // namespace tollmark
