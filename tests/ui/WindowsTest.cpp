// Tests that each window holds every control of its design, with container, place, size and
// caption.
#include "QtTestApp.h"
#include "logbook/Form3.h"
#include "meter/Form2.h"
#include "settings/SetupTexts.h"
#include "settings/setupform.h"
#include "startup/startupform.h"
#include "ui/CMDialog.h"
#include "ui/ClassicLook.h"
#include "ui/Grid.h"
#include "ui/SSCommand.h"
#include "ui/SSFrame.h"
#include "ui/SSPanel.h"
#include "ui/Timer.h"

#include <QAction>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryFile>
#include <array>
#include <gtest/gtest.h>
#include <vector>

using namespace tollmark;

// The same tests run on the usual screen of 96 dots per inch, where a pixel is 15 twips, and on a
// screen of 1440 dots per inch, where a pixel is a twip, so that every place and size is checked to
// the twip.
#ifdef TOLLMARK_TWIPS_SCREEN
#define WINDOWS Windows1440Dpi
#else
// TEST expands this macro before it builds the suite name, so the tests below run as
// Windows.StartupForm in this build and as Windows1440Dpi.StartupForm in the other, and their
// results can be told apart.
#define WINDOWS Windows
#endif

namespace {

// Each test in this file calls this before it makes a form, because a QWidget cannot be
// constructed without a QApplication. On the twips screen the environment has to be set before
// qtTestApp() is called: Qt picks its platform plugin, and the plugin reads its screens, while the
// application is being constructed. A later change of the variable would have no effect.
QApplication &windowsApp()
{
#ifdef TOLLMARK_TWIPS_SCREEN
    // Initialising a static runs the lambda on the first call and skips it on later ones, so a
    // single configuration file serves all tests of the process.
    static const bool configured = [] {
        // QTemporaryFile deletes its file when it is destroyed. Being static, it outlives the
        // lambda, and the file is still on disk when the platform plugin opens it by name.
        static QTemporaryFile config(QDir::tempPath() +
                                     QStringLiteral("/tollmark-screen-XXXXXX.json"));
        if (config.open()) {
            // A logical resolution of 1440 dots per inch at 1440 twips per inch makes one pixel
            // equal one twip. The base value is 1440 too, so Qt sees a ratio of 1 and does not
            // scale the interface up. The screen is large enough for the forms at that scale:
            // Form2 at left 10350 and 1380 wide ends at 11730, well within 20000.
            config.write(
                R"({"screens": [{"name": "twips", "x": 0, "y": 0, "width": 20000, "height": 15000,)"
                R"( "logicalDpi": 1440, "logicalBaseDpi": 1440, "dpr": 1}]})");
            // The writes are still in the file's buffer. The plugin opens the file by its name, so
            // without the flush it could find it empty.
            config.flush();
            // fileName() gives the real path, with the XXXXXX of the template replaced, which is
            // known once the file is open.
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
        }
        return true;
    }();
    (void)configured;
#endif
    return qtTestApp();
}

// One row of a design table, read by expectControls. The numbers are in twips and are turned into
// pixels of the current screen when they are compared.
struct Expected
{
    const char *name;
    // -1 for a control without an index; otherwise the number that tells apart controls of one
    // name, such as Command3D2 with 0, 1 and 2.
    int index;
    const char *container; // nullptr: the window itself
    // Left and top count from the container's corner, not the window's, just as
    // QWidget::geometry() counts from the parent.
    int left, top, width, height;
    const char *caption;
    // The control's own setting, whatever its container's is: a label in a hidden frame is listed
    // as true.
    bool visible;
};

// Tries one widget class after another; qobject_cast gives nullptr for a widget of another class,
// and the first match decides. For a line edit the caption is its content.
QString captionOf(const QWidget *w)
{
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *p = qobject_cast<const SSPanel *>(w))
        return p->caption();
    if (auto *f = qobject_cast<const SSFrame *>(w))
        return f->caption();
    // Widgets without a caption, such as Grid1 and Shape1, end here. The null QString becomes an
    // empty std::string, which matches the "" in their rows.
    return {};
}

