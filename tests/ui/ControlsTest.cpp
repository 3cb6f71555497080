// Tests of the 3-D panel, the 3-D button arrays, the timer and the screen on Qt.
#include "QtTestApp.h"
#include "meter/Form2.h"
#include "ui/ClassicLook.h"
#include "ui/QtScreen.h"
#include "ui/SSCommand.h"
#include "ui/SSPanel.h"
#include "ui/Timer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace tollmark;

TEST(SSPanel, AcceptsWholePercentagesFrom0To100AndRefusesOthers)
{
    qtTestApp();
    SSPanel panel;
    EXPECT_TRUE(panel.setFloodPercent(37));
    EXPECT_EQ(panel.floodPercent(), 37);
    for (long long refused : {101LL, -1LL, 32768LL, -40000LL, 5000000000LL}) {
        EXPECT_FALSE(panel.setFloodPercent(refused)) << refused;
        EXPECT_EQ(panel.floodPercent(), 37) << refused;
    }
    EXPECT_TRUE(panel.setFloodPercent(100));
    EXPECT_EQ(panel.floodPercent(), 100);
    EXPECT_TRUE(panel.setFloodPercent(0));
    EXPECT_EQ(panel.floodPercent(), 0);
}

TEST(SSPanel, DrawsTheGaugeFillInProportion)
{
    qtTestApp();
    SSPanel panel;
    panel.resize(100, 20);
    panel.setBevelOuter(SSPanel::BevelNone);
    panel.setFloodType(SSPanel::FloodLeftToRight);
    panel.setFloodShowPercent(false);
    panel.setFloodColor(0x00FF0000); // blue
    panel.setFloodPercent(50);
    const QImage half = panel.grab().toImage();
    EXPECT_EQ(half.pixelColor(10, 2), QColor(0, 0, 255));
    EXPECT_EQ(half.pixelColor(90, 2), QColor(192, 192, 192));
    panel.setFloodPercent(0);
    EXPECT_EQ(panel.grab().toImage().pixelColor(10, 2), QColor(192, 192, 192));
}

namespace {
// How far `p` lies from `from` towards `to`, when it is a blend of the two colours (all three
// channels agreeing); -1 when it is not.
double blendOf(QColor p, QColor from, QColor to)
{
    double t = -1;
    const int ps[] = {p.red(), p.green(), p.blue()};
    const int fs[] = {from.red(), from.green(), from.blue()};
    const int ts[] = {to.red(), to.green(), to.blue()};
    for (int c = 0; c < 3; ++c) {
        if (ts[c] == fs[c]) {
            if (std::abs(ps[c] - fs[c]) > 3)
                return -1;
            continue;
        }
        const double tc = double(ps[c] - fs[c]) / (ts[c] - fs[c]);
        if (tc < -0.02 || tc > 1.02 || (t >= 0 && std::abs(tc - t) > 0.04))
            return -1;
        t = std::max(t, tc);
    }
    return std::max(t, 0.0);
}
} // namespace

TEST(SSPanel, TheFigureReadsOverTheFillAndTheEmptyPartAlike)
{
    qtTestApp();
    // Black text on light grey; over the dark blue fill the figure must be white.
    const QColor back(192, 192, 192), text(0, 0, 0), fillColour(0, 0, 128), inverse(255, 255, 255);
    for (int percent : {0, 42, 100}) {
        SCOPED_TRACE(percent);
        SSPanel panel;
        panel.resize(200, 40);
        panel.setFont(classicFont(20));
        panel.setBevelOuter(SSPanel::BevelNone);
        panel.setFloodType(SSPanel::FloodLeftToRight);
        panel.setFloodPercent(percent);
        const QImage image = panel.grab().toImage();
        const int edge = 200 * percent / 100;
        double strongestOverFill = 0, strongestOverEmpty = 0;
        int strays = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Each pixel is the part's own colour, the figure's colour there or a blend of
                // the two; never the figure drawn twice, nor in the other part's colour.
                const QColor p = image.pixelColor(x, y);
                const bool overFill = x < edge;
                const double t =
                    overFill ? blendOf(p, fillColour, inverse) : blendOf(p, back, text);
                double &strongest = overFill ? strongestOverFill : strongestOverEmpty;
                strays += t < 0;
                strongest = std::max(strongest, t);
            }
        }
        EXPECT_EQ(strays, 0);
        // The figure is there in full strength on each part it covers.
        EXPECT_EQ(strongestOverFill > 0.9, percent > 0);
        EXPECT_EQ(strongestOverEmpty > 0.9, percent < 100);
    }
}

