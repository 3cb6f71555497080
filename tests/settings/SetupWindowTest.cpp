// Tests of the settings window on the offscreen screen: its displays, entries, start options,
// help texts and CLOSE, driven as a user drives it.
#include "settings/SetupWindow.h"
#include "meter/Form2.h"
#include "platform/testing/TestContext.h"
#include "settings/setupform.h"
#include "startup/startupform.h"
#include "tests/ui/QtTestApp.h"
#include "ui/ActivationTracker.h"
#include "ui/SSCommand.h"
#include "ui/SSFrame.h"
#include "ui/SSPanel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>

using namespace tollmark;

namespace {

// Drives the settings window through synthetic Qt events and checks its captions, the settings in
// memory and the text of the settings file. An entry waits inside the event handler that opened
// it, so the fixture queues the user's next steps first and the test pump plays one of them in
// each round. Rates typed in an entry stay in the displays until CLOSE takes them into the
// settings and writes the file, while a GO command is stored at once. Later tests put a noting
// profile or a folder in the file's place to watch how it is written.
void sendMouse(QWidget *w, QEvent::Type type)
{
    // A point just inside the widget, given in its own coordinates and in those of the screen.
    const QPointF at(3, 3);
    // Qt reports the buttons still held after the event, so a release carries none.
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    // sendEvent runs the handlers before it returns, so the event may live on the stack and the
    // caller can check the result at once.
    QCoreApplication::sendEvent(w, &e);
}

// Characters are sent with key 0 and their text, Return with its real key code and a carriage
// return.
void sendKey(QWidget *w, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

// Members are built from top to bottom and destroyed in reverse. The window refers to the form,
// the window list and the settings, so it must stay below them.
class SetupWindowTest : public ::testing::Test
{
protected:
    SetupWindowTest()
    {
        settings.RateSection = "Startup";
        // Replaces waiting: each time the program pumps events, the Qt events are handled and then
        // at most one user step runs.
        test.pump.step = [this] {
            QCoreApplication::processEvents();
            if (!user.empty()) {
                // The step is taken off the queue before it runs. A step that opens another entry
                // pumps again, and that inner round must find the next step and not the same one.
                std::function<void()> act = std::move(user.front());
                user.pop_front();
                act();
            }
        };
        // CLOSE stores this position of the meter as TimerXY, which the expected files show as
        // 1500|3000.
        meter.moveTwips(1500, 3000);
        for (Form *f : {static_cast<Form *>(&form), static_cast<Form *>(&meter),
                        static_cast<Form *>(&startup)})
            f->joinActivation(activation);
    }
    ~SetupWindowTest() override
    {
        // The body of the destructor runs before any member is destroyed, so the window's code is
        // still there while the forms unload.
        form.unload();
        startup.unload();
    }

    // Qt needs the application object before the first widget is made, so this stays above the
    // forms.
    QApplication &app = qtTestApp();
    TestContext test;
    Settings settings;
    ScriptedDialogs &dialogs = test.dialogs;
    setupform form;
    Form2 meter;
    startupform startup;
    ProgramWindows windows{&startup, &meter, nullptr, &form};
    ActivationTracker activation;
    SetupWindow window{test.context, form, windows, settings};
    // What the user does while an entry waits: one step each round of events.
    std::deque<std::function<void()>> user;

    void activate(Form &f)
    {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&f, &activate);
    }
    void open()
    {
        // The meter is activated in between, so that activating the form is a real change of
        // window. Tests set up the settings before calling this, because activation is what fills
        // the displays.
        form.show();
        activate(meter);
        activate(form);
    }
    QLabel *label(const char *name) { return form.controlAs<QLabel>(QString::fromUtf8(name)); }
    std::string caption(const char *name) { return label(name)->text().toStdString(); }
    // Gives empty text as long as nothing has been written.
    std::string file() const { return test.windowsFolder.read("Tollmark.Ini"); }

    // Typing as a person types: key by key into the entry field.
    std::function<void()> type(const QString &text)
    {
        // The text is copied into the step, which runs later from the pump, when the caller's
        // string may be gone.
        return [this, text] {
            for (QChar c : text)
                sendKey(form.Text1, 0, QString(c));
        };
    }
    std::function<void()> press(const char *button)
    {
        return
            [this, button] { form.controlAs<QAbstractButton>(QString::fromUtf8(button))->click(); };
    }
    std::function<void()> enter()
    {
        return [this] { sendKey(form.Text1, Qt::Key_Return, QStringLiteral("\r")); };
    }
    void doubleClick(const char *name, std::deque<std::function<void()>> steps)
    {
        // The queue must be filled before the double-click is sent: the handler returns only when
        // the entry has ended, and without steps nobody would end it. After this call the result
        // can be checked directly.
        user = std::move(steps);
        sendMouse(form.control(QString::fromUtf8(name)), QEvent::MouseButtonDblClick);
    }
};

TEST_F(SetupWindowTest, ActivationShowsEverySettingInItsFormat)
{
    settings.RateSection = "Evening";
    // The displays have at least two digits before the point and two after it: 5 becomes 05.00, -1
    // becomes -01.00, and 0.125 is rounded up to 00.13.
    settings.ExtendedRate = *Currency::parse("5");
    settings.PremiumRate = *Currency::parse("12.5");
    settings.MeterLimit = *Currency::parse("123.456");
    settings.NetworkOff = *Currency::parse("-1");
    settings.BasicOff = *Currency::parse("0.125");
    // A tab, a control character and markup, none of which may be changed or interpreted by the
    // label.
    settings.PortID = "COM1\t\x01<b>x</b>";
    // Option D marks the GO button, seen below in its bevel of 2 and in the command in its
    // caption.
    settings.StartOpt = "D";
    settings.GoCommand = "CIS";
    open();
    EXPECT_EQ(form.caption().toStdString(), "Tollmark[Evening].INI");
    EXPECT_EQ(caption("Label1"), "05.00");
    EXPECT_EQ(caption("Label6"), "12.50");
    EXPECT_EQ(caption("Label4"), "123.46");
    EXPECT_EQ(caption("Label17"), "-01.00");
    EXPECT_EQ(caption("Label15"), "00.13");
    EXPECT_EQ(caption("Label22"), "00.00");
    // Shown as it is, as plain text.
    EXPECT_EQ(caption("Label24"), settings.PortID);
    EXPECT_EQ(label("Label24")->textFormat(), Qt::PlainText);
    EXPECT_EQ(form.Command3D4->bevelWidth(), 2);
    EXPECT_EQ(form.Command3D4->caption().toStdString(), "Go CIS");
}

TEST_F(SetupWindowTest, AnEntryShowsTheNumberTypedInTheDisplayFormat)
{
    open();
    struct Case
    {
        const char *typed;
        const char *shown;
    };
    // The cases share one window and their order matters: "letters" is no number, so the display
    // keeps the -01.00 of the case before it.
    for (const Case &c : {Case{"5", "05.00"}, Case{"12.5", "12.50"}, Case{"123.456", "123.46"},
                          Case{"-1", "-01.00"}, Case{"letters", "-01.00"}}) {
        SCOPED_TRACE(c.typed);
        doubleClick("Label1", {type(QString::fromUtf8(c.typed)), enter()});
        EXPECT_EQ(caption("Label1"), c.shown);
        EXPECT_FALSE(form.Insert->isVisible());
        // The field is reset after each entry; otherwise the next case would be typed behind the
        // old text.
        EXPECT_EQ(form.Text1->text().toStdString(), "Insert Value");
    }
    // The prompt of the display's code, and a single click on Label17 opens its entry.
    user = {[this] {
                EXPECT_TRUE(form.Insert->isVisible());
                EXPECT_EQ(form.Label23->text().toStdString(),
                          "Enter the amount for Network Connection Fee (19:01 to 07:59 Mon to Fri "
                          "and 24 hours Sat and Sun). No dollar signs please");
            },
            type("7"), press("Command3D1")};
    // Press and release together make the single click. The first queued step looks at the prompt
    // while the entry is still open, the next ones type 7 and save it.
    sendMouse(form.Label17, QEvent::MouseButtonPress);
    sendMouse(form.Label17, QEvent::MouseButtonRelease);
    EXPECT_EQ(caption("Label17"), "07.00");
    // Typed amounts reach the settings only at CLOSE.
    EXPECT_EQ(settings.ExtendedRate, Currency());
    EXPECT_EQ(file(), "");
}

TEST_F(SetupWindowTest, TheGoEntryStoresTheCommandAtOnce)
{
    open();
    // Saved without typing: the field's text, in capitals.
    user = {press("Command3D1")};
    // The first entry saves the text the form starts with, "Insert Values". Ending it resets the
    // field to "Insert Value", which is why the second entry stores a different word.
    form.Command3D4->click();
    EXPECT_EQ(settings.GoCommand, "INSERT VALUES");
    EXPECT_EQ(form.Command3D4->caption().toStdString(), "GO INSERT VALUES");
    user = {press("Command3D1")};
    form.Command3D4->click();
    EXPECT_EQ(settings.GoCommand, "INSERT VALUE");

    user = {type(" cis  "), enter()};
    form.Command3D4->click();
    // Blanks at the end are dropped and the one in front is kept. The caption below puts "GO "
    // before it and so shows two blanks.
    EXPECT_EQ(settings.GoCommand, " CIS");
    EXPECT_EQ(form.Command3D4->caption().toStdString(), "GO  CIS");
    EXPECT_EQ(form.Command3D4->bevelWidth(), 2);
    // The whole file is compared: a GO entry writes its own key and no other setting.
    EXPECT_EQ(file(), "[Startup]\r\nGo-Command= CIS\r\n");
}

TEST_F(SetupWindowTest, CancelEndsAnEntryAndTheNextOneIsNormal)
{
    open();
    doubleClick("Label6", {type("9"), press("Command3D5")});
    EXPECT_EQ(caption("Label6"), "00.00");
    EXPECT_FALSE(form.Insert->isVisible());
    EXPECT_EQ(form.Text1->text().toStdString(), "Insert Value");
    // Neither the cancelled 9 nor the cancel itself may carry over: the 8 is taken and shown as
    // 08.00, not as 98.00.
    doubleClick("Label6", {type("8"), press("Command3D1")});
    EXPECT_EQ(caption("Label6"), "08.00");
}

TEST_F(SetupWindowTest, CloseOrAnotherEntryDuringAnEntryEndsItFirst)
{
    settings.StartOpt = "C";
    open();
    // Another entry: the pending one ends untaken, the GO entry follows.
    doubleClick("Label1", {type("5"), press("Command3D4"),
                           [this] {
                               EXPECT_EQ(form.Label23->text().toStdString(),
                                         "\nEnter a Valid Go Command to a Forum executed when "
                                         "starting Wincim !");
                           },
                           type("mail"), enter()});
    // The 5 was typed but never confirmed, so opening the GO entry discards it. The remaining
    // steps of the queue then serve the new entry.
    EXPECT_EQ(caption("Label1"), "00.00");
    EXPECT_EQ(settings.GoCommand, "MAIL");
    EXPECT_FALSE(window.behaviour().entryPending());

    // CLOSE: the entry ends untaken and the window saves and closes.
    doubleClick("Label4", {type("77"), press("Command1")});
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(settings.MeterLimit, Currency());
    // The test began with option C; after the GO entry, CLOSE stores D.
    EXPECT_EQ(settings.StartOpt, "D");
    EXPECT_FALSE(window.behaviour().entryPending());
}

TEST_F(SetupWindowTest, TheStartOptionComesFromTheButtons)
{
    settings.StartOpt = "B";
    open();
    // The chosen option's button is disabled and has a bevel of 1, the others can be clicked and
    // have a bevel of 5.
    EXPECT_FALSE(form.Command3D2->isEnabled());
    EXPECT_EQ(form.Command3D2->bevelWidth(), 1);
    form.Command3D3->click();
    EXPECT_TRUE(form.Command3D2->isEnabled());
    EXPECT_EQ(form.Command3D2->bevelWidth(), 5);
    EXPECT_FALSE(form.Command3D3->isEnabled());
    // To the meter window and back: the stored option is marked again, Wincim stays marked.
    activate(meter);
    activate(form);
    // Activation marks the stored B again without clearing the mark the click had set, so two
    // buttons are marked now. CLOSE then takes B.
    EXPECT_FALSE(form.Command3D2->isEnabled());
    EXPECT_FALSE(form.Command3D3->isEnabled());
    form.Command1->click();
    EXPECT_EQ(settings.StartOpt, "B");
    EXPECT_NE(file().find("Start-OPT=B\r\n"), std::string::npos);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SetupWindowTest, WithoutAStartOptionCloseAsksForOne)
{
    // With A stored, none of the three buttons is marked.
    settings.StartOpt = "A";
    open();
    for (SSCommand *b : {form.Command3D2, form.Command3D3, form.Command3D4}) {
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->bevelWidth(), 5);
    }
    sendMouse(form.Frame3D4, QEvent::MouseMove);
    // With this option the second move leaves the text of Frame3D4 standing, while in
    // HelpTextsFollowTheMouse the same frame shows its own.
    sendMouse(form.Frame3D2, QEvent::MouseMove);
    EXPECT_EQ(form.Panel3D1->caption().toStdString(),
              "Insert the Rates Tollmark Needs to work here");
    form.Command1->click();
    EXPECT_EQ(dialogs.messages(),
              (std::vector<std::string>{"Choose Options for Startup of Wincim!."}));
    EXPECT_EQ(dialogs.shown[0].title, "Tollmark4");
    // A refused CLOSE still writes the rates. Only the start option is held back, and the window
    // stays open for the choice.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(settings.StartOpt, "A");
    EXPECT_EQ(file().find("Start-OPT"), std::string::npos);
    EXPECT_NE(file().find("Extended-Rate=0\r\n"), std::string::npos);
}