// Checks each row against the form. A failed ASSERT leaves only this function: the remaining rows
// are skipped, but the calling test goes on with its next statement.
void expectControls(const Form &form, const std::vector<Expected> &table)
{
    const Twips t = screenTwips();
    for (const Expected &e : table) {
        // Adds the control to each failure message of this round, for example "Command3D2(1)".
        // Without it a failure would point at the same line for all rows.
        SCOPED_TRACE(std::string(e.name) +
                     (e.index >= 0 ? "(" + std::to_string(e.index) + ")" : ""));
        QWidget *w = form.control(QString::fromUtf8(e.name), e.index);
        ASSERT_NE(w, nullptr);
        // A row without a container belongs to the client area, not to the form itself. The form
        // draws its own frame, so its corner is not where the design's coordinates start.
        const QWidget *container =
            e.container ? form.control(QString::fromUtf8(e.container)) : form.clientArea();
        ASSERT_NE(container, nullptr);
        // The direct parent has to match, since the geometry below is relative to it. A control in
        // the wrong frame could otherwise have the right numbers in the wrong place.
        EXPECT_EQ(w->parentWidget(), container);
        const QRect g = w->geometry();
        // At 15 twips a pixel, the OK button of startupform at 2100, 3255, 1905, 330 is expected
        // at 140, 217, 127, 22. A width such as 250 is no whole number of pixels, so the expected
        // value goes through toPixels too. Comparing arrays puts all four numbers in one failure
        // message.
        EXPECT_EQ((std::array<int, 4>{g.x(), g.y(), g.width(), g.height()}),
                  (std::array<int, 4>{t.toPixels(e.left), t.toPixels(e.top), t.toPixels(e.width),
                                      t.toPixels(e.height)}))
            << "left, top, width, height in pixels of " << t.perPixel() << " twips";
        EXPECT_EQ(captionOf(w).toStdString(), e.caption);
        // isVisible() would also depend on the window and its containers being shown, and these
        // tests do not call show(). isHidden() asks about the control itself.
        EXPECT_EQ(!w->isHidden(), e.visible);
    }
}

