// Form3: the log window with the log book's grid, its buttons, the manual entry panel and the
// pop-up menu.
#pragma once

#include "ui/Form.h"

#include <array>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace tollmark {

class CMDialog;
class Grid;
class SSFrame;

// The window as designed. The grid has six columns with a fixed title row and number column; the
// "Add to Log" panel Frame3D1 lies hidden over it; mnu_edit is the grid's pop-up menu and is not
// shown in a menu bar. Esc clicks Command9(1) "Cancel" while the panel is shown.
class Form3 : public Form
{
    Q_OBJECT
public:
    explicit Form3(QWidget *parent = nullptr);

    Grid *Grid1;
    QFrame *Shape1;
    QPushButton *Command8;
    QPushButton *Command7;
    QPushButton *Command5;
    QPushButton *Command4;
    QPushButton *Command3;
    QPushButton *Command2;
    QPushButton *Command6;
    QPushButton *Command1;
    SSFrame *Frame3D1;
    QLabel *Label1;
    QLineEdit *Text1;
    QLabel *Label2;
    QLineEdit *Text2;
    // 0 "OK", 1 "Cancel".
    std::array<QPushButton *, 2> Command9;
    CMDialog *CMDialog1;
    QMenu *mnu_edit;
    QAction *mnu_Add;
    QAction *mnu_delrow;
    QAction *mnu_cop;
    // "Chart...": the spending of the shown log book as bars, in a window of its own.
    QAction *mnu_chart;
};

} // namespace tollmark