TEST_F(SetupWindowTest, HelpTextsFollowTheMouse)
{
    open();
    struct Case
    {
        QWidget *over;
        const char *help;
    };
    for (const Case &c :
         {Case{form.Label1, "Dblclick the LabelBox and insert the Extended Rate for your BPS "
                            "(Baud) setting "},
          Case{form.Command1, "Closes the Form and records all information in your Tollmark.ini "
                              "file "},
          Case{form.Frame3D2, "Startup Options - You must choose one !!"},
          Case{form.Label24, "The COM Port Id must be the same as your Modem. To change open "
                             "'Tollmark.ini' (in your windows directory) and modify"}}) {
        SCOPED_TRACE(c.help);
        sendMouse(c.over, QEvent::MouseMove);
        EXPECT_EQ(form.Panel3D1->caption().toStdString(), c.help);
    }
}

TEST_F(SetupWindowTest, CloseWritesEveryKeyInItsOrder)
{
    struct Case
    {
        const char *section;
        const char *expected;
    };
    // The keys come in the order CLOSE writes them, which is not that of the settings table. With
    // Evening the nine rates move to their own section, and TimerXY, being first, puts Startup at
    // the top. The monthly rate ends in a backslash with no month behind it.
    for (const Case &c :
         {Case{"Startup", "[Startup]\r\nTimerXY=1500|3000\r\nExtended-Rate=5\r\nMeter-Limit=100\r\n"
                          "Premium-Rate=0\r\nBasic-Prime=0\r\nSpecial-Rate=0\r\nCB-Rate=0\r\n"
                          "News-Rate=0\r\nBasic-off=0.13\r\nNetwork-Prime=0\r\nNetwork-off=0\r\n"
                          "Monthly-Basic-Rate=0\\\r\nStart-OPT=C\r\n"},
          Case{"Evening", "[Startup]\r\nTimerXY=1500|3000\r\nMeter-Limit=100\r\n"
                          "Monthly-Basic-Rate=0\\\r\nStart-OPT=C\r\n\r\n[Evening]\r\n"
                          "Extended-Rate=5\r\nPremium-Rate=0\r\nBasic-Prime=0\r\n"
                          "Special-Rate=0\r\nCB-Rate=0\r\nNews-Rate=0\r\nBasic-off=0.13\r\n"
                          "Network-Prime=0\r\nNetwork-off=0\r\n"}}) {
        SCOPED_TRACE(c.section);
        // Keys left by the first case would otherwise stay in the file and spoil the comparison of
        // the second.
        std::filesystem::remove(test.settingsPath());
        // Assigned in place, since the window keeps using this same object.
        settings = Settings();
        settings.RateSection = c.section;
        settings.ExtendedRate = *Currency::units(5);
        settings.MeterLimit = *Currency::units(100);
        settings.BasicOff = *Currency::parse("0.125");
        settings.StartOpt = "C";
        open();
        form.Command1->click();
        EXPECT_EQ(file(), c.expected);
        EXPECT_EQ(settings.TimerXY, "1500|3000");
        // CLOSE reads the amounts back from the displays, so the 0.125 shown as 00.13 is 0.13 in
        // memory and file afterwards.
        EXPECT_EQ(settings.BasicOff.toPlainText(), "0.13");
        EXPECT_FALSE(form.isVisible());
    }
}