// Takes the client size in twips, without frame or title bar.
void expectFixedFrame(const Form &form, int clientWidth, int clientHeight)
{
    const Twips t = screenTwips();
    EXPECT_EQ(form.clientArea()->size(), QSize(t.toPixels(clientWidth), t.toPixels(clientHeight)));
    // Equal minimum and maximum sizes leave the user no way to resize the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags f = form.windowFlags();
    // The window draws its frame itself; the window system adds none, so no button either.
    EXPECT_TRUE(f.testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(f.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(f.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(f.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(f.testFlag(Qt::WindowMaximizeButtonHint));
}

// The Tab order from `first`: `count` widgets that take the focus by Tab, as names with indices.
std::vector<std::string> tabChain(QWidget *first, int count)
{
    std::vector<std::string> out;
    QWidget *w = first;
    // nextInFocusChain() runs in a ring through the window's widgets. With fewer than `count`
    // suitable widgets the names start to repeat; with none, the guard ends the walk after 1000
    // steps and the list comes back empty instead of the loop running for ever.
    for (int guard = 0; static_cast<int>(out.size()) < count && guard < 1000; ++guard) {
        // TabFocus is one bit of the policy: StrongFocus contains it, ClickFocus does not. Whether
        // the widget is enabled is not asked, so a disabled button still takes its place in the
        // list.
        if (w->focusPolicy() & Qt::TabFocus) {
            // property() returns an invalid QVariant when the widget has no "index", and the plain
            // name is used then.
            const QVariant index = w->property("index");
            out.push_back(w->objectName().toStdString() +
                          (index.isValid() ? "(" + index.toString().toStdString() + ")" : ""));
        }
        w = w->nextInFocusChain();
    }
    return out;
}

// Reads the colour from the palette, not from painted pixels. A child takes over palette colours
// from its parent unless it sets its own.
QColor textColour(const QWidget *w)
{
    return w->palette().color(QPalette::WindowText);
}
QColor backColour(const QWidget *w)
{
    return w->palette().color(QPalette::Window);
}

const QColor grey(192, 192, 192);

} // namespace

// The other tests convert their numbers with screenTwips() as well, so they could pass at either
// scale. This one pins the scale itself and shows whether the screen configuration took effect.
TEST(WINDOWS, ScreenScale)
{
    windowsApp();
#ifdef TOLLMARK_TWIPS_SCREEN
    EXPECT_DOUBLE_EQ(screenTwips().perPixel(), 1.0);
#else
    EXPECT_DOUBLE_EQ(screenTwips().perPixel(), 15.0);
#endif
}

TEST(WINDOWS, StartupForm)
{
    windowsApp();
    startupform form;
    const Twips t = screenTwips();
    EXPECT_EQ(form.objectName(), "startupform");
    EXPECT_EQ(form.caption(), "");
    EXPECT_EQ(form.border(), Form::Border::FixedDouble);
    // The outer size, frame included. Two edges of 4 pixels take 8 pixels off each direction: at
    // 15 twips a pixel that is 120 twips, which leaves a client area of 4545 by 3675.
    EXPECT_EQ(form.widthTwips(), 4665);
    EXPECT_EQ(form.heightTwips(), 3795);
    // The classic double frame: 4 pixels on every side and, with the empty caption, no title bar.
    expectFixedFrame(form, 4665 - t.fromPixels(8), 3795 - t.fromPixels(8));
    EXPECT_EQ(form.clientArea()->pos(), QPoint(4, 4));
    EXPECT_EQ(backColour(&form), QColor(255, 255, 255));
    EXPECT_EQ(textColour(&form), QColor(0, 0, 0));
    expectControls(form, {{"Command1", -1, nullptr, 2100, 3255, 1905, 330, "OK", false}});
    // The About box gets a title bar; the client area and so the OK button stay whole.
    const QSize client = form.clientArea()->size();
    // For the client area to keep its size, the window has to grow by the height of the title bar.
    form.setCaption("About...");
    // 4 pixels of frame and 20 of title bar make the new top of 24.
    EXPECT_EQ(form.clientArea()->pos(), QPoint(4, 24));
    EXPECT_EQ(form.clientArea()->size(), client);
    // QRect::bottom() is top + height - 1, the last row inside the button. At 15 twips a pixel it
    // is 217 + 22 - 1 = 238, within the 245 rows of the client area.
    EXPECT_LE(form.Command1->geometry().bottom(), form.clientArea()->height());
}

TEST(WINDOWS, Form2)
{
    windowsApp();
    Form2 form;
    EXPECT_EQ(form.caption(), "Tollmark");
    EXPECT_EQ(form.border(), Form::Border::FixedDouble);
    // 225 twips is the height of the panel alone. The buttons start at 210 and reach down to 540,
    // so at 15 twips a pixel just their first row lies inside the client area at this size.
    expectFixedFrame(form, 1380, 225);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.keyPreview());
    EXPECT_EQ(form.leftTwips(), 10350);
    EXPECT_EQ(form.topTwips(), 8400);
    EXPECT_EQ(backColour(&form), grey);
    // The rows go from left to right, not by index: "+" has index 1 and stands before "$" with
    // index 0. Neighbouring buttons overlap; "+" ends at 225 and "$" starts at 210, one pixel of
    // 15 twips earlier.
    expectControls(form, {
                             {"Panel3D1", -1, nullptr, 0, 0, 1380, 225, "", true},
                             {"Command3D2", 1, nullptr, 0, 210, 225, 330, "+", true},
                             {"Command3D2", 0, nullptr, 210, 210, 225, 330, "$", true},
                             {"Command3D2", 2, nullptr, 420, 210, 250, 330, "%", true},
                             {"Command3D1", -1, nullptr, 630, 210, 750, 330, "Start", true},
                         });
    EXPECT_FALSE(form.Command3D1->isEnabled());
    EXPECT_EQ(backColour(form.Panel3D1), grey);
    EXPECT_NE(form.Panel3D1->floodType(), SSPanel::FloodNone);
    EXPECT_DOUBLE_EQ(form.Command3D2[1]->font().pointSizeF(), 13.5);
    EXPECT_DOUBLE_EQ(form.Command3D2[0]->font().pointSizeF(), 9.75);
    EXPECT_DOUBLE_EQ(form.Command3D2[2]->font().pointSizeF(), 9.75);
    // The place in the array and the index property have to agree, because the table above finds
    // the buttons by index while other checks use the array.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(form.Command3D2[static_cast<std::size_t>(i)]->index(), i);
    Timer *timer = form.timer("Timer1");
    ASSERT_EQ(timer, form.Timer1);
    EXPECT_EQ(timer->interval(), 300);
    EXPECT_FALSE(timer->enabled());
    // The Tab order differs from the order on the screen: it starts with the rightmost button,
    // which is disabled here but still counted, and then follows the indices.
    EXPECT_EQ(tabChain(form.Command3D1, 4),
              (std::vector<std::string>{"Command3D1", "Command3D2(0)", "Command3D2(1)",
                                        "Command3D2(2)"}));
}

TEST(WINDOWS, Form3)
{
    windowsApp();
    Form3 form;
    EXPECT_EQ(form.caption(), "Log Form");
    EXPECT_EQ(form.border(), Form::Border::FixedDouble);
    expectFixedFrame(form, 9120, 5235);
    EXPECT_EQ(backColour(&form), grey);
    // Places inside Frame3D1 count from that frame: Text1 at 210, 525 lies at 1365, 1995 of the
    // client area. The frame is hidden, yet its children are listed as visible, since each row
    // gives the control's own setting.
    expectControls(form, {
                             {"Grid1", -1, nullptr, 105, 105, 7100, 5055, "", true},
                             {"Shape1", -1, nullptr, 7245, 210, 1800, 4740, "", true},
                             {"Command8", -1, nullptr, 7350, 420, 1605, 270, "Help", true},
                             {"Command7", -1, nullptr, 7350, 840, 1605, 270, "About...", true},
                             {"Command5", -1, nullptr, 7350, 1260, 1605, 270, "Log >>Text", true},
                             {"Command4", -1, nullptr, 7350, 1680, 1605, 270, "See Logs", true},
                             {"Command3", -1, nullptr, 7350, 2100, 1605, 270, "Save Logs", true},
                             {"Command2", -1, nullptr, 7350, 2520, 1605, 270, "Delete Logs", true},
                             {"Command6", -1, nullptr, 7350, 3045, 1605, 480, "Setup INI", true},
                             {"Command1", -1, nullptr, 7560, 3885, 1170, 630, "Close", true},
                             {"Frame3D1", -1, nullptr, 1155, 1470, 5370, 1485, "Add to Log", false},
                             {"Label1", -1, "Frame3D1", 945, 315, 1380, 225, "Description", true},
                             {"Text1", -1, "Frame3D1", 210, 525, 2850, 435, "", true},
                             {"Label2", -1, "Frame3D1", 3675, 315, 645, 195, "Amount", true},
                             {"Text2", -1, "Frame3D1", 3570, 525, 1170, 435, "", true},
                             {"Command9", 0, "Frame3D1", 945, 1050, 1485, 330, "OK", true},
                             {"Command9", 1, "Frame3D1", 2625, 1050, 1485, 330, "Cancel", true},
                         });
    // The comparisons below read the stacking from children(): Qt paints siblings in that order,
    // so the later one lies on top. indexOf() gives -1 for a widget that is no child, which would
    // count as lowest, but the table above has already checked the parents.
    EXPECT_EQ(backColour(form.Shape1), QColor(128, 128, 128));
    // The button column lies over the dark strip.
    EXPECT_LT(form.clientArea()->children().indexOf(form.Shape1),
              form.clientArea()->children().indexOf(form.Command8));
    // The "Add to Log" panel lies over the grid.
    EXPECT_LT(form.clientArea()->children().indexOf(form.Grid1),
              form.clientArea()->children().indexOf(form.Frame3D1));
    EXPECT_EQ(form.cancelButton(), form.Command9[1]);
    EXPECT_EQ(form.Grid1->cols(), 6);
    EXPECT_EQ(form.Grid1->fixedRows(), 1);
    EXPECT_EQ(form.Grid1->fixedCols(), 1);
    EXPECT_NE(form.findChild<CMDialog *>("CMDialog1"), nullptr);

    QMenu *menu = form.menu("mnu_edit");
    // A fatal check, because the menu is dereferenced right after it.
    ASSERT_EQ(menu, form.mnu_edit);
    EXPECT_EQ(menu->title(), "&Edit");
    // Names and texts are collected in menu order, so one comparison finds a missing, additional,
    // renamed or moved entry.
    std::vector<std::pair<std::string, std::string>> items;
    for (QAction *a : menu->actions())
        items.emplace_back(a->objectName().toStdString(), a->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"mnu_Add", "Add"},
                                                                       {"mnu_delrow", "Delete"},
                                                                       {"mnu_cop", "Copy"},
                                                                       {"mnu_chart", "Chart..."}}));
}

