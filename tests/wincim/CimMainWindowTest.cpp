// Tests of the simulated client's Qt window: keys as Qt events, clicks, documents, window state.
#include "tools/wincim/CimMainWindow.h"
#include "tools/wincim/CimSimulator.h"
#include "tools/wincim/QtKeyEvents.h"

#include "platform/desktop/DesktopModel.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/ModelWindowSystem.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <malloc.h>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// Of the sanitizer's allocator interface (sanitizer/allocator_interface.h, which GCC does not
// install): what it has handed out and not taken back.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace tollmark;

namespace {

// One application for the whole test program, made before the first test and destroyed after the
// last one, while Qt's own statics are still there.
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen"); // headless whatever the caller's environment says
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "wincim_ui_tests";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// The bytes the program has allocated and not freed.
std::size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

[[maybe_unused]] ::testing::Environment *const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class CimMainWindowTest : public ::testing::Test
{
protected:
    CimMainWindowTest()
    {
        CimOptions options;
        options.installKeyHandler = false;
        options.startupDialog = true;
        cim = std::make_unique<CimSimulator>(cimWindows, clock, options);
        window = std::make_unique<CimMainWindow>(*cim);
        cimWindows.SetKeyHandler(
            [this](Hwnd, const std::vector<KeyEvent> &keys) { window->deliverKeys(keys); });
        EXPECT_TRUE(cim->start().ok());
        window->show();
        window->refresh();
    }
    ~CimMainWindowTest() override
    {
        window.reset();
        cim.reset();
        QApplication::processEvents(); // the widgets left for deleteLater
    }

    void type(std::string_view keys)
    {
        ASSERT_TRUE(tollmark.ActivateWindowByTitle("Compuserve Information Manager").ok());
        ASSERT_TRUE(tollmark.SendKeys(keys).ok()) << keys;
    }
    std::string text(Hwnd w)
    {
        char buffer[256] = {};
        tollmark.GetWindowText(w, buffer, sizeof buffer);
        return buffer;
    }
    void tickAfter(int seconds)
    {
        clock.advance(seconds);
        cim->tick();
    }

    DesktopModel model;
    ModelWindowSystem cimWindows{model, "wincim.exe"};
    ModelWindowSystem tollmark{model, "tollmark"};
    ManualClock clock;
    std::unique_ptr<CimSimulator> cim;
    std::unique_ptr<CimMainWindow> window;
};

} // namespace

TEST_F(CimMainWindowTest, KeysGoThroughQtWidgetsAndConnect)
{
    // The start-up dialog has the keyboard, even with the main window active on the desktop.
    ASSERT_EQ(cim->dialogs().size(), 1u);
    QDialog *welcome = window->dialogWidget(cim->dialogs().back().id);
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->windowTitle(), "Welcome");
    type("{ENTER}");
    EXPECT_TRUE(cim->dialogs().empty());
    EXPECT_FALSE(tollmark.FindWindow("#32770", std::nullopt));

    type("^G");
    ASSERT_EQ(cim->dialogs().size(), 1u);
    QDialog *go = window->dialogWidget(cim->dialogs().back().id);
    ASSERT_NE(go, nullptr);
    auto *field = go->findChild<QLineEdit *>("GoField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(window->keyTarget(), field);

    ASSERT_TRUE(tollmark.SendKeys("BASIX{BACKSPACE}C").ok());
    EXPECT_EQ(field->text(), "BASIC");
    // The typed word is what the desktop shows in the dialog's text field.
    const Hwnd goWindow = tollmark.FindWindow("#32770", "Go");
    EXPECT_EQ(text(tollmark.GetWindow(tollmark.GetWindow(goWindow, GW_CHILD), GW_HWNDNEXT)),
              "BASIC");

    ASSERT_TRUE(tollmark.SendKeys("{ENTER}").ok());
    EXPECT_TRUE(cim->dialogs().empty());
    EXPECT_EQ(cim->connection(), CimSimulator::Connection::Connecting);
    EXPECT_FALSE(window->connectionButton()->isEnabled());
    tickAfter(1);
    EXPECT_EQ(text(cim->connectionButton()), "Disconnect");
    EXPECT_EQ(window->connectionButton()->text(), "Disconnect");

    // Esc in the GO dialog cancels it.
    type("^GQUOTES{ESC}");
    EXPECT_TRUE(cim->dialogs().empty());
    EXPECT_FALSE(cim->area());
}