// The real profile functions, noting the settings file as each write leaves it.
class NotingProfile : public Profile
{
public:
    NotingProfile(LinuxProfile &real, const std::filesystem::path &file)
        : m_real(real), m_file(file)
    {
    }
    ProfileReading ReadPrivateProfile(std::string_view fileName) override
    {
        return m_real.ReadPrivateProfile(fileName);
    }
    Status WritePrivateProfileStrings(const std::vector<ProfileWrite> &writes,
                                      std::string_view fileName) override
    {
        // The real write comes first, so the note shows its result, and its status is passed on
        // unchanged for the window to act on.
        Status s = m_real.WritePrivateProfileStrings(writes, fileName);
        std::ifstream in(m_file, std::ios::binary);
        // One note for each call, however many values it carries, so the number of notes is the
        // number of times the file was written. Binary mode keeps the line ends as they are.
        states.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return s;
    }
    std::vector<std::string> states;

private:
    LinuxProfile &m_real;
    std::filesystem::path m_file;
};

// CLOSE replaces the settings file once, with or without a start option: between the old file and
// the new one there is no moment with a mix of both (new rates beside an old start option) for a
// crash to leave behind. The window runs on profile functions that note the file after each write.
TEST_F(SetupWindowTest, CloseReplacesTheSettingsFileOnce)
{
    NotingProfile profile(test.profile, test.settingsPath());
    // Everything but the profile comes from the fixture's context, so the second window differs
    // only in how its writes are observed.
    Context noting{test.clock,      test.programs, profile,   dialogs, test.screen,
                   test.systemInfo, test.windows,  test.pump, {}};
    setupform other;
    other.joinActivation(activation);
    const ProgramWindows otherWindows{&startup, &meter, nullptr, &other};
    SetupWindow otherWindow{noting, other, otherWindows, settings};
    for (const char *option : {"", "B"}) {
        SCOPED_TRACE(option);
        // Old values unlike the new ones, so that each can be told apart in the noted file.
        test.windowsFolder.write("Tollmark.Ini", "[Startup]\r\nExtended-Rate=9\r\nStart-OPT=C\r\n");
        settings.StartOpt = option;
        settings.ExtendedRate = *Currency::parse("4.8");
        profile.states.clear();
        dialogs.shown.clear();
        other.show();
        activate(meter);
        activate(other);
        other.Command1->click();
        // Two writes would mean a state between them. The ASSERT also protects the access to the
        // first note below.
        ASSERT_EQ(profile.states.size(), 1u);
        EXPECT_NE(profile.states[0].find("Extended-Rate=4.8\r\n"), std::string::npos)
            << profile.states[0];
        // Without an option the stored C stays in the file and CLOSE shows its message; with B it
        // is replaced silently.
        EXPECT_NE(profile.states[0].find(*option ? "Start-OPT=B" : "Start-OPT=C"),
                  std::string::npos);
        EXPECT_EQ(dialogs.messages().size(), *option ? 0u : 1u);
    }
    // The fixture unloads only its own forms, so this one is unloaded here while its window still
    // exists.
    other.unload();
}

