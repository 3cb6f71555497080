// Tests of the start-up window on the offscreen screen: the text it keeps, and the About box's OK.
#include "startup/StartupWindow.h"
#include "logbook/Form3.h"
#include "meter/Form2.h"
#include "platform/testing/TestContext.h"
#include "settings/SetupWindow.h"
#include "settings/setupform.h"
#include "startup/startupform.h"
#include "tests/ui/QtTestApp.h"
#include "ui/ActivationTracker.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace tollmark;

namespace {

TEST(StartupWindow, TheAboutBoxShowsItsTextAndOkRestoresTheWindowOrder)
{
    qtTestApp();
    TestContext test;
    test.systemInfo.freeResources = 61;
    startupform startup;
    Form2 meter;
    Form3 log;
    ActivationTracker activation;
    for (Form *f :
         {static_cast<Form *>(&startup), static_cast<Form *>(&meter), static_cast<Form *>(&log)})
        f->joinActivation(activation);
    setupform setup;
    const ProgramWindows windows{&startup, &meter, &log, &setup};
    Settings settings;
    ShownLog shown;
    CimWindows cim;
    SetupWindow setupWindow(test.context, setup, windows, settings);
    StartupWindow window(test.context, startup, windows, settings, shown, cim,
                         &setupWindow.behaviour());

    // As the log window opens it: caption, OK button, shown and activated.
    log.Show();
    startup.setCaption(QStringLiteral("About..."));
    startup.Command1->show();
    startup.Show();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&startup, &activate);
    EXPECT_EQ(settings.RateSection, "Startup");
    const std::vector<QString> lines = window.printedLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], QStringLiteral("  DOS V 6.22   2048 KB Free"));
    EXPECT_EQ(lines[5], QStringLiteral("  Windows V 3.10  Resources 61% Free"));
    // The text is the window's content: a repaint keeps it, a new activation draws it once.
    startup.repaint();
    QCoreApplication::sendEvent(&log, &activate);
    QCoreApplication::sendEvent(&startup, &activate);
    EXPECT_EQ(window.printedLines().size(), 7u);
    EXPECT_TRUE(test.programs.starts.empty());

    startup.Command1->click();
    EXPECT_FALSE(startup.isVisible());
    EXPECT_TRUE(log.isVisible());
    EXPECT_TRUE(meter.isVisible());
    EXPECT_TRUE(meter.alwaysOnTop());
    EXPECT_FALSE(log.alwaysOnTop());
    meter.unload();
    log.unload();
}

} // namespace