TEST_F(CimMainWindowTest, ClicksDriveTheClient)
{
    cim->cancelDialog(cim->dialogs().back().id);
    window->connectionButton()->click();
    tickAfter(1);
    ASSERT_EQ(cim->connection(), CimSimulator::Connection::Online);

    window->findChild<QPushButton *>("News")->click();
    EXPECT_EQ(text(cim->mainWindow()), "Service: Executive News");
    EXPECT_EQ(window->windowTitle(), "Service: Executive News");
    QApplication::processEvents(); // the ribbon lays itself out again
    EXPECT_TRUE(window->leaveButton()->isVisibleTo(window.get()));
    window->leaveButton()->click();
    EXPECT_FALSE(cim->area());
    QApplication::processEvents();
    EXPECT_FALSE(window->leaveButton()->isVisibleTo(window.get()));

    window->findChild<QPushButton *>("Forums")->click();
    window->findChild<QPushButton *>("Terminal")->click();
    ASSERT_EQ(cim->documents().size(), 2u);
    EXPECT_EQ(cim->documents().front().title, "Terminal Emulation");
    QMdiSubWindow *forum = window->documentWidget("PC Forum +");
    ASSERT_NE(forum, nullptr);
    // Closing a document window closes the document on the desktop.
    forum->close();
    ASSERT_EQ(cim->documents().size(), 1u);
    EXPECT_EQ(window->documentWidget("PC Forum +"), nullptr);
    EXPECT_EQ(text(tollmark.GetTopWindow(cim->mdiClient())), "Terminal Emulation");

    window->findChild<QPushButton *>("Go")->click();
    ASSERT_EQ(cim->dialogs().size(), 1u);
    QDialog *go = window->dialogWidget(cim->dialogs().back().id);
    auto *field = go->findChild<QLineEdit *>("GoField");
    field->setText("nosuch");
    emit field->textEdited("nosuch");
    go->accept();
    ASSERT_EQ(cim->dialogs().size(), 1u);
    EXPECT_EQ(cim->dialogs().back().text, "Service not found");

    window->connectionButton()->click();
    EXPECT_EQ(cim->connection(), CimSimulator::Connection::Offline);
    EXPECT_TRUE(cim->documents().empty());
}

TEST_F(CimMainWindowTest, WindowStateAndClosingFollowTheWidget)
{
    window->showMinimized();
    EXPECT_TRUE(cim->minimized());
    EXPECT_EQ(tollmark.GetWindowLong(cim->mainWindow(), GWL_STYLE),
              CimSimulator::MainStyle | WS_MINIMIZE);
    window->showNormal();
    EXPECT_FALSE(cim->minimized());
    // And the other way: the script minimises, the widget follows.
    cim->minimize();
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
    cim->restore();
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);

    bool finished = false;
    QObject::connect(window.get(), &CimMainWindow::finished, [&] { finished = true; });
    window->close();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(cim->hasExited());
    EXPECT_EQ(tollmark.FindWindow("Cim:Main", std::nullopt), 0);
}

TEST_F(CimMainWindowTest, KeystrokesAndActivationBringTheClientToTheFront)
{
    cim->cancelDialog(cim->dialogs().back().id);
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);

    // Keys with nothing to do in the client still bring it forward: the desktop sent them to it.
    type("{ESC}");
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), window.get());

    // With a dialog open, the dialog comes to the front above the window.
    cim->openDialog("Note");
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);
    window->bringToFront();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), window->dialogWidget(cim->dialogs().back().id));

    // Minimised, it stays minimised.
    cim->cancelDialog(cim->dialogs().back().id);
    cim->minimize();
    window->bringToFront();
    QApplication::processEvents();
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(cim->minimized());
}

TEST_F(CimMainWindowTest, TheRibbonShowsItsCaseAndTools)
{
    auto captions = [&] {
        std::vector<std::string> out;
        for (QPushButton *b : window->ribbonButtons())
            if (b->isVisibleTo(window.get()))
                out.push_back(b->text().toStdString());
        return out;
    };
    cim->setRibbonTools(2);
    cim->setRibbonCapitals(true);
    QApplication::processEvents(); // the ribbon lays itself out again
    EXPECT_EQ(captions(), (std::vector<std::string>{"TOOL 1", "TOOL 2", "CONNECT", "MAIL", "FORUMS",
                                                    "NEWS", "GO", "TERMINAL"}));
    cim->setRibbonTools(1);
    cim->setRibbonCapitals(false);
    QApplication::processEvents();
    EXPECT_EQ(captions(), (std::vector<std::string>{"Tool 1", "Connect", "Mail", "Forums", "News",
                                                    "Go", "Terminal"}));
}