TEST_F(SetupWindowTest, TheMonthlyFeeMarker)
{
    struct Case
    {
        const char *before;
        const char *typed;
        int month;
        const char *stored;
    };
    // A first fee, from 0 to 10, is stored without a month. Once a fee existed, CLOSE adds the
    // current month, even when the amount stays 10, and monthlyFeeBooked then reads that month as
    // booked.
    for (const Case &c : {Case{"0", "10", 1, "10\\"}, Case{"10", "12", 3, "12\\Mar"},
                          Case{"10", "10", 2, "10\\Feb"}}) {
        SCOPED_TRACE(c.stored);
        settings.MonthlyBasicRate = *Currency::parse(c.before);
        settings.StartOpt = "C";
        // The clock is set before the window opens, since the month stored at CLOSE comes from it.
        test.clock.set(DateTime::fromFields(1996, c.month, 10, 12, 0, 0));
        open();
        doubleClick("Label22", {type(QString::fromUtf8(c.typed)), enter()});
        form.Command1->click();
        EXPECT_NE(file().find(std::string("Monthly-Basic-Rate=") + c.stored + "\r\n"),
                  std::string::npos)
            << file();
        EXPECT_EQ(settings.MonthlyBasicRate.toPlainText(), c.typed);
    }
}

TEST_F(SetupWindowTest, OpenedByTheStartUpCloseBringsTheStartUpBack)
{
    window.behaviour().SetupFromStartup = true;
    open();
    // An option must be chosen first, or CLOSE would ask for one and stay open.
    form.Command3D2->click();
    form.Command1->click();
    EXPECT_FALSE(window.behaviour().SetupFromStartup);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(startup.isVisible());
    // On this path the meter's position is not written.
    EXPECT_EQ(file().find("TimerXY"), std::string::npos);
    EXPECT_NE(file().find("Start-OPT=B\r\n"), std::string::npos);
}

