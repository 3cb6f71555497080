// setupform: the settings window with its LED-like displays, entry panel, help panel and start
// options.
#pragma once

#include "ui/Form.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tollmark {

class SSCommand;
class SSFrame;
class SSPanel;

// The window as designed: every control under its name, at its place (twips) inside its
// container. The displays are black labels with coloured text; the entry panel Insert lies hidden
// over the rate frames. What the window does comes through the hooks of Form.
class setupform : public Form
{
    Q_OBJECT
public:
    explicit setupform(QWidget *parent = nullptr);

    QPushButton *Command1;
    SSPanel *Panel3D1;
    SSFrame *Frame3D1;
    SSFrame *Frame3D4;
    QLabel *Label2;
    QLabel *Label1;
    QLabel *Label8;
    QLabel *Label6;
    QLabel *Label21;
    QLabel *Label22;
    QLabel *Label5;
    QLabel *Label4;
    SSFrame *Frame3D5;
    QLabel *Label11;
    QLabel *Label9;
    QLabel *Label13;
    QLabel *Label3;
    QLabel *Label14;
    QLabel *Label12;
    SSFrame *Frame3D3;
    QLabel *Label10;
    QLabel *Label18;
    QLabel *Label19;
    QLabel *Label20;
    QLabel *Label7;
    QLabel *Label15;
    QLabel *Label16;
    QLabel *Label17;
    SSFrame *Insert;
    QLabel *Label23;
    QLineEdit *Text1;
    SSCommand *Command3D1;
    SSCommand *Command3D5;
    SSFrame *Frame3D2;
    SSCommand *Command3D3;
    SSCommand *Command3D2;
    SSCommand *Command3D4;
    QLabel *Label24;

    // The eleven displays, in the order of the display table.
    std::array<QLabel *, 11> displays() const;
};

} // namespace tollmark