TEST(WINDOWS, Setupform)
{
    windowsApp();
    setupform form;
    EXPECT_EQ(form.caption(), "Setupform");
    EXPECT_EQ(form.border(), Form::Border::FixedSingle);
    expectFixedFrame(form, 7245, 5895);
    EXPECT_EQ(backColour(&form), grey);
    // Frames are nested here and each level adds its offset: Label1 at 480, 270 in Frame3D4 at
    // 210, 315 in Frame3D1 at 105, 0 lies at 795, 585 of the client area. Captions are compared
    // exactly, including the trailing blank of "+ " and "Insert ".
    expectControls(form,
                   {
                       {"Command1", -1, nullptr, 4515, 5250, 2115, 525, "CLOSE", true},
                       {"Panel3D1", -1, nullptr, 4095, 105, 3060, 2745, "Help Text !", true},
                       {"Frame3D1", -1, nullptr, 105, 0, 3900, 5790, "Rates", true},
                       {"Frame3D4", -1, "Frame3D1", 210, 315, 3585, 1065, "Standard Setup", true},
                       {"Label2", -1, "Frame3D4", 105, 210, 345, 330, "+ ", true},
                       {"Label1", -1, "Frame3D4", 480, 270, 690, 300, "00.00", true},
                       {"Label8", -1, "Frame3D4", 120, 585, 165, 300, "$", true},
                       {"Label6", -1, "Frame3D4", 480, 585, 690, 300, "00.00", true},
                       {"Label21", -1, "Frame3D4", 1365, 315, 1200, 195, "Monthly Basic", true},
                       {"Label22", -1, "Frame3D4", 2625, 250, 690, 300, "00.00", true},
                       {"Label5", -1, "Frame3D4", 1470, 630, 945, 195, "Meter Limit", true},
                       {"Label4", -1, "Frame3D4", 2625, 585, 690, 300, "00.00", true},
                       {"Frame3D5", -1, "Frame3D1", 210, 1575, 3585, 2535, "Optional Forums", true},
                       {"Label11", -1, "Frame3D5", 105, 420, 285, 300, "%", true},
                       {"Label9", -1, "Frame3D5", 795, 420, 690, 300, "00.00", true},
                       {"Label13", -1, "Frame3D5", 105, 780, 540, 225, "CB", true},
                       {"Label3", -1, "Frame3D5", 795, 735, 690, 300, "00.00", true},
                       {"Label14", -1, "Frame3D5", 105, 1095, 435, 225, "ENS", true},
                       {"Label12", -1, "Frame3D5", 795, 1050, 690, 300, "00.00", true},
                       {"Frame3D3", -1, "Frame3D1", 210, 4200, 3585, 1380, "Line Charges", true},
                       {"Label10", -1, "Frame3D3", 1480, 315, 840, 195, "CIS Basic", true},
                       {"Label18", -1, "Frame3D3", 2535, 315, 720, 195, "Network", true},
                       {"Label19", -1, "Frame3D3", 210, 570, 885, 195, "PrimeTime", true},
                       {"Label20", -1, "Frame3D3", 210, 870, 885, 195, "Non-Prime", true},
                       {"Label7", -1, "Frame3D3", 1575, 540, 690, 300, "00.00", true},
                       {"Label15", -1, "Frame3D3", 1590, 870, 690, 300, "00.00", true},
                       {"Label16", -1, "Frame3D3", 2595, 525, 690, 300, "00.00", true},
                       {"Label17", -1, "Frame3D3", 2595, 870, 690, 300, "00.00", true},
                       {"Insert", -1, "Frame3D1", 0, 0, 3795, 5790, "Insert ", false},
                       {"Label23", -1, "Insert", 630, 500, 2640, 2600, "Label23", true},
                       {"Text1", -1, "Insert", 735, 3150, 2325, 435, "Insert Values", true},
                       {"Command3D1", -1, "Insert", 945, 3675, 1800, 540, "Save", true},
                       {"Command3D5", -1, "Insert", 1260, 4515, 1065, 435, "Cancel", true},
                       {"Frame3D2", -1, nullptr, 4095, 2940, 3060, 2220, "Startup", true},
                       {"Command3D3", -1, "Frame3D2", 735, 210, 1600, 400, "Wincim", true},
                       {"Command3D2", -1, "Frame3D2", 735, 735, 1600, 400, "Connect Basic", true},
                       {"Command3D4", -1, "Frame3D2", 735, 1260, 1600, 400, "'GO' Commands", true},
                       {"Label24", -1, "Frame3D2", 1050, 1785, 1065, 330, "Label24", true},
                   });

    // Bevel widths and font sizes the design gives.
    struct Size
    {
        const char *name;
        double points;
        int bevel; // -1: not a 3-D button
    };
    const Size sizes[] = {
        {"Command1", 12, -1},    {"Panel3D1", 12, -1},    {"Label2", 18, -1},
        {"Label8", 12, -1},      {"Label11", 12, -1},     {"Insert", 13.5, -1},
        {"Label23", 12, -1},     {"Text1", 12, -1},       {"Command3D1", 12, 5},
        {"Command3D5", 8.25, 5}, {"Command3D3", 8.25, 5}, {"Command3D2", 8.25, 5},
        {"Command3D4", 8.25, 5}, {"Label24", 12, -1},     {"Label21", 8.25, -1},
    };
    for (const Size &s : sizes) {
        SCOPED_TRACE(s.name);
        QWidget *w = form.control(s.name);
        // In the body of a test a failed ASSERT ends the whole test, so the checks further down do
        // not run either.
        ASSERT_NE(w, nullptr);
        // pointSizeF() keeps fractions such as 8.25, which the integer pointSize() would lose.
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), s.points);
        if (s.bevel >= 0) {
            auto *b = qobject_cast<SSCommand *>(w);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->bevelWidth(), s.bevel);
        }
    }

    // The LED-like displays: black, coloured text in 12 points, centred or left.
    struct LedDisplay
    {
        const char *name;
        QColor colour;
        // False only says that the text is not centred horizontally; the check does not ask for a
        // particular side.
        bool centred;
    };
    const QColor red(255, 0, 0), green(0, 255, 0), yellow(255, 255, 0), white(255, 255, 255),
        cyan(0, 255, 255);
    const LedDisplay displays[] = {
        {"Label1", red, true},    {"Label6", green, true}, {"Label22", yellow, true},
        {"Label4", yellow, true}, {"Label9", white, true}, {"Label3", green, false},
        {"Label12", red, false},  {"Label7", cyan, false}, {"Label15", cyan, false},
        {"Label16", red, false},  {"Label17", red, false},
    };
    for (const LedDisplay &d : displays) {
        SCOPED_TRACE(d.name);
        auto *label = qobject_cast<QLabel *>(form.control(d.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(backColour(label), QColor(0, 0, 0));
        // The palette colour alone paints nothing in a plain child widget: Qt fills the background
        // with it when autoFillBackground is set. Both checks together make the display black.
        EXPECT_TRUE(label->autoFillBackground());
        EXPECT_EQ(textColour(label), d.colour);
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 12);
        EXPECT_EQ(label->alignment().testFlag(Qt::AlignHCenter), d.centred);
    }
    // Matches the eleven rows of the table above, so a display added to or dropped from the form's
    // list has to be added or dropped there as well.
    EXPECT_EQ(form.displays().size(), 11u);
    for (QLabel *label : {form.Label2, form.Label8, form.Label11, form.Label13, form.Label14,
                          form.Label21, form.Label5})
        EXPECT_FALSE(label->autoFillBackground())
            << label->objectName().toStdString(); // transparent
    EXPECT_EQ(backColour(form.Panel3D1), grey);
    EXPECT_TRUE(form.Label24->alignment().testFlag(Qt::AlignHCenter));
    // The width of the border in pixels; it shows because the frame shape, checked further down,
    // is a box.
    EXPECT_EQ(form.Label24->lineWidth(), 1);
    EXPECT_EQ(form.Label23->lineWidth(), 1);
    // The entry panel, when shown, covers the three rate frames.
    const QObjectList rateArea = form.Frame3D1->children();
    // Insert starts at 0, 0 and is 3795 by 5790. The three frames end at 210 + 3585 = 3795 on the
    // right, and the lowest at 4200 + 1380 = 5580, so its area takes them in and the stacking
    // order decides what is seen.
    for (QWidget *frame :
         {static_cast<QWidget *>(form.Frame3D4), static_cast<QWidget *>(form.Frame3D5),
          static_cast<QWidget *>(form.Frame3D3)})
        EXPECT_LT(rateArea.indexOf(frame), rateArea.indexOf(form.Insert))
            << frame->objectName().toStdString();
    EXPECT_EQ(backColour(form.Label24), QColor(255, 255, 255));
    EXPECT_EQ(form.Label24->frameShape(), QFrame::Box);
    EXPECT_EQ(form.Label23->frameShape(), QFrame::Box);
    EXPECT_TRUE(form.Label23->alignment().testFlag(Qt::AlignHCenter));
    // A line edit paints its field with the Base colour, not with Window, so backColour() would
    // read the wrong one.
    EXPECT_EQ(form.Text1->palette().color(QPalette::Base), QColor(255, 255, 255));

    // Every control the help table names is a control of the window.
    for (const SetupHelpText &h : setupHelpTexts())
        EXPECT_NE(form.control(h.control), nullptr) << h.control;
}

// Checks the font each widget asks for. QFont reports the requested family, not the one the system
// finally draws with, so the test does not need MS Sans Serif to be installed.
TEST(WINDOWS, FontsAreMsSansSerifOrTheSystemSans)
{
    windowsApp();
    startupform startup;
    Form2 meter;
    Form3 log;
    setupform setup;
    const QString systemSans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    // The four windows themselves and a sample of buttons, labels and a frame, so a control that
    // fails to take over the window's font is noticed.
    const QWidget *widgets[] = {&startup,       startup.Command1, &meter,      meter.Command3D1,
                                &log,           log.Command1,     log.Label1,  &setup,
                                setup.Command1, setup.Label1,     setup.Insert};
    for (const QWidget *w : widgets) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QFont f = w->font();
        // families() can be empty when the font carries a single family name. Falling back to
        // family() gives the list an element, which first() below needs.
        const QStringList families =
            f.families().isEmpty() ? QStringList{f.family()} : f.families();
        EXPECT_TRUE(families.first() == "MS Sans Serif" || families.first() == systemSans)
            << families.join(",").toStdString();
        // The hint steers Qt's font matching to a sans serif face where the named family is not
        // installed.
        EXPECT_EQ(f.styleHint(), QFont::SansSerif);
    }
}