TEST_F(SetupWindowTest, AFileThatCannotBeWrittenIsReportedOncePerOperation)
{
    // A folder where the settings file should be: nothing can replace it, not even root.
    std::filesystem::create_directory(test.settingsPath());
    settings.StartOpt = "C";
    open();
    user = {type("cis"), enter()};
    form.Command3D4->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("GO command was not saved"), std::string::npos);
    EXPECT_NE(dialogs.shown[0].text.find("Tollmark.Ini"), std::string::npos);
    // The failed write does not undo the command in memory.
    EXPECT_EQ(settings.GoCommand, "CIS");

    // Cleared so that the next count covers CLOSE alone.
    dialogs.shown.clear();
    form.Command1->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("settings were not saved"), std::string::npos);
    EXPECT_NE(dialogs.shown[0].text.find(test.settingsPath().string()), std::string::npos);
    EXPECT_EQ(dialogs.shown[0].title, "Tollmark4");
    // Opened in the normal way, the window closes even though nothing was saved.
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SetupWindowTest, OpenedByTheStartUpAnUnsavedCloseKeepsTheWindowOpen)
{
    // The start-up that would follow reads the file again, which holds no start option: it would
    // ask for one once more and the values typed here would be gone.
    std::filesystem::create_directory(test.settingsPath());
    window.behaviour().SetupFromStartup = true;
    open();
    doubleClick("Label1", {type("3"), enter()});
    form.Command3D2->click();
    form.Command1->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("not saved"), std::string::npos);
    EXPECT_NE(dialogs.shown[0].text.find("CLOSE again"), std::string::npos)
        << dialogs.shown[0].text;
    EXPECT_NE(dialogs.shown[0].text.find(test.settingsPath().string()), std::string::npos);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(startup.isVisible());
    // The flag must survive the failed CLOSE, because the next one needs it to bring the start-up
    // back.
    EXPECT_TRUE(window.behaviour().SetupFromStartup);
    EXPECT_EQ(caption("Label1"), "03.00");

    // Once the file can be written, CLOSE saves and hands back to the start-up.
    std::filesystem::remove(test.settingsPath());
    dialogs.shown.clear();
    form.Command1->click();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(startup.isVisible());
    EXPECT_FALSE(window.behaviour().SetupFromStartup);
    // The 3 typed before the failure is saved without being entered again.
    EXPECT_NE(file().find("Extended-Rate=3\r\n"), std::string::npos);
    EXPECT_NE(file().find("Start-OPT=B\r\n"), std::string::npos);
}

} // namespace