TEST_F(CimMainWindowTest, TheTopmostDocumentsHaveWindowsAndFollowTheirTitles)
{
    for (int i = 1; i <= 60; ++i)
        cim->openDocument("Document " + std::to_string(i));
    auto shown = [&] {
        std::size_t n = 0;
        for (int i = 1; i <= 60; ++i)
            n += window->documentWidget("Document " + std::to_string(i)) != nullptr;
        return n;
    };
    EXPECT_EQ(shown(), CimMainWindow::ShownDocuments);
    EXPECT_EQ(window->documentWidget("Document 12"), nullptr);
    ASSERT_NE(window->documentWidget("Document 13"), nullptr);
    ASSERT_NE(window->documentWidget("Document 60"), nullptr);
    EXPECT_EQ(window->findChild<QMdiArea *>()->activeSubWindow(),
              window->documentWidget("Document 60"));

    // Closing one from the top lets the next one below come into view; raising one from below
    // brings it in and the active one follows.
    window->documentWidget("Document 60")->close();
    EXPECT_NE(window->documentWidget("Document 12"), nullptr);
    EXPECT_EQ(window->documentWidget("Document 11"), nullptr);
    ASSERT_TRUE(cim->activateDocument("Document 1").ok());
    ASSERT_NE(window->documentWidget("Document 1"), nullptr);
    EXPECT_EQ(window->findChild<QMdiArea *>()->activeSubWindow(),
              window->documentWidget("Document 1"));
    EXPECT_EQ(window->documentWidget("Document 12"), nullptr);
    EXPECT_EQ(shown(), CimMainWindow::ShownDocuments);

    ASSERT_TRUE(cim->retitleDocument("Document 1", "Document One").ok());
    ASSERT_NE(window->documentWidget("Document One"), nullptr);
    EXPECT_EQ(window->documentWidget("Document One")->windowTitle(), "Document One");
}

TEST_F(CimMainWindowTest, LongChurnOfDocumentsAndToolsKeepsTheMemoryFlat)
{
    // Rounds of a document opened and closed, and of tools put on the ribbon and taken off again,
    // each shown on the screen in between: after the first rounds have filled what the toolkit
    // keeps for good, the client holds no more for every further round.
    auto settle = [] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the event loop's
    };
    struct Churn
    {
        const char *name;
        std::function<void(int)> round;
    };
    for (const Churn &c :
         {Churn{"documents",
                [&](int i) {
                    cim->openDocument("Document " + std::to_string(i));
                    settle();
                    ASSERT_TRUE(cim->closeDocument("Document " + std::to_string(i)).ok());
                    settle();
                }},
          Churn{"tools", [&](int) {
                    cim->setRibbonTools(20);
                    settle();
                    cim->setRibbonTools(0);
                    settle();
                }}}) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 100; ++i)
            c.round(i);
        const std::size_t before = heapInUse();
        for (int i = 100; i < 1000; ++i)
            c.round(i);
        const std::size_t after = heapInUse();
        EXPECT_LT(after, before + 128 * 1024) << before << " bytes in use, then " << after;
    }
}

TEST(QtKeyEvents, TranslatesCharactersAndNamedKeys)
{
    auto key = [](char c, bool shift = false, bool ctrl = false) {
        KeyEvent e;
        e.character = c;
        e.shift = shift;
        e.ctrl = ctrl;
        return QtKeyEvents::translate(e);
    };
    auto named = [](const char *name) {
        KeyEvent e;
        e.kind = KeyEvent::Kind::Named;
        e.name = name;
        return QtKeyEvents::translate(e);
    };
    EXPECT_EQ(key('b').key, Qt::Key_B);
    EXPECT_EQ(key('b').text, "b");
    EXPECT_EQ(key('b', true).text, "B");
    EXPECT_EQ(key('b', true).modifiers, Qt::ShiftModifier);
    EXPECT_EQ(key('G', false, true).key, Qt::Key_G);
    EXPECT_EQ(key('G', false, true).modifiers, Qt::ControlModifier);
    EXPECT_EQ(key('G', false, true).text, QString(QChar(7)));
    EXPECT_EQ(key('5').key, Qt::Key_5);
    EXPECT_EQ(key('+').key, Qt::Key_Plus);
    EXPECT_EQ(key('\x01').key, 0);
    EXPECT_EQ(named("ENTER").key, Qt::Key_Return);
    EXPECT_EQ(named("ESC").key, Qt::Key_Escape);
    EXPECT_EQ(named("BACKSPACE").key, Qt::Key_Backspace);
    EXPECT_EQ(named("F7").key, Qt::Key_F7);
    EXPECT_EQ(named("F16").key, Qt::Key_F16);
    EXPECT_EQ(named("ADD").modifiers, Qt::KeypadModifier);
    EXPECT_EQ(named("NOSUCH").key, 0);
}
