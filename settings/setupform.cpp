// setupform: the controls of the settings window, placed as designed.
#include "settings/setupform.h"

#include "settings/SetupTexts.h"
#include "ui/ClassicLook.h"
#include "ui/SSCommand.h"
#include "ui/SSFrame.h"
#include "ui/SSPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tollmark {

namespace {
// A plain label: transparent, left-aligned text from the top, wrapped as the classic label wraps.
QLabel *plainLabel(QWidget *parent, const char *caption, double points = 8.25)
{
    // The parent owns the label and deletes it, so nothing here frees it.
    auto *label = new QLabel(QString::fromUtf8(caption), parent);
    label->setFont(classicFont(points));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    // Keeps Qt from guessing whether a text is rich text. As markup, the line feed that opens most
    // prompts would be lost and a "<" could be swallowed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Serves the entry panel's Save and Cancel as well as the three start options. Bevel 5 is the
// unpressed look; SetStartButton changes it later for the start options only.
SSCommand *startButton(QWidget *parent, const char *caption)
{
    auto *button = new SSCommand(parent);
    button->setCaption(QString::fromUtf8(caption));
    button->setBevelWidth(5);
    return button;
}
} // namespace

// The order of construction matters. The frames come before the label table, which reads them
// through member pointers, and the labels come before the display loop, which finds them by name.
// The names given to add are also the keys of the help texts.
setupform::setupform(QWidget *parent)
    : Form(QStringLiteral("setupform"), Border::FixedSingle, parent)
{
    setCaption(QStringLiteral("Setupform"));
    // Sizes are in twips, 1440 to the inch. At 96 dots per inch a pixel is 15 twips, so this area
    // is 483 by 393 pixels.
    setClientSizeTwips(7245, 5895);

    Frame3D1 = add(new SSFrame(clientArea()), QStringLiteral("Frame3D1"));
    Frame3D1->setCaption(QStringLiteral("Rates"));
    // The right edge is 105 + 3900 = 4005, which leaves 90 twips before the right-hand column at
    // 4095.
    setTwipsGeometry(Frame3D1, 105, 0, 3900, 5790);

    // A child's position counts from its parent's corner. The three inner frames are stacked: this
    // one ends at 315 + 1065 = 1380, the next runs from 1575 to 4110, and the third starts at
    // 4200.
    Frame3D4 = add(new SSFrame(Frame3D1), QStringLiteral("Frame3D4"));
    Frame3D4->setCaption(QStringLiteral("Standard Setup"));
    setTwipsGeometry(Frame3D4, 210, 315, 3585, 1065);
    Frame3D5 = add(new SSFrame(Frame3D1), QStringLiteral("Frame3D5"));
    Frame3D5->setCaption(QStringLiteral("Optional Forums"));
    setTwipsGeometry(Frame3D5, 210, 1575, 3585, 2535);
    // Line Charges: a two-by-two table of basic and network fees, prime and non-prime.
    Frame3D3 = add(new SSFrame(Frame3D1), QStringLiteral("Frame3D3"));
    Frame3D3->setCaption(QStringLiteral("Line Charges"));
    setTwipsGeometry(Frame3D3, 210, 4200, 3585, 1380);

    struct LabelPlace
    {
        // Pointers to members let one row name both the field to fill and the frame to build in.
        // The frame is read only when the loop reaches the row, so it must have been created by
        // then.
        QLabel *setupform::*member;
        SSFrame *setupform::*container;
        const char *name;
        const char *caption;
        // For the eleven displays this size does not last, as the loop after this one sets them to
        // 12 points.
        double points;
        // Twips within the container: Label17 ends at 2595 + 690 = 3285, inside the 3585 of
        // Frame3D3.
        int left, top, width, height;
    };
    // clang-format off
    const LabelPlace labels[] = {
        {&setupform::Label2,  &setupform::Frame3D4, "Label2",  "+ ",            18,   105,  210, 345,  330},
        {&setupform::Label1,  &setupform::Frame3D4, "Label1",  "00.00",         8.25, 480,  270, 690,  300},
        {&setupform::Label8,  &setupform::Frame3D4, "Label8",  "$",             12,   120,  585, 165,  300},
        {&setupform::Label6,  &setupform::Frame3D4, "Label6",  "00.00",         8.25, 480,  585, 690,  300},
        {&setupform::Label21, &setupform::Frame3D4, "Label21", "Monthly Basic", 8.25, 1365, 315, 1200, 195},
        {&setupform::Label22, &setupform::Frame3D4, "Label22", "00.00",         8.25, 2625, 250, 690,  300},
        {&setupform::Label5,  &setupform::Frame3D4, "Label5",  "Meter Limit",   8.25, 1470, 630, 945,  195},
        {&setupform::Label4,  &setupform::Frame3D4, "Label4",  "00.00",         8.25, 2625, 585, 690,  300},
        {&setupform::Label11, &setupform::Frame3D5, "Label11", "%",             12,   105,  420, 285,  300},
        {&setupform::Label9,  &setupform::Frame3D5, "Label9",  "00.00",         8.25, 795,  420, 690,  300},
        {&setupform::Label13, &setupform::Frame3D5, "Label13", "CB",            8.25, 105,  780, 540,  225},
        {&setupform::Label3,  &setupform::Frame3D5, "Label3",  "00.00",         8.25, 795,  735, 690,  300},
        {&setupform::Label14, &setupform::Frame3D5, "Label14", "ENS",           8.25, 105, 1095, 435,  225},
        {&setupform::Label12, &setupform::Frame3D5, "Label12", "00.00",         8.25, 795, 1050, 690,  300},
        {&setupform::Label10, &setupform::Frame3D3, "Label10", "CIS Basic",     8.25, 1480, 315, 840,  195},
        {&setupform::Label18, &setupform::Frame3D3, "Label18", "Network",       8.25, 2535, 315, 720,  195},
        {&setupform::Label19, &setupform::Frame3D3, "Label19", "PrimeTime",     8.25, 210,  570, 885,  195},
        {&setupform::Label20, &setupform::Frame3D3, "Label20", "Non-Prime",     8.25, 210,  870, 885,  195},
        {&setupform::Label7,  &setupform::Frame3D3, "Label7",  "00.00",         8.25, 1575, 540, 690,  300},
        {&setupform::Label15, &setupform::Frame3D3, "Label15", "00.00",         8.25, 1590, 870, 690,  300},
        {&setupform::Label16, &setupform::Frame3D3, "Label16", "00.00",         8.25, 2595, 525, 690,  300},
        {&setupform::Label17, &setupform::Frame3D3, "Label17", "00.00",         8.25, 2595, 870, 690,  300},
    };
    // clang-format on
    for (const LabelPlace &l : labels) {
        // The label is created in its frame, not in the window, so it moves and hides together
        // with that frame.
        QLabel *label =
            add(plainLabel(this->*l.container, l.caption, l.points), QString::fromUtf8(l.name));
        setTwipsGeometry(label, l.left, l.top, l.width, l.height);
        this->*l.member = label;
    }

    // The displays: black, "MS Sans Serif" 12 in their colours.
    for (const SetupDisplay &d : setupDisplays()) {
        // The search covers all descendants, so it reaches labels nested two frames deep. The
        // result is used untested: each label name in the display table must also be in the table
        // above.
        auto *label = findChild<QLabel *>(QString::fromUtf8(d.label));
        label->setFont(classicFont(12));
        setClassicColours(label, VbBlack, d.textColour);
        // Replaces the left alignment set by plainLabel; the row decides, and only the first five
        // displays are centred.
        label->setAlignment((d.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        // Keeps an amount on one line; a text that is too long is cut off rather than moved to a
        // second line that the 300-twip height could not show.
        label->setWordWrap(false);
    }

    // The entry panel, hidden until a value is edited; it covers the whole rate area.
    Insert = add(new SSFrame(Frame3D1), QStringLiteral("Insert"));
    Insert->setCaption(QStringLiteral("Insert "));
    Insert->setFont(classicFont(13.5));
    // The width of 3795 is the right edge of the inner frames, 210 + 3585, so the panel hides them
    // completely and takes the clicks meant for the displays below it.
    setTwipsGeometry(Insert, 0, 0, 3795, 5790);
    Label23 = add(plainLabel(Insert, "Label23", 12), QStringLiteral("Label23"));
    setTwipsGeometry(Label23, 630, 500, 2640, 2600);
    // Overrides plainLabel's alignment but keeps its word wrap, which the long prompts need in a
    // box 2640 twips wide.
    Label23->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label23->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label23->setLineWidth(1);
    Text1 = add(new QLineEdit(QStringLiteral("Insert Values"), Insert), QStringLiteral("Text1"));
    Text1->setFont(classicFont(12));
    // The background comes first and the text colour second, as for the displays.
    setClassicColours(Text1, VbWhite, VbBlack);
    setTwipsGeometry(Text1, 735, 3150, 2325, 435);
    Command3D1 = add(startButton(Insert, "Save"), QStringLiteral("Command3D1"));
    Command3D1->setFont(classicFont(12));
    setTwipsGeometry(Command3D1, 945, 3675, 1800, 540);
    Command3D5 = add(startButton(Insert, "Cancel"), QStringLiteral("Command3D5"));
    setTwipsGeometry(Command3D5, 1260, 4515, 1065, 435);
    // An explicit hide is needed: Qt shows child widgets together with their window unless they
    // were hidden beforehand. The panel then stays away until SetEntryPanelVisible shows it.
    Insert->hide();

    Panel3D1 = add(new SSPanel(clientArea()), QStringLiteral("Panel3D1"));
    // The first text only; SetHelpText replaces it through the same caption.
    Panel3D1->setCaption(QStringLiteral("Help Text !"));
    Panel3D1->setFont(classicFont(12));
    Panel3D1->setBackColor(VbLightGrey);
    setTwipsGeometry(Panel3D1, 4095, 105, 3060, 2745);

    // Start options.
    Frame3D2 = add(new SSFrame(clientArea()), QStringLiteral("Frame3D2"));
    Frame3D2->setCaption(QStringLiteral("Startup"));
    setTwipsGeometry(Frame3D2, 4095, 2940, 3060, 2220);
    // The buttons stand 525 twips apart, at 210, 735 and 1260, with "Wincim" on top. This differs
    // from the order of StartButton, so roles must be tied to the members and not to positions.
    Command3D3 = add(startButton(Frame3D2, "Wincim"), QStringLiteral("Command3D3"));
    setTwipsGeometry(Command3D3, 735, 210, 1600, 400);
    Command3D2 = add(startButton(Frame3D2, "Connect Basic"), QStringLiteral("Command3D2"));
    setTwipsGeometry(Command3D2, 735, 735, 1600, 400);
    Command3D4 = add(startButton(Frame3D2, "'GO' Commands"), QStringLiteral("Command3D4"));
    setTwipsGeometry(Command3D4, 735, 1260, 1600, 400);
    // Shows its own name until SetPortText fills in the port.
    Label24 = add(plainLabel(Frame3D2, "Label24", 12), QStringLiteral("Label24"));
    setClassicColours(Label24, VbWhite, VbBlack);
    Label24->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label24->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label24->setWordWrap(false);
    setTwipsGeometry(Label24, 1050, 1785, 1065, 330);

    // A plain QPushButton, unlike the other buttons, so its text is set with the constructor and
    // SetupWindow connects to QPushButton's own signal.
    Command1 =
        add(new QPushButton(QStringLiteral("CLOSE"), clientArea()), QStringLiteral("Command1"));
    Command1->setFont(classicFont(12));
    setTwipsGeometry(Command1, 4515, 5250, 2115, 525);

    // Tab order: the entry panel first (it has the focus while an entry is pending), then the
    // start options, then CLOSE.
    setTabOrder(Text1, Command3D1);
    // Each call places its second control right after its first, so the pairs must overlap and run
    // from front to back; a pair out of turn would break the chain. Hidden controls are skipped,
    // so the panel's three take no part while it is closed.
    setTabOrder(Command3D1, Command3D5);
    setTabOrder(Command3D5, Command3D3);
    setTabOrder(Command3D3, Command3D2);
    setTabOrder(Command3D2, Command3D4);
    setTabOrder(Command3D4, Command1);
}

// Gives the displays in table order, so index 3 is "Label4", the meter limit. SetupWindow relies
// on this when it indexes by SettingDisplay.
std::array<QLabel *, 11> setupform::displays() const
{
    std::array<QLabel *, 11> out{};
    // Looks the labels up by name on each call instead of storing a second list. A name without a
    // QLabel would leave a null in its place, and callers do not test for one.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = findChild<QLabel *>(QString::fromUtf8(setupDisplays()[i].label));
    return out;
}

} // namespace tollmark
