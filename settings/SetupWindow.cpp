// SetupWindow: the settings window's controls as the behaviour sees them.
#include "settings/SetupWindow.h"

#include "settings/setupform.h"
#include "ui/FormRoutines.h"
#include "ui/SSCommand.h"
#include "ui/SSFrame.h"
#include "ui/SSPanel.h"

#include <QLabel>
#include <QLineEdit>

namespace tollmark {

namespace {

QString qt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

SetupWindow::SetupWindow(const Context &context, setupform &form, const ProgramWindows &windows,
                         Settings &settings)
    : m_context(context), m_form(form), m_windows(windows), m_behaviour(context, *this, settings)
{
    form.onLoad = [this] { CenterForm(m_form, m_context.screen); };
    form.onActivate = [this] { m_behaviour.Activate(); };
    form.onClick = [this](const Form::Control &c) { m_behaviour.Click(c.name); };
    form.onDblClick = [this](const Form::Control &c) { m_behaviour.DblClick(c.name); };
    form.onMouseMove = [this](const Form::Control &c, const Form::Mouse &) {
        m_behaviour.MouseMove(c.name);
    };
    form.onKeyPress = [this](const Form::Control &c, int &keyAscii) {
        if (c.is("Text1") && m_behaviour.EntryKeyPress(keyAscii))
            keyAscii = 0;
    };
    form.onGotFocus = [this](const Form::Control &c) {
        if (c.is("Text1"))
            SelectAllText(*m_form.Text1);
    };
}

std::string SetupWindow::Caption(std::string_view control)
{
    if (control == "setupform")
        return m_form.caption().toStdString();
    QWidget *w = m_form.control(qt(control));
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text().toStdString();
    if (auto *button = qobject_cast<SSCommand *>(w))
        return button->caption().toStdString();
    if (auto *panel = qobject_cast<SSPanel *>(w))
        return panel->caption().toStdString();
    return {};
}

void SetupWindow::SetCaption(std::string_view control, std::string_view text)
{
    if (control == "setupform") {
        m_form.setCaption(qt(text));
        return;
    }
    QWidget *w = m_form.control(qt(control));
    if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(qt(text));
    else if (auto *button = qobject_cast<SSCommand *>(w))
        button->setCaption(qt(text));
    else if (auto *panel = qobject_cast<SSPanel *>(w))
        panel->setCaption(qt(text));
}

bool SetupWindow::Enabled(std::string_view button)
{
    QWidget *w = m_form.control(qt(button));
    return w && w->isEnabled();
}

void SetupWindow::SetEnabled(std::string_view button, bool enabled)
{
    if (QWidget *w = m_form.control(qt(button)))
        w->setEnabled(enabled);
}

int SetupWindow::BevelWidth(std::string_view button)
{
    auto *b = m_form.controlAs<SSCommand>(qt(button));
    return b ? b->bevelWidth() : 0;
}

void SetupWindow::SetBevelWidth(std::string_view button, int width)
{
    if (auto *b = m_form.controlAs<SSCommand>(qt(button)))
        b->setBevelWidth(width);
}

bool SetupWindow::EntryPanelVisible()
{
    return m_form.Insert->isVisible();
}

void SetupWindow::SetEntryPanelVisible(bool visible)
{
    if (visible) {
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
    return m_form.isLoaded() && m_form.isVisible();
}

void SetupWindow::Close()
{
    m_form.unload();
}

std::pair<int, int> SetupWindow::MeterPosition()
{
    if (!m_windows.Form2)
        return {0, 0};
    return {m_windows.Form2->leftTwips(), m_windows.Form2->topTwips()};
}

void SetupWindow::ShowStartupWindow()
{
    if (m_windows.startupform)
        m_windows.startupform->Show();
}

} // namespace tollmark