TEST(SSCommand, ArrayClicksReportTheirIndex)
{
    qtTestApp();
    Form2 form;
    std::vector<int> signalled;
    std::vector<std::pair<std::string, int>> hooked;
    for (SSCommand *b : form.Command3D2)
        QObject::connect(b, &SSCommand::indexClicked, [&](int i) { signalled.push_back(i); });
    form.onClick = [&](const Form::Control &c) { hooked.emplace_back(c.name, c.index); };
    form.Command3D2[1]->click();
    form.Command3D2[2]->click();
    form.Command3D2[0]->click();
    form.Command3D1->setEnabled(true);
    form.Command3D1->click();
    EXPECT_EQ(signalled, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(hooked,
              (std::vector<std::pair<std::string, int>>{
                  {"Command3D2", 1}, {"Command3D2", 2}, {"Command3D2", 0}, {"Command3D1", -1}}));
    // A disabled button does not click.
    form.Command3D1->setEnabled(false);
    form.Command3D1->click();
    EXPECT_EQ(hooked.size(), 4u);
}

TEST(SSCommand, BevelWidthIsDrawnAndZeroIsFlat)
{
    qtTestApp();
    SSCommand button;
    button.resize(60, 30);
    button.setBevelWidth(0);
    EXPECT_EQ(button.bevelWidth(), 0);
    const QImage flat = button.grab().toImage();
    button.setBevelWidth(5);
    const QImage raised = button.grab().toImage();
    // Inside the outline, a raised button has white top-left edges; a flat one is grey there.
    EXPECT_EQ(flat.pixelColor(3, 3), QColor(192, 192, 192));
    EXPECT_EQ(raised.pixelColor(3, 3), QColor(255, 255, 255));
    EXPECT_EQ(raised.pixelColor(56, 26), QColor(128, 128, 128));
    button.setBevelWidth(50);
    EXPECT_EQ(button.bevelWidth(), 10);
}

TEST(Timer, TicksOnlyWhileEnabledWithAnInterval)
{
    qtTestApp();
    Timer timer;
    int ticks = 0;
    timer.onTick = [&] { ++ticks; };
    timer.setEnabled(false);
    timer.setInterval(5);
    EXPECT_FALSE(timer.running());
    timer.setEnabled(true);
    EXPECT_TRUE(timer.running());
    QElapsedTimer clock;
    clock.start();
    while (ticks == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(ticks, 1);
    timer.setEnabled(false);
    EXPECT_FALSE(timer.running());
    timer.setEnabled(true);
    timer.setInterval(0);
    EXPECT_FALSE(timer.running());
}

TEST(QtScreen, HourglassAndDefaultPointerAndClipboard)
{
    qtTestApp();
    {
        QtScreen screen;
        EXPECT_GT(screen.WidthTwips(), 0);
        EXPECT_GT(screen.HeightTwips(), 0);
        screen.SetMousePointer(POINTER_HOURGLASS);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        screen.SetMousePointer(POINTER_HOURGLASS);
        EXPECT_EQ(screen.MousePointer(), POINTER_HOURGLASS);
        // One 0 restores the default, however often the hourglass was asked for.
        screen.SetMousePointer(POINTER_DEFAULT);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(screen.MousePointer(), POINTER_DEFAULT);

        screen.SetClipboardText("\t\t\r\n2\tNon-Prime Basic Charges");
        EXPECT_EQ(screen.ClipboardText(), "\t\t\r\n2\tNon-Prime Basic Charges");
        screen.SetMousePointer(POINTER_HOURGLASS);
    }
    // A screen that goes away leaves no hourglass behind.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
