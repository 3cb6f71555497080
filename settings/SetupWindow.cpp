// SetupWindow: the settings window's controls as the behaviour sees them.
#include "settings/SetupWindow.h"

#include "settings/setupform.h"
#include "ui/FormRoutines.h"
#include "ui/SSCommand.h"
#include "ui/SSFrame.h"
#include "ui/SSPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

namespace tollmark {

namespace {

// A string_view need not end in a zero byte, so the length is passed along. The UTF-8 decoding
// here matches toStdString in the getters, so text survives the trip in both directions.
QString qt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Members are initialised in the order the class declares them, so m_behaviour, declared last,
// receives *this when the three references are already set. The handlers below capture this, and
// the connections end with the form, not with this object; it must therefore stay at its address
// for as long as the form can raise events.
SetupWindow::SetupWindow(const Context &context, setupform &form, const ProgramWindows &windows,
                         Settings &settings)
    : m_context(context), m_form(form), m_windows(windows), m_behaviour(context, *this, settings)
{
    form.onLoad = [this] { CenterForm(m_form, m_context.screen); };
    form.onActivate = [this] { m_behaviour.Activate(); };
    // Each button to its own action.
    const std::pair<SSCommand *, StartButton> startButtons[] = {
        {form.Command3D2, StartButton::ConnectBasic},
        {form.Command3D3, StartButton::Wincim},
        {form.Command3D4, StartButton::GoCommands}};
    for (const auto &start : startButtons) {
        // A copy for each pass, so that each button's handler keeps its own role after the loop
        // has ended.
        const StartButton role = start.second;
        QObject::connect(start.first, &SSCommand::clicked, &form,
                         [this, role] { m_behaviour.StartButtonClicked(role); });
    }
    // An entry's wait processes window events, so Save and Cancel arrive while the call that
    // opened the entry is still running.
    QObject::connect(form.Command3D1, &SSCommand::clicked, &form,
                     [this] { m_behaviour.SaveClicked(); });
    QObject::connect(form.Command3D5, &SSCommand::clicked, &form,
                     [this] { m_behaviour.CancelClicked(); });
    QObject::connect(form.Command1, &QPushButton::clicked, &form,
                     [this] { m_behaviour.CloseClicked(); });
    // The displays take their entries by a click (Network-off) or a double-click.
    form.onClick = [this](const Form::Control &c) {
        // Clicks on anything but a display end here. Which display reacts to which kind of click
        // is decided in the behaviour, so both handlers forward all eleven.
        if (const std::optional<SettingDisplay> d = displayOf(c))
            m_behaviour.DisplayClicked(*d);
    };
    form.onDblClick = [this](const Form::Control &c) {
        if (const std::optional<SettingDisplay> d = displayOf(c))
            m_behaviour.DisplayDoubleClicked(*d);
    };
    // The help texts are the design's, one for each control by its name.
    form.onMouseMove = [this](const Form::Control &c, const Form::Mouse &) {
        // The null of a control without help text is passed on as it is. The second argument is
        // true for the frame itself, not for the buttons inside it.
        m_behaviour.MouseOver(setupHelpTextFor(c.name), c.is(m_form.Frame3D2));
    };
    form.onKeyPress = [this](const Form::Control &c, int &keyAscii) {
        // The order of the test matters: EntryKeyPress can save the entry, so it must run only for
        // keys typed in Text1. Writing 0 through the reference drops a key that was taken; other
        // keys keep their value.
        if (c.is(m_form.Text1) && m_behaviour.EntryKeyPress(keyAscii))
            keyAscii = 0;
    };
    form.onGotFocus = [this](const Form::Control &c) {
        if (c.is(m_form.Text1))
            SelectAllText(*m_form.Text1);
    };
}

QLabel *SetupWindow::display(SettingDisplay display) const
{
    // The array follows the display table, so the enumerator's value is the index. It is built
    // anew on each call.
    return m_form.displays()[static_cast<std::size_t>(display)];
}

SSCommand *SetupWindow::startButton(StartButton button) const
{
    switch (button) {
    case StartButton::ConnectBasic:
        return m_form.Command3D2;
    case StartButton::Wincim:
        return m_form.Command3D3;
    case StartButton::GoCommands:
        return m_form.Command3D4;
    }
    // Not reached for the three enumerators. SetStartButton uses the result without a test, so a
    // new StartButton needs its case above.
    return nullptr;
}

// Compares the controls themselves, not their names. Each step builds the display array again, up
// to 11 times 11 lookups, which suits a click but would be wasteful for every mouse movement.
std::optional<SettingDisplay> SetupWindow::displayOf(const Form::Control &control) const
{
    for (const SetupDisplay &d : setupDisplays())
        if (control.is(display(d.display)))
            return d.display;
    return std::nullopt;
}

void SetupWindow::SetWindowCaption(std::string_view text)
{
    m_form.setCaption(qt(text));
}

std::string SetupWindow::DisplayText(SettingDisplay which)
{
    return display(which)->text().toStdString();
}

void SetupWindow::SetDisplayText(SettingDisplay which, std::string_view text)
{
    display(which)->setText(qt(text));
}

void SetupWindow::SetPortText(std::string_view text)
{
    m_form.Label24->setText(qt(text));
}

void SetupWindow::SetGoCaption(std::string_view text)
{
    m_form.Command3D4->setCaption(qt(text));
}

void SetupWindow::SetPrompt(std::string_view text)
{
    m_form.Label23->setText(qt(text));
}

void SetupWindow::SetHelpText(std::string_view text)
{
    m_form.Panel3D1->setCaption(qt(text));
}

void SetupWindow::SetStartButton(StartButton button, bool enabled, int bevelWidth)
{
    SSCommand *b = startButton(button);
    b->setEnabled(enabled);
    b->setBevelWidth(bevelWidth);
}

bool SetupWindow::EntryPanelVisible()
{
    // Qt reports a child as visible only while its parents are too, so this is false whenever the
    // window itself is hidden.
    return m_form.Insert->isVisible();
}

void SetupWindow::SetEntryPanelVisible(bool visible)
{
    if (visible) {
        // The panel shares its parent with the rate frames, and raising it is what puts it over
        // them.
        m_form.Insert->raise();
        m_form.Insert->show();
    } else {
        m_form.Insert->hide();
    }
}

std::string SetupWindow::EntryText()
{
    return m_form.Text1->text().toStdString();
}

void SetupWindow::SetEntryText(std::string_view text)
{
    m_form.Text1->setText(qt(text));
}

void SetupWindow::FocusEntry()
{
    m_form.Text1->setFocus(Qt::OtherFocusReason);
    // A window that is not the active one gives no focus event; the text is selected all the
    // same, so the first key typed replaces it.
    SelectAllText(*m_form.Text1);
}

bool SetupWindow::IsOpen()
{
    // A window that is loaded but hidden counts as not open.
    return m_form.isLoaded() && m_form.isVisible();
}

void SetupWindow::Close()
{
    m_form.unload();
}

std::pair<int, int> SetupWindow::MeterPosition()
{
    // Without a meter window the result is 0, 0, which the caller cannot tell from a meter
    // standing in the screen's corner.
    if (!m_windows.Form2)
        return {0, 0};
    return {m_windows.Form2->leftTwips(), m_windows.Form2->topTwips()};
}

void SetupWindow::ShowStartupWindow()
{
    // Without a start-up window the request is dropped silently.
    if (m_windows.startupform)
        m_windows.startupform->Show();
}

} // namespace tollmark
